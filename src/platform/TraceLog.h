#pragma once
#include <QLoggingCategory>

// The program's trace texts (serial classes, link) go to this logging category:
// QT_LOGGING_RULES="vrk.trace.debug=true" shows them.
Q_DECLARE_LOGGING_CATEGORY(lcVrkTrace)

void RouteTraceToLogging();

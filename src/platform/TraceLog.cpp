/*
 * Hands every trace text to lcVrkTrace at debug level, which the category's warning threshold
 * hides by default.
 */
#include "platform/TraceLog.h"

#include "link/Trace.h"

#include <string>

Q_LOGGING_CATEGORY(lcVrkTrace, "vrk.trace", QtWarningMsg)

void RouteTraceToLogging()
{
    SetTraceSink([](std::string_view text) {
        qCDebug(lcVrkTrace).noquote() << QString::fromUtf8(text.data(), qsizetype(text.size()));
    });
}

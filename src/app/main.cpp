#include "app/Screenshots.h"
#include "app/TarnQZLink.h"
#include "platform/TraceLog.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    RouteTraceToLogging();

    // Our own options; anything else on the command line is ignored.
    const QStringList args = QCoreApplication::arguments();
    const qsizetype shots = args.indexOf(QStringLiteral("--screenshots"));
    if (shots > 0 && shots + 1 < args.size()) return WriteScreenshots(args[shots + 1]) ? 1 : 0;

    CTarnQZLinkApp app;
    if (!app.InitInstance()) return 1;
    const int result = application.exec();
    app.ExitInstance();
    return result;
}

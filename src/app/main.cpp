#include "app/PanelWindows.h"
#include "app/Screenshots.h"
#include "app/SimulatedPorts.h"
#include "app/TarnQZLink.h"
#include "link/ui/ConnectDlg.h"
#include "platform/TraceLog.h"

#include <QApplication>
#include <QTextStream>
#include <clocale>

// vrk [--simulate] [--screenshots DIR]
//   --simulate          two simulated processors (SIM48: 4 in/8 out, SIM24: 2 in/4 out) on
//                       pseudo-terminals, offered first in the connect dialog
//   --screenshots DIR   writes every window to PNG files in DIR and ends
// Anything else on the command line is ignored.
int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // Qt takes the locale from the environment; numbers on screen, in files and typed into the
    // edit fields are always written with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    RouteTraceToLogging();
    InstallPanelWindows();
    const QStringList args = QCoreApplication::arguments();

    CSimulatedPorts simulated;
    if (args.contains(QStringLiteral("--simulate"))) {
        std::string error;
        if (!simulated.Start(&error))
            QTextStream(stderr) << "vrk: no simulated processors: " << QString::fromStdString(error)
                                << "\n";
        CConnectDlg::SetExtraPorts(simulated.Entries());
    }

    const qsizetype shots = args.indexOf(QStringLiteral("--screenshots"));
    if (shots > 0 && shots + 1 < args.size()) return WriteScreenshots(args[shots + 1]) ? 1 : 0;

    CTarnQZLinkApp app;
    if (!app.InitInstance()) return 1;
    const int result = application.exec();
    app.ExitInstance();
    return result;
}

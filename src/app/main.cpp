#include "app/FirstPaint.h"
#include "app/MainFrm.h"
#include "app/PanelRecovery.h"
#include "app/PanelWindows.h"
#include "app/Screenshots.h"
#include "app/SimulatedPorts.h"
#include "app/TarnQZLink.h"
#include "app/WorkingDirectory.h"
#include "device/Settings.h"
#include "link/ui/ConnectDlg.h"
#include "platform/TraceLog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr const char* kUsageText =
    "usage: vrk [--vrk-dir] [--simulate] [--recover | --discard-recovery] [--screenshots DIR]\n"
    "       vrk --help | --version\n"
    "  --vrk-dir          work in $VRK_DIR, else ~/VRK (created when missing), as the desktop\n"
    "                     entry starts it; otherwise the current directory is the working one\n"
    "  --simulate         simulated processors on pseudo-terminals, offered first in the\n"
    "                     connect dialog: SIM48 (4 in/8 out), SIM24 (2 in/4 out), and SIMLINE,\n"
    "                     one line with a 4 in/8 out as device id 1 and a 2 in/4 out as id 2\n"
    "  --recover          bring back the panels that were open when VRK last stopped\n"
    "                     without closing them (a crash, a kill, a power cut), without asking\n"
    "  --discard-recovery throw those panels away without asking\n"
    "  --screenshots DIR  write every window to PNG files in DIR and end\n"
    "  -h, --help         print this and end\n"
    "  --version          print the version and end\n"
    "Anything else on the command line is ignored.\n";

// --help and --version are answered before a display is needed.
bool AnswersAndEnds(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsageText, stdout);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("vrk " VRK_VERSION);
            return true;
        }
    }
    return false;
}

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Hidden options for the start-up benchmark (bench/bench_startup.cpp): --quit-after-first-paint
// ends the program once the main frame has been drawn; --time-panel-first-paint then opens a
// 4 in/8 out panel and prints how long it took to its first paint before ending.
void WatchFirstPaint(const CTarnQZLinkApp& app, bool timePanel)
{
    CMainFrame* frame = app.MainFrame();
    new CFirstPaint(frame, [&app, frame, timePanel] {
        if (!timePanel) {
            QCoreApplication::quit();
            return;
        }
        QElapsedTimer wall;
        wall.start();
        const double cpuFrom = ThreadCpuMs();
        QMdiSubWindow* panel = frame->OpenPanel(*app.PanelTemplate(3));
        new CFirstPaint(panel->widget(), [wall, cpuFrom] {
            std::printf("panel_first_paint_ms %.3f cpu_ms %.3f\n",
                        double(wall.nsecsElapsed()) / 1e6, ThreadCpuMs() - cpuFrom);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    });
}

} // namespace

// Anything not named in the usage is ignored, as the program always did.
int main(int argc, char** argv)
{
    if (AnswersAndEnds(argc, argv)) return 0;
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vrk.vrk"));
    // Qt takes the locale from the environment; numbers on screen, in files and typed into the
    // edit fields are always written with a decimal point.
    std::setlocale(LC_NUMERIC, "C");
    RouteTraceToLogging();
    InstallPanelWindows();
    const QStringList args = QCoreApplication::arguments();

    if (args.contains(QStringLiteral("--vrk-dir"))) {
        const QString dataDir = QCoreApplication::applicationDirPath() + "/" VRK_DATA_FROM_BIN;
        QString error;
        if (!EnterWorkingDirectory(DesktopWorkingDirectory(), dataDir, &error))
            QTextStream(stderr) << "vrk: " << error << "\n";
    }

    CSimulatedPorts simulated;
    if (args.contains(QStringLiteral("--simulate"))) {
        std::string error;
        if (!simulated.Start(&error))
            QTextStream(stderr) << "vrk: no simulated processors: " << QString::fromStdString(error)
                                << "\n";
        CConnectDlg::SetExtraPorts(simulated.Entries());
    }

    const qsizetype shots = args.indexOf(QStringLiteral("--screenshots"));
    if (shots > 0 && shots + 1 < args.size()) {
        // The windows as a new user sees them, whatever this user's settings hold.
        QTemporaryDir settingsDir;
        CSettings::UseFile(settingsDir.filePath(QStringLiteral("VRK.conf")));
        return WriteScreenshots(args[shots + 1]) ? 1 : 0;
    }

    // Panels left behind by a run that did not end cleanly: asked about unless told.
    const bool recover = args.contains(QStringLiteral("--recover"));
    const bool discard = args.contains(QStringLiteral("--discard-recovery"));
    if (recover && discard) {
        QTextStream(stderr) << "vrk: --recover and --discard-recovery exclude each other\n";
        return 2;
    }
    const RecoveryChoice choice = recover   ? RecoveryChoice::recover
                                  : discard ? RecoveryChoice::discard
                                            : RecoveryChoice::ask;
    // Made before the application, so that it outlives every panel it journals.
    CPanelRecovery recovery(QDir::currentPath().toStdString());

    CTarnQZLinkApp app;
    if (!app.InitInstance()) return 1;
    recovery.Start();
    recovery.JournalPanelsOf(*app.MainFrame());
    // Once the main window shows, so that the question stands in front of it.
    QTimer::singleShot(0, app.MainFrame(),
                       [&recovery, &app, choice] { recovery.Offer(*app.MainFrame(), choice); });
    const bool timePanel = args.contains(QStringLiteral("--time-panel-first-paint"));
    if (timePanel || args.contains(QStringLiteral("--quit-after-first-paint")))
        WatchFirstPaint(app, timePanel);
    const int result = application.exec();
    app.ExitInstance();
    return result;
}

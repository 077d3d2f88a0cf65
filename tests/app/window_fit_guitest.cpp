// Every window of the program (the tour the screenshots take: main frame, panels, editors,
// management dialogs, report, frame log, message box, connect dialog, transfer box) opens within
// the available area of a 1366 x 768 screen at the scale factors 1, 1.5 and 2. The scale factor
// is read when a program starts, so each scale runs the tour in a child process of this test
// program on an offscreen screen of that size.
#include "app/PanelWindows.h"
#include "app/Screenshots.h"

#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr const char* kTourVariable = "VRK_WINDOW_FIT_TOUR";
constexpr int kWaitMs = 5000;

QString Where(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect available = window.screen()->availableGeometry();
    return QStringLiteral("%1x%2 at %3,%4 (screen %5x%6)")
        .arg(frame.width())
        .arg(frame.height())
        .arg(frame.x())
        .arg(frame.y())
        .arg(available.width())
        .arg(available.height());
}

// The child's part: the tour, with each window the program shows (and each dialog the tour
// only draws, shown here) checked once it has settled.
TEST(WindowFit, TourWithinTheScreen)
{
    if (qEnvironmentVariableIsEmpty(kTourVariable))
        GTEST_SKIP() << "runs in the child processes of EveryWindowAtEveryScale";
    InstallPanelWindows(); // as the program does at start-up: the screen fit with the rest
    int windows = 0;
    QStringList outside;
    WindowTour tour;
    tour.settleMeters = false;
    tour.window = [&](QWidget* window, const QString& name) {
        if (!window->isWindow()) return; // a panel's form inside the main frame
        const bool showHere = !window->isVisible() && qobject_cast<QDialog*>(window);
        if (!window->isVisible() && !showHere) return; // a picture: a report page, the gallery
        if (showHere) window->show();
        ++windows;
        const QRect available = window->screen()->availableGeometry();
        if (!QTest::qWaitFor([&] { return available.contains(window->frameGeometry()); }, kWaitMs))
            outside << name + ": " + Where(*window);
        if (showHere) window->hide();
    };
    EXPECT_EQ(TourEveryWindow(tour), 0);
    EXPECT_GE(windows, 40);
    EXPECT_TRUE(outside.isEmpty()) << outside.join('\n').toStdString();
}

TEST(WindowFit, EveryWindowAtEveryScale)
{
    if (!qEnvironmentVariableIsEmpty(kTourVariable)) GTEST_SKIP() << "the child's own run";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile json(config);
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": 1366, "height": 768,
                  "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    json.close();

    const QStringList scales = {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")};
    std::vector<std::unique_ptr<QProcess>> children;
    std::vector<std::unique_ptr<QTemporaryDir>> workDirs;
    for (const QString& scale : scales) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kTourVariable, QStringLiteral("1"));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), "offscreen:configfile=" + config);
        // The tour's program writes its password file and "MusicFile" where it runs.
        workDirs.push_back(std::make_unique<QTemporaryDir>());
        auto child = std::make_unique<QProcess>();
        child->setProcessEnvironment(env);
        child->setWorkingDirectory(workDirs.back()->path());
        child->setProcessChannelMode(QProcess::MergedChannels);
        child->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=WindowFit.TourWithinTheScreen")});
        children.push_back(std::move(child));
    }
    for (size_t i = 0; i < children.size(); ++i) {
        QProcess& child = *children[i];
        SCOPED_TRACE("QT_SCALE_FACTOR=" + scales[int(i)].toStdString());
        ASSERT_TRUE(child.waitForFinished(240000));
        const QString out = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test") && !out.contains("SKIPPED"))
            << out.toStdString();
    }
}

} // namespace

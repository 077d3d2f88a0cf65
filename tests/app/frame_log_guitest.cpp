#include "app/Commands.h"
#include "app/PanelHooks.h"
#include "app/QZ2_4View.h"
#include "link/Frame.h"
#include "link/ui/FrameLogWnd.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "sim/SimProcessor.h"
#include "support/qt/PanelTestDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

// The frame log window of a panel connected to the simulated processor over a pseudo-terminal.
namespace {

constexpr int kWaitMs = 20000; // a safety net only; nothing here is timed

QStringList Lines(const CFrameLogWnd& log)
{
    return log.ListText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The index of the first line at or after `from` that holds `text`; -1 when none.
int Find(const QStringList& lines, const char* text, int from = 0)
{
    for (int i = std::max(from, 0); i < lines.size(); ++i)
        if (lines[i].contains(QString::fromUtf8(text))) return i;
    return -1;
}

class FrameLogTest : public ::testing::Test
{
protected:
    // Opens the log from the panel's menu command, then connects the panel to the simulator.
    CFrameLogWnd& OpenLogAndConnect(CSimProcessor& sim, CQZ2_4View& panel, int deviceId = 1)
    {
        const std::string path = sim.SlavePath();
        Hooks().choosePort = [path, deviceId](CDevicePanel&, const std::string&) {
            return std::optional<PortChoice>(PortChoice{path, deviceId});
        };
        EXPECT_TRUE(panel.OnCommand(ID_DEVICE_FRAME_LOG));
        CFrameLogWnd& log = panel.ShowFrameLog();
        EXPECT_TRUE(log.isVisible());
        QTest::mouseClick(panel.Control(1125), Qt::LeftButton);
        return log;
    }
    static void Click(const CFrameLogWnd& log, int id)
    {
        QTest::mouseClick(log.Control(id), Qt::LeftButton);
    }

    CMessageBoxRecorder boxes;

    PanelTestDir dir; // last: set up after the other members, undone before they go
};

TEST_F(FrameLogTest, AConnectIsListedInOrderWithPollsOnlyWhenAskedFor)
{
    CSimProcessor sim(0, 1);
    ASSERT_TRUE(sim.Start());
    CQZ2_4View panel;
    CFrameLogWnd& log = OpenLogAndConnect(sim, panel);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return panel.Logic().RecalledCount() > 0 && panel.Logic().IdentCount() > 0; },
        kWaitMs));

    QStringList lines = Lines(log);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines[0].contains(
        QRegularExpression("  send  read program name 0 +FF A5 A5 A5 A2 01 00 03 00")))
        << lines[0].toStdString();
    const int settings = Find(lines, "  recv  delay unit ");
    const int firstRead = Find(lines, "  send  read input A whole channel  ", settings);
    const int firstData = Find(lines, "  recv  input A whole channel  ", firstRead);
    EXPECT_GT(settings, 0);
    EXPECT_GT(firstData, firstRead);
    EXPECT_GT(Find(lines, "  recv  output 4 whole channel  ", firstData), firstData);
    EXPECT_GE(Find(lines, "  recv  identification QZ_P_V1.0, model 2400  "), 0);
    EXPECT_EQ(Find(lines, "levels"), -1); // the idle link's polls are hidden by default

    ControlAs<QCheckBox>(&log, CFrameLogWnd::IDC_SHOW_POLLS)->setChecked(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find(Lines(log), "  recv  levels ") >= 0; }, kWaitMs));
    EXPECT_GE(Find(Lines(log), "  send  read levels  "), 0);
    ControlAs<QCheckBox>(&log, CFrameLogWnd::IDC_SHOW_POLLS)->setChecked(false);
    EXPECT_EQ(Find(Lines(log), "levels"), -1);

    // Paused, the frames going by are not listed; resumed, they are again.
    ControlAs<QCheckBox>(&log, CFrameLogWnd::IDC_SHOW_POLLS)->setChecked(true);
    Click(log, CFrameLogWnd::IDC_PAUSE);
    EXPECT_EQ(ControlAs<QPushButton>(&log, CFrameLogWnd::IDC_PAUSE)->text(), "Resume");
    const int kept = Lines(log).size();
    const size_t heard = sim.FrameLog().size();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.FrameLog().size() >= heard + 3; }, kWaitMs));
    EXPECT_EQ(Lines(log).size(), kept);
    Click(log, CFrameLogWnd::IDC_PAUSE);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Lines(log).size() > kept; }, kWaitMs));

    // Save As writes the lines listed; Clear empties the list.
    const std::string saved = dir.filePath("frames.txt").toStdString();
    SetFileDialogHandler([&](const FileDialogRequest& request) {
        EXPECT_TRUE(request.save);
        return std::optional<std::string>(saved);
    });
    Click(log, CFrameLogWnd::IDC_PAUSE); // nothing comes between the list and the file
    Click(log, CFrameLogWnd::IDC_SAVE_AS);
    std::ifstream file(saved);
    const std::string text(std::istreambuf_iterator<char>(file), {});
    EXPECT_EQ(QString::fromStdString(text), log.ListText() + QLatin1Char('\n'));
    // A place that cannot hold the file: the message names it and says why.
    std::ofstream(dir.filePath("plain").toStdString()) << "a file";
    const std::string blocked = dir.filePath("plain/frames.txt").toStdString();
    EXPECT_FALSE(log.SaveTo(blocked));
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"Cannot write " + blocked + ": Not a directory"});
    Click(log, CFrameLogWnd::IDC_CLEAR);
    EXPECT_TRUE(log.ListText().isEmpty());
    EXPECT_TRUE(log.Book().Lines().empty());
}

TEST_F(FrameLogTest, AFrameWithABadCheckByteIsListedAsBadWithWhy)
{
    CSimProcessor sim(0, 1);
    SimFaults faults;
    faults.badCheckAfterFrames = 0; // the first answer carries a wrong check byte
    sim.SetFaults(faults);
    ASSERT_TRUE(sim.Start());
    CQZ2_4View panel;
    CFrameLogWnd& log = OpenLogAndConnect(sim, panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Find(Lines(log), "bad check byte") >= 0; }, kWaitMs));
    const QStringList lines = Lines(log);
    const int bad = Find(lines, "bad check byte");
    EXPECT_TRUE(
        lines[bad].contains(QRegularExpression("  recv  bad check byte [0-9A-F]{2}, expected "
                                               "[0-9A-F]{2}: program name 0 \".*\" +A5 53 01")))
        << lines[bad].toStdString();
    EXPECT_EQ(Find(lines, "  send  read program name 0  "), 0);
}

// Every line names its processor's id, sent and received alike; the device list offers the ids
// seen and shows one processor's lines only, and Save As writes what it shows, ids and all. A
// second processor's answer reaches the log as a shared line reports it, through the link's
// observer.
TEST_F(FrameLogTest, LinesNameTheDeviceIdAndTheDeviceListShowsOneProcessor)
{
    CSimProcessor sim(0, 2);
    ASSERT_TRUE(sim.Start());
    CQZ2_4View panel;
    CFrameLogWnd& log = OpenLogAndConnect(sim, panel, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.Logic().RecalledCount() > 0; }, kWaitMs));
    QTest::mouseClick(panel.Control(1125), Qt::LeftButton); // disconnected: no more frames
    ASSERT_FALSE(panel.Logic().IsConnected());
    const QStringList lines = Lines(log);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_TRUE(
            line.contains(QRegularExpression("^ +[0-9]+\\.[0-9]{3}  id   2  (send|recv)  ")))
            << line.toStdString();
    EXPECT_GE(Find(lines, "  id   2  send  read program name 0  "), 0);
    EXPECT_GE(Find(lines, "  id   2  recv  program name 0 "), 0);

    const auto other = BuildFrame({kTypeAck, 5, 0, kKindSystem, 0, 0}, {});
    FrameEvent event;
    event.time = std::chrono::steady_clock::now();
    event.bytes = other->Frame();
    ASSERT_NE(panel.Logic().Link().FrameObserver(), nullptr);
    panel.Logic().Link().FrameObserver()->OnFrame(event);
    auto* devices = ControlAs<QComboBox>(&log, CFrameLogWnd::IDC_DEVICE_FILTER);
    QStringList offered;
    for (int i = 0; i < devices->count(); ++i)
        offered << devices->itemText(i);
    EXPECT_EQ(offered, (QStringList{"All devices", "Id 2", "Id 5"}));
    const QStringList all = Lines(log);
    EXPECT_EQ(all.size(), lines.size() + 1);

    devices->setCurrentIndex(2);
    ASSERT_EQ(Lines(log).size(), 1);
    EXPECT_TRUE(
        Lines(log)[0].contains(QRegularExpression("  id   5  recv  acknowledgement .* A5 51 05 ")))
        << Lines(log)[0].toStdString();
    const std::string saved = dir.filePath("device5.txt").toStdString();
    SetFileDialogHandler(
        [&](const FileDialogRequest&) { return std::optional<std::string>(saved); });
    Click(log, CFrameLogWnd::IDC_SAVE_AS);
    std::ifstream file(saved);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}),
              log.ListText().toStdString() + "\n");

    devices->setCurrentIndex(1);
    EXPECT_EQ(Lines(log), lines);
    devices->setCurrentIndex(0);
    EXPECT_EQ(Lines(log), all);
}

TEST_F(FrameLogTest, AClosedLogLeavesTheLinkAlone)
{
    CQZ2_4View panel;
    CFrameLogWnd& log = panel.ShowFrameLog();
    EXPECT_NE(panel.Logic().Link().FrameObserver(), nullptr);
    log.close();
    EXPECT_EQ(panel.Logic().Link().FrameObserver(), nullptr);
    EXPECT_EQ(&panel.ShowFrameLog(), &log); // the same window again, listening again
    EXPECT_NE(panel.Logic().Link().FrameObserver(), nullptr);
}

} // namespace

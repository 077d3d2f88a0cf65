// Several panels on one line: each panel's logic with its own device id on one pseudo-terminal
// in front of several simulated processors, every pump on its own timer as in the program.
// Each processor must receive only its own frames and end with its own state, whatever the
// others do on the line at the same time.
#include "device/PanelLogic.h"
#include "link/Frame.h"
#include "model/Audio_Data.h"
#include "model/TarnQZLinkDoc.h"
#include "sim/SimFaultSwitches.h"
#include "sim/SimLine.h"
#include "support/qt/RecordingView.h"
#include "support/qt/RunUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One panel of the test: its document, its face and its logic, connected to one id.
struct Panel
{
    Panel(int model, const std::string& port, int id)
        : logic(kPanelFamilies[static_cast<size_t>(model)], doc, view)
    {
        view.portChoice = PortChoice{port, id};
        logic.SetFastTransfer(true);
    }
    CTarnQZLinkDoc doc;
    RecordingView view;
    CPanelLogic logic;
    int levelsSeen() const { return static_cast<int>(view.levels.size()); }
};

class PanelsOnOneLine : public ::testing::Test
{
protected:
    // Three processors: a 4 in/8 out as 1, a 2 in/4 out as 2, a 4 in/8 out as 5.
    PanelsOnOneLine() : line({{3, 1}, {0, 2}, {3, 5}})
    {
        std::string error;
        EXPECT_TRUE(line.Start(&error)) << error;
    }

    Panel& Open(int model, int id)
    {
        panels.push_back(std::make_unique<Panel>(model, line.SlavePath(), id));
        return *panels.back();
    }

    static bool Connect(Panel& panel)
    {
        if (!panel.logic.Connect()) return false;
        return RunUntil([&] {
                   return !panel.logic.IsConnected() ||
                          (panel.logic.RecalledCount() > 0 && panel.logic.IsSettled());
               }) &&
               panel.logic.IsConnected();
    }

    // Every frame the processor received carries its own address.
    static void ExpectOnlyOwnFrames(const CSimProcessor& processor, int id)
    {
        const auto log = processor.FrameLog();
        EXPECT_FALSE(log.empty()) << "id " << id;
        for (const auto& frame : log)
            ASSERT_EQ(frame.bytes[2], id) << "processor " << id << " got another's frame";
    }

    CSimLine line;
    std::vector<std::unique_ptr<Panel>> panels;
};

TEST_F(PanelsOnOneLine, EachProcessorGetsOnlyItsOwnEditsAndEndsWithItsOwnState)
{
    Panel& mains = Open(3, 1);
    Panel& subs = Open(0, 2);
    Panel& towers = Open(3, 5);
    ASSERT_TRUE(Connect(mains));
    ASSERT_TRUE(Connect(subs));
    ASSERT_TRUE(Connect(towers));
    EXPECT_EQ(mains.logic.Link().Line(), subs.logic.Link().Line());

    mains.logic.Data().Output(0).SetGain(111);
    subs.logic.Data().Output(1).SetGain(222);
    towers.logic.Data().Output(7).SetGain(333);
    towers.logic.Data().Input(3).SetDelay(44);
    ASSERT_TRUE(RunUntil([&] {
        return mains.logic.IsSettled() && subs.logic.IsSettled() && towers.logic.IsSettled();
    }));
    // Each meter keeps being read while the others talk.
    const int before[] = {mains.levelsSeen(), subs.levelsSeen(), towers.levelsSeen()};
    ASSERT_TRUE(RunUntil([&] {
        return mains.levelsSeen() > before[0] + 2 && subs.levelsSeen() > before[1] + 2 &&
               towers.levelsSeen() > before[2] + 2;
    }));

    EXPECT_EQ(line.Processor(1)->Program(0).m_outputs[0].m_nGain, 111);
    EXPECT_EQ(line.Processor(2)->Program(0).m_outputs[1].m_nGain, 222);
    EXPECT_EQ(line.Processor(5)->Program(0).m_outputs[7].m_nGain, 333);
    EXPECT_EQ(line.Processor(5)->Program(0).m_inputs[3].m_nDelay, 44);
    EXPECT_NE(line.Processor(1)->Program(0).m_outputs[7].m_nGain, 333);
    EXPECT_NE(line.Processor(5)->Program(0).m_outputs[0].m_nGain, 111);
    for (int id : {1, 2, 5})
        ExpectOnlyOwnFrames(*line.Processor(id), id);
    EXPECT_EQ(line.UnaddressedFrameCount(), 0u);
    for (const auto& panel : panels)
        EXPECT_TRUE(panel->view.messages.empty()) << panel->view.messages.front().text;
}

TEST_F(PanelsOnOneLine, TheSameIdTwiceIsRefusedAndTheFirstPanelGoesOn)
{
    Panel& first = Open(3, 5);
    Panel& second = Open(3, 5);
    ASSERT_TRUE(Connect(first));
    EXPECT_FALSE(second.logic.Connect());
    EXPECT_FALSE(second.logic.IsConnected());
    ASSERT_EQ(second.view.messages.size(), 1u);
    EXPECT_NE(second.view.messages[0].text.find("Device id 5 is already open on"),
              std::string::npos)
        << second.view.messages[0].text;
    const int seen = first.levelsSeen();
    EXPECT_TRUE(RunUntil([&] { return first.levelsSeen() > seen + 2; }));
    EXPECT_TRUE(first.logic.IsConnected());
}

// A backup of every program of one processor while another's meters run, and a third panel
// closed in the middle of it: the backup is whole and the meters never stop for long.
TEST_F(PanelsOnOneLine, ATransferIsWholeWhileOthersPollAndOneCloses)
{
    for (int p = 1; p <= 30; ++p) {
        PackedProgram program = line.Processor(1)->Program(p);
        program.m_strName = "Main " + std::to_string(p);
        program.m_outputs[p % 8].m_nGain = static_cast<int16_t>(200 + p);
        line.Processor(1)->SetProgram(p, program);
    }
    Panel& mains = Open(3, 1);
    Panel& subs = Open(0, 2);
    auto towers = std::make_unique<Panel>(3, line.SlavePath(), 5);
    ASSERT_TRUE(Connect(mains));
    ASSERT_TRUE(Connect(subs));
    ASSERT_TRUE(Connect(*towers));

    QTemporaryDir dir;
    const std::string bank = dir.filePath("mains").toStdString();
    mains.view.files.push_back(bank);
    ASSERT_TRUE(RunUntil([&] { return subs.levelsSeen() > 0; }));
    const int levelsBefore = subs.levelsSeen();
    mains.logic.UploadAllPrograms();
    ASSERT_TRUE(RunUntil([&] { return mains.logic.LastProgramReceived() >= 10; }));
    towers.reset(); // closed in the middle of the other's transfer
    ASSERT_TRUE(RunUntil(
        [&] { return !mains.logic.IsConnected() || mains.logic.LastProgramReceived() == 30; }));
    ASSERT_TRUE(mains.logic.IsConnected()) << mains.view.messages.back().text;
    // Held back while the other transferred, never stopped.
    EXPECT_TRUE(RunUntil([&] { return subs.levelsSeen() > levelsBefore + 2; }));
    EXPECT_TRUE(subs.logic.IsConnected());

    // The bank holds what processor 1 keeps, and nothing of the others'.
    ASSERT_TRUE(std::filesystem::exists(bank + ".dat48"));
    for (int p = 1; p <= 30; ++p) {
        const PackedProgram& got = mains.doc.ProgramBank()[static_cast<size_t>(p - 1)].m_program;
        EXPECT_EQ(got.m_strName, "Main " + std::to_string(p)) << p;
        EXPECT_EQ(got.m_outputs[p % 8].m_nGain, 200 + p) << p;
    }
    ExpectOnlyOwnFrames(*line.Processor(1), 1);
    ExpectOnlyOwnFrames(*line.Processor(2), 2);
}

TEST_F(PanelsOnOneLine, ASilentProcessorEndsItsOwnPanelAlone)
{
    Panel& mains = Open(3, 1);
    Panel& subs = Open(0, 2);
    ASSERT_TRUE(Connect(mains));
    ASSERT_TRUE(Connect(subs));
    SimFaults silent;
    silent.silentAfterFrames = 0;
    line.Processor(2)->SetFaults(silent);
    ASSERT_TRUE(RunUntil([&] { return !subs.logic.IsConnected(); }));
    ASSERT_FALSE(subs.view.messages.empty());
    EXPECT_NE(subs.view.messages.back().text.find("Unable to Open COM-Port"), std::string::npos);
    EXPECT_NE(subs.view.messages.back().text.find("device id 2"), std::string::npos);

    mains.logic.Data().Output(3).SetGain(123);
    ASSERT_TRUE(RunUntil([&] { return mains.logic.IsSettled(); }));
    EXPECT_EQ(line.Processor(1)->Program(0).m_outputs[3].m_nGain, 123);
    EXPECT_TRUE(mains.logic.IsConnected());
    EXPECT_TRUE(mains.view.messages.empty());
}

TEST_F(PanelsOnOneLine, UnpluggingTheLineEndsEveryPanelOnIt)
{
    Panel& mains = Open(3, 1);
    Panel& subs = Open(0, 2);
    ASSERT_TRUE(Connect(mains));
    ASSERT_TRUE(Connect(subs));
    line.Stop();
    ASSERT_TRUE(RunUntil([&] { return !mains.logic.IsConnected() && !subs.logic.IsConnected(); }));
    for (Panel* panel : {&mains, &subs}) {
        ASSERT_FALSE(panel->view.messages.empty());
        EXPECT_NE(panel->view.messages.back().text.find("Unable to Open COM-Port"),
                  std::string::npos);
    }
}

} // namespace

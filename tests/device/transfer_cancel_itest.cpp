#include "device/PanelLogic.h"
#include "link/Frame.h"
#include "model/Audio_Data.h"
#include "model/TarnQZLinkDoc.h"
#include "sim/SimProcessor.h"
#include "support/qt/PumpAnswer.h"
#include "support/qt/RecordingView.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

// A transfer cancelled in the transfer box, against the simulated processor over a real
// pseudo-terminal, with the pump driven by hand: the queued messages are dropped, the one on
// the line gets its answer, the busy flag drops, the panel says what was done, and the link
// goes on answering.
namespace {

constexpr int kModel = 0; // 2 in/4 out: 6 channels, 7 messages to write a program
constexpr int kChannels = 6;

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TransferCancel : public ::testing::Test
{
protected:
    TransferCancel() : sim(kModel, 1)
    {
        std::string error;
        EXPECT_TRUE(sim.Start(&error)) << error;
        view.portChoice = PortChoice{sim.SlavePath(), 1};
        view.whileBusy = [this] { PumpWhile([this] { return panel.IsBusy(); }); };
        // What the processor holds differs from the panel's defaults, so a transfer shows.
        for (int p = 1; p <= 30; ++p) {
            PackedProgram program = sim.Program(p);
            program.m_strName = "Held " + std::to_string(p);
            program.m_outputs[p % 4].m_nGain = static_cast<int16_t>(200 + p);
            sim.SetProgram(p, program);
        }
    }

    const PanelFamily& Family() const { return kPanelFamilies[kModel]; }

    void Tick()
    {
        panel.OnPumpTick(Family().pumpTimerId);
        AwaitPumpAnswer(panel);
    }

    void PumpWhile(const std::function<bool()>& condition, int limit = 3000)
    {
        for (int i = 0; i < limit && panel.IsConnected() && condition(); ++i)
            Tick();
    }

    void ConnectAndSettle()
    {
        // The connect's reading of the working state offers no cancel.
        view.whileBusy = [this] {
            cancellableInConnect = panel.CanCancelTransfer();
            PumpWhile([this] { return panel.IsBusy(); });
        };
        ASSERT_TRUE(panel.Connect());
        PumpWhile([this] { return panel.RecalledCount() == 0 || !panel.IsSettled(); });
        PumpWhile([this] { return panel.IdentCount() == 0; }, 200);
        ASSERT_TRUE(panel.IsConnected());
        ASSERT_EQ(panel.IdentCount(), 1);
        EXPECT_FALSE(cancellableInConnect);
    }

    // The transfer box: the pump turns until the busy flag drops. Cancel is pressed once the
    // transfer has written `written` of its `messages` messages: right after the turn that wrote
    // the last of them (it is on the line), or once its answer is in (nothing is on the line).
    // A message the pump queued before the transfer goes first and is not counted.
    void CancelInTheBox(int messages, int written, bool onTheLine)
    {
        view.whileBusy = [this, messages, written, onTheLine] {
            cancellableInTransfer = panel.CanCancelTransfer();
            framesAtStart = sim.FrameLog().size();
            const int ahead = panel.TransferTotal() - messages;
            auto press = [&] {
                if (cancelled || panel.TransferWritten() - ahead != written) return;
                cancelled = panel.CancelTransfer();
                busyAfterCancel = panel.IsBusy();
            };
            for (int i = 0; i < 3000 && panel.IsBusy() && panel.IsConnected(); ++i) {
                panel.OnPumpTick(Family().pumpTimerId);
                if (onTheLine) press();
                AwaitPumpAnswer(panel);
                if (!onTheLine) press();
            }
        };
    }

    // The channel reads and writes the processor received from `from` on (level polls aside).
    int TransferFramesSince(size_t from) const
    {
        int count = 0;
        const auto log = sim.FrameLog();
        for (size_t i = from; i < log.size(); ++i) {
            const auto& f = log[i].bytes;
            if (f[4] == kKindInput || f[4] == kKindOutput || f[5] == 0) ++count;
        }
        return count;
    }

    // The link still answers: a recall of a program the transfer left alone brings its values.
    void ExpectTheLinkAnswers(int program = 20)
    {
        view.whileBusy = [this] { PumpWhile([this] { return panel.IsBusy(); }); };
        const int recalled = panel.RecalledCount();
        panel.RecallProgram(program);
        PumpWhile([&] { return panel.RecalledCount() == recalled; });
        EXPECT_TRUE(panel.IsConnected());
        EXPECT_EQ(panel.RecalledCount(), recalled + 1);
        EXPECT_EQ(doc.Data().Output(program % 4).Gain(), 200 + program);
    }

    CSimProcessor sim;
    QTemporaryDir dir;
    CTarnQZLinkDoc doc;
    RecordingView view;
    CPanelLogic panel{Family(), doc, view, CPanelLogic::PumpMode::manual};
    bool cancellableInConnect = true;
    bool cancellableInTransfer = false;
    bool cancelled = false;
    bool busyAfterCancel = false;
    size_t framesAtStart = 0;
};

// A backup cancelled while program 13's first read is on the line: programs 1 to 12 are in the
// document's bank, no file is written (an older one stays as it was), nothing more is read.
TEST_F(TransferCancel, ABackupCancelledWritesNoFileAndTheLinkAnswersAfterwards)
{
    ConnectAndSettle();
    const std::string path = dir.filePath("show.dat24").toStdString();
    std::ofstream(path, std::ios::binary) << "an older backup";
    view.files.push_back(path);
    const CTarnQZLinkDoc::Bank bankBefore = doc.ProgramBank();

    CancelInTheBox(30 * kChannels, 12 * kChannels + 1, true);
    panel.UploadAllPrograms();

    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancellableInTransfer);
    EXPECT_TRUE(busyAfterCancel) << "the busy flag waits for the answer on the line";
    EXPECT_FALSE(panel.IsBusy());
    EXPECT_TRUE(panel.IsConnected());
    EXPECT_TRUE(panel.TransferCancelled());
    EXPECT_EQ(view.MessageTexts(),
              std::vector<std::string>{"Upload cancelled: programs 1-12 were read; no file was "
                                       "written."});
    EXPECT_TRUE(view.fileRequests.empty()) << "no save dialog";
    EXPECT_EQ(ReadWhole(path), "an older backup");
    EXPECT_EQ(panel.LastProgramReceived(), 12);
    for (int p = 1; p <= 30; ++p) {
        const PackedProgram& record = doc.ProgramBank()[size_t(p - 1)].m_program;
        if (p <= 12)
            EXPECT_EQ(record.m_outputs[p % 4].m_nGain, 200 + p) << "program " << p;
        else
            EXPECT_EQ(record, bankBefore[size_t(p - 1)].m_program) << "program " << p;
    }

    // Only level polls follow the read that was on the line: the dropped reads never reach the
    // processor.
    const size_t afterCancel = sim.FrameLog().size();
    PumpWhile([] { return true; }, 20);
    EXPECT_EQ(TransferFramesSince(framesAtStart), 12 * kChannels + 1);
    EXPECT_GT(sim.FrameLog().size(), afterCancel) << "the pump goes on";
    ExpectTheLinkAnswers();
    EXPECT_EQ(view.MessageTexts().size(), 1u);
}

// A restore cancelled says which programs were sent. Pressed while program 13's name is on the
// line, program 13 is sent in part; pressed between two programs, none is.
struct RestoreCase
{
    bool onTheLine;
    const char* text;
    int namedThrough; // the programs whose name the panel now holds from the bank
};

class RestoreCancel : public TransferCancel, public ::testing::WithParamInterface<RestoreCase>
{};

TEST_P(RestoreCancel, SaysWhichProgramsWereSentAndLeavesTheOthers)
{
    const RestoreCase& c = GetParam();
    ConnectAndSettle();
    CTarnQZLinkDoc bank;
    for (int p = 0; p < 30; ++p) {
        PackedProgram& program = bank.ProgramBank()[size_t(p)].m_program;
        program.m_strName = "Bank " + std::to_string(p + 1);
        program.m_outputs[1].m_nGain = static_cast<int16_t>(100 + p);
    }
    const std::string path = dir.filePath("show.dat24").toStdString();
    ASSERT_EQ(bank.SaveBankFile(path), CTarnQZLinkDoc::FileStatus::ok);
    view.files.push_back(path);
    std::array<PackedProgram, 31> held{};
    for (int p = 1; p <= 30; ++p)
        held[size_t(p)] = sim.Program(p);

    const int perProgram = kChannels + 1;
    const int written = 12 * perProgram + (c.onTheLine ? 1 : 0);
    CancelInTheBox(30 * perProgram, written, c.onTheLine);
    panel.DownloadAllPrograms();

    ASSERT_TRUE(cancelled);
    EXPECT_EQ(busyAfterCancel, c.onTheLine);
    EXPECT_FALSE(panel.IsBusy());
    EXPECT_TRUE(panel.IsConnected());
    EXPECT_EQ(view.MessageTexts(), std::vector<std::string>{c.text});
    for (int p = 1; p <= 12; ++p)
        EXPECT_EQ(sim.Program(p).m_outputs[1].m_nGain, 100 + p - 1) << "program " << p;
    for (int p = 13; p <= 30; ++p)
        EXPECT_EQ(sim.Program(p).m_outputs, held[size_t(p)].m_outputs) << "program " << p;
    for (int p = 1; p <= 30; ++p) {
        const std::string expected =
            p <= c.namedThrough ? "Bank " + std::to_string(p) : "Held " + std::to_string(p);
        EXPECT_EQ(panel.ProgramNames()[size_t(p)], expected) << "program " << p;
    }
    PumpWhile([] { return true; }, 20);
    EXPECT_EQ(TransferFramesSince(framesAtStart), written);
    ExpectTheLinkAnswers();
}

INSTANTIATE_TEST_SUITE_P(
    AtTheLineOrBetween, RestoreCancel,
    ::testing::Values(
        RestoreCase{true,
                    "Download cancelled: programs 1-12 were sent; 13-30 were not. "
                    "Program 13 was sent only in part.",
                    13},
        RestoreCase{false, "Download cancelled: programs 1-12 were sent; 13-30 were not.", 12}),
    [](const auto& info) { return info.param.onTheLine ? "OnTheLine" : "BetweenPrograms"; });

// A recall cancelled leaves the working set as it was; once the transfer is over there is
// nothing to cancel.
TEST_F(TransferCancel, ARecallCancelledLeavesTheWorkingSetAndNothingIsLeftToCancel)
{
    ConnectAndSettle();
    const int gain = doc.Data().Output(1).Gain();
    CancelInTheBox(kChannels, 3, true);
    panel.RecallProgram(5);
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(panel.IsBusy());
    EXPECT_EQ(doc.Data().Output(1).Gain(), gain);
    EXPECT_EQ(
        view.MessageTexts(),
        std::vector<std::string>{"Recall of program 5 cancelled: the working set is as it was."});
    EXPECT_FALSE(panel.IsTransferUnderWay());
    EXPECT_FALSE(panel.CancelTransfer());
    EXPECT_FALSE(panel.CanCancelTransfer());
    ExpectTheLinkAnswers();
}

} // namespace

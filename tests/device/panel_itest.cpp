#include "device/PanelLogic.h"
#include "link/Frame.h"
#include "model/Audio_Data.h"
#include "model/TarnQZLinkDoc.h"
#include "sim/SimProcessor.h"
#include "support/qt/PumpAnswer.h"
#include "support/qt/RecordingView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fnmatch.h>
#include <gtest/gtest.h>

// The panel's logic against the simulated processor over a real pseudo-terminal. The pump is
// driven by hand and its ticks are counted: a tick writes or waits, and between ticks the event
// loop runs until the written message has its answer.
namespace {

using Bytes = std::vector<uint8_t>;

// Header bytes of a frame the processor received.
struct Seen
{
    int type, program, kind, item, code;
    bool operator==(const Seen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{" << std::hex << s.type << std::dec << " p" << s.program << " k" << s.kind
               << " i" << s.item << " c" << s.code << "}";
}

constexpr int kRead = kTypeRead, kWrite = kTypeWrite;

// A name set in a test is not sent by itself: only the copy carries it.
void ClearMarksOf(CAudio_OutData& output)
{
    output.SetNameChanged(0);
    output.SetParamsChanged(0);
}

class PanelOnSim : public ::testing::Test
{
protected:
    explicit PanelOnSim(int model = 0) : m_model(model), sim(model, 1)
    {
        std::string error;
        EXPECT_TRUE(sim.Start(&error)) << error;
        view.portChoice = PortChoice{sim.SlavePath(), 1};
        // The transfer box: the pump goes on until the busy flag drops.
        view.whileBusy = [this] { PumpWhile([this] { return panel.IsBusy(); }); };
    }

    const PanelFamily& Family() const { return kPanelFamilies[static_cast<size_t>(m_model)]; }

    void AwaitAnswer() { AwaitPumpAnswer(panel); }

    // One pump turn, then its answer.
    void Tick()
    {
        panel.OnPumpTick(Family().pumpTimerId);
        ++ticks;
        AwaitAnswer();
    }

    void PumpWhile(const std::function<bool()>& condition, int limit = 2000)
    {
        for (int i = 0; i < limit && panel.IsConnected() && condition(); ++i)
            Tick();
    }

    void Settle()
    {
        PumpWhile([this] { return !panel.IsSettled(); });
    }

    bool ConnectAndSettle()
    {
        if (!panel.Connect()) return false;
        PumpWhile([this] { return panel.RecalledCount() == 0; });
        Settle();
        return panel.IsConnected();
    }

    // Pumps until the processor has identified itself (it does so once the link is idle).
    void AwaitIdent()
    {
        PumpWhile([this] { return panel.IdentCount() == 0; }, 200);
    }

    std::vector<Seen> Received(size_t from = 0) const
    {
        std::vector<Seen> seen;
        const auto log = sim.FrameLog();
        for (size_t i = from; i < log.size(); ++i) {
            const Bytes& f = log[i].bytes;
            seen.push_back({f[1], f[3], f[4], f[5], f[6]});
        }
        return seen;
    }

    // The frames received, without the pump's level polls.
    std::vector<Seen> ReceivedWithoutPolls(size_t from = 0) const
    {
        std::vector<Seen> seen;
        for (const Seen& s : Received(from))
            if (!(s.type == kRead && s.kind == kKindSystem && s.item == 3)) seen.push_back(s);
        return seen;
    }

    std::vector<Seen> ExpectedConnect() const
    {
        std::vector<Seen> seen;
        for (int p = 0; p <= 30; ++p)
            seen.push_back({kRead, p, kKindSystem, 0, 0});
        for (int item : {1, 16, 17, 19, 20})
            seen.push_back({kRead, 0, kKindSystem, item, 0});
        for (int i = 0; i < Family().inputs; ++i)
            seen.push_back({kRead, 0, kKindInput, i, 0});
        for (int k = 0; k < Family().outputs; ++k)
            seen.push_back({kRead, 0, kKindOutput, k, 0});
        return seen;
    }

    int m_model;
    CSimProcessor sim;
    QTemporaryDir dir;
    CTarnQZLinkDoc doc;
    RecordingView view;
    CPanelLogic panel{Family(), doc, view, CPanelLogic::PumpMode::manual};
    int ticks = 0;
};

TEST_F(PanelOnSim, ConnectReadsSettingsThenTheWorkingStateInOrder)
{
    PackedProgram state = sim.Program(0);
    state.m_outputs[2].m_nGain = 321;
    state.m_inputs[1].m_nDelay = 77;
    sim.SetProgram(0, state);
    sim.SetSettings([] {
        SimSettings s;
        s.ledMode = 1;
        s.userPrograms = 10;
        return s;
    }());
    view.portChoice = PortChoice{sim.SlavePath(), 1};
    ASSERT_TRUE(ConnectAndSettle());

    const std::vector<Seen> seen = Received();
    ASSERT_GE(seen.size(), ExpectedConnect().size());
    EXPECT_EQ(std::vector<Seen>(seen.begin(), seen.begin() + long(ExpectedConnect().size())),
              ExpectedConnect());
    // The working state arrived without an echo: no channel was written back.
    for (const Seen& s : seen)
        EXPECT_FALSE(s.type == kWrite && s.kind != kKindSystem) << s;
    EXPECT_EQ(doc.Data().Output(2).Gain(), 321);
    EXPECT_EQ(doc.Data().Input(1).Delay(), 77);
    EXPECT_EQ(doc.Data().LedMode(), 1);
    // The count comes unasked, after the settings were taken: the working set takes it then.
    AwaitIdent();
    EXPECT_EQ(doc.Data().UserPrograms(), 20);
    PumpWhile([this] { return doc.Data().UserPrograms() != 10; }, 100);
    EXPECT_EQ(doc.Data().UserPrograms(), 10);
    EXPECT_EQ(doc.Data().Address(), 1);
    EXPECT_FALSE(panel.IsBusy());
    EXPECT_EQ(panel.DeviceIdText(), "1");
    EXPECT_EQ(panel.Title(), "Device－1－" + doc.Data().Name());
    EXPECT_EQ(view.looks.front(), ConnectionLook::unconnect);
    EXPECT_EQ(view.editorCloses, std::vector<CloseOrder>{CloseOrder::connect});
    EXPECT_EQ(panel.IdentCount(), 1);
    EXPECT_TRUE(panel.IsConnected());
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(PanelOnSim, AnEditReachesTheWireOnce)
{
    ASSERT_TRUE(ConnectAndSettle());
    const size_t before = sim.FrameLog().size();
    doc.Data().Output(1).SetGain(300);
    doc.Data().Output(1).SetDelay(12); // between two pump turns: one message carries both
    Settle();
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(ReceivedWithoutPolls(before), (std::vector<Seen>{{kWrite, 0, kKindOutput, 1, 6}}));
    EXPECT_EQ(sim.Program(0).m_outputs[1].m_nGain, 300);
    EXPECT_EQ(sim.Program(0).m_outputs[1].m_nDelay, 12);
}

TEST_F(PanelOnSim, AnUnansweredMessageDisconnectsOnThe21stTick)
{
    ASSERT_TRUE(ConnectAndSettle());
    AwaitIdent();
    sim.SetFaults([] {
        SimFaults f;
        f.silentAfterFrames = 0;
        return f;
    }());
    // Wait for the message in flight to be answered, then let the next one go unanswered.
    Settle();
    panel.OnPumpTick(Family().pumpTimerId); // writes a level poll
    for (int tick = 1; tick <= Family().waitLimit; ++tick) {
        QCoreApplication::processEvents();
        panel.OnPumpTick(Family().pumpTimerId);
        ASSERT_TRUE(panel.IsConnected()) << "tick " << tick;
    }
    EXPECT_TRUE(view.messages.empty());
    panel.OnPumpTick(Family().pumpTimerId);
    EXPECT_FALSE(panel.IsConnected());
    EXPECT_FALSE(panel.IsPumpRunning());
    EXPECT_EQ(view.MessageTexts(),
              std::vector<std::string>{"Unable to Open COM-Port\nThe processor on " +
                                       sim.SlavePath() +
                                       ", device id 1 stopped answering. Check the cable and "
                                       "the processor's power."});
    EXPECT_EQ(panel.Link().QueueCount(), 0);
    EXPECT_FALSE(panel.Link().IsOpen());
    EXPECT_EQ(panel.DeviceIdText(), "0"); // the 2 in/4 out panel forgets the id
    EXPECT_EQ(view.looks.back(), ConnectionLook::connection);
}

TEST_F(PanelOnSim, IdentificationIsComparedPositionByPosition)
{
    struct Case
    {
        std::string ident;
        size_t messages;
    };
    const Case cases[] = {
        {"QZ_P_V1.0", 0}, {"QZ_P_V1.9", 0}, // the last position is not compared
        {"QZ_P_X1.0", 1},                   // position 5
        {"QZ_P_VX.9", 1},                   // positions 6 and 8
        {"AB_P_V1.0", 2},                   // positions 0 and 1: one message each
    };
    for (const Case& c : cases) {
        view.messages.clear();
        sim.SetIdentText(c.ident);
        ASSERT_TRUE(panel.Connect()) << c.ident;
        const int before = panel.IdentCount();
        PumpWhile([&] { return panel.IdentCount() == before; }, 300);
        EXPECT_EQ(view.messages.size(), c.messages) << c.ident;
        for (const auto& message : view.messages)
            EXPECT_EQ(message.text, "Device is error!");
        EXPECT_EQ(panel.IsConnected(), c.messages == 0) << c.ident;
        if (c.messages) {
            EXPECT_EQ(view.looks.back(), ConnectionLook::unconnected);
            EXPECT_FALSE(panel.Link().IsOpen());
            EXPECT_EQ(panel.Link().QueueCount(), 0);
        } else {
            EXPECT_TRUE(panel.Disconnect());
        }
        // Far enough apart for the processor to count the next connect as a new one.
        QElapsedTimer gap;
        gap.start();
        while (gap.elapsed() < 1100)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

TEST_F(PanelOnSim, SplitAnswersAndNoiseBetweenFramesAreAssembled)
{
    sim.SetFaults([] {
        SimFaults f;
        f.splitParts = 3;
        f.splitDelayMs = 2;
        f.garbageBetweenFrames = true;
        return f;
    }());
    ASSERT_TRUE(ConnectAndSettle());
    EXPECT_EQ(panel.RecalledCount(), 1);
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(PanelOnSim, ABadCheckByteDropsTheAnswerAndKeepsTheHead)
{
    ASSERT_TRUE(ConnectAndSettle());
    AwaitIdent();
    Settle(); // nothing is in flight between turns
    const size_t sent = sim.SentFrames().size();
    sim.CorruptNextCheckByte();
    panel.OnPumpTick(Family().pumpTimerId); // writes a poll whose answer comes back corrupt
    const CSendData* written = panel.Link().Head();
    ASSERT_TRUE(written && !written->IsUnsent());
    const int queued = panel.Link().QueueCount();
    ASSERT_TRUE(sim.WaitForSent(sent + 1));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(panel.Link().QueueCount(), queued);
    EXPECT_EQ(panel.Link().Head(), written); // still waiting for its answer
    EXPECT_EQ(panel.Link().RxCount(), 0);
    EXPECT_FALSE(panel.Link().IsSynced());
}

TEST_F(PanelOnSim, TransfersQueueTheirMessagesInOrder)
{
    ASSERT_TRUE(ConnectAndSettle());
    const int p = 5;
    size_t from = sim.FrameLog().size();
    doc.Data().SetName("Stage");
    panel.StoreProgram(p);
    Settle();
    std::vector<Seen> store = {{kWrite, p, kKindSystem, 0, 0}};
    for (int k = 0; k < 4; ++k)
        store.push_back({kWrite, p, kKindOutput, k, 0});
    for (int i = 0; i < 2; ++i)
        store.push_back({kWrite, p, kKindInput, i, 0});
    EXPECT_EQ(ReceivedWithoutPolls(from), store);
    EXPECT_EQ(sim.Program(p).m_strName, "Stage");

    from = sim.FrameLog().size();
    panel.RecallProgram(p);
    PumpWhile([&] { return panel.RecalledCount() < 2; });
    EXPECT_EQ(ReceivedWithoutPolls(from), (std::vector<Seen>{{kRead, p, kKindInput, 0, 0},
                                                             {kRead, p, kKindInput, 1, 0},
                                                             {kRead, p, kKindOutput, 0, 0},
                                                             {kRead, p, kKindOutput, 1, 0},
                                                             {kRead, p, kKindOutput, 2, 0},
                                                             {kRead, p, kKindOutput, 3, 0}}));
    Settle();

    from = sim.FrameLog().size();
    panel.DeleteProgram(p);
    EXPECT_EQ(view.transferWaits, 3); // connect, store, recall: a delete does not wait
    Settle();
    EXPECT_EQ(ReceivedWithoutPolls(from), (std::vector<Seen>{{kWrite, p, kKindSystem, 0, 0}}));
    EXPECT_EQ(sim.Program(p).m_strName, "");
}

// The paced transfer writes one message per pump turn; the fast one writes the next message
// as soon as the last one is answered, so a single turn starts the whole store. Both move the
// same messages, one at a time: every frame after the first follows an answer.
TEST_F(PanelOnSim, TheFastTransferWritesOnTheAnswerThePacedOneOnTheTick)
{
    ASSERT_TRUE(ConnectAndSettle());
    AwaitIdent();
    Settle();
    struct Case
    {
        bool fast;
        int program;
    };
    const Case cases[] = {{.fast = false, .program = 4}, {.fast = true, .program = 5}};
    std::vector<std::vector<Seen>> moved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fast ? "fast" : "paced");
        panel.SetFastTransfer(c.fast);
        const size_t from = sim.FrameLog().size();
        const size_t answersBefore = sim.SentLog().size();
        int storeTicks = 0;
        view.whileBusy = [&] {
            // A turn, then the loop while a message is in flight: the fast transfer keeps one
            // in flight from answer to answer, the paced one has none until the next turn.
            while (panel.IsBusy() && panel.IsConnected() && storeTicks < 20) {
                panel.OnPumpTick(Family().pumpTimerId);
                ++storeTicks;
                AwaitAnswer();
            }
        };
        doc.Data().SetName("Fast");
        panel.StoreProgram(c.program);
        AwaitAnswer();
        // Paced: every turn wrote one frame (a level poll already queued goes first); fast: one
        // turn wrote them all.
        const int written = int(Received(from).size());
        EXPECT_GE(written, 7);
        EXPECT_EQ(storeTicks, c.fast ? 1 : written);

        const std::vector<Seen> seen = ReceivedWithoutPolls(from);
        std::vector<Seen> store = {{kWrite, c.program, kKindSystem, 0, 0}};
        for (int k = 0; k < 4; ++k)
            store.push_back({kWrite, c.program, kKindOutput, k, 0});
        for (int i = 0; i < 2; ++i)
            store.push_back({kWrite, c.program, kKindInput, i, 0});
        EXPECT_EQ(seen, store);
        for (Seen& s : store)
            s.program = 0;
        moved.push_back(store);

        // One message in flight: between two frames the processor has answered the first.
        const auto log = sim.FrameLog();
        const auto answers = sim.SentLog();
        for (size_t i = from + 1; i < log.size(); ++i) {
            const bool answered =
                std::any_of(answers.begin() + long(answersBefore), answers.end(),
                            [&](const CSimProcessor::LoggedFrame& a) {
                                return a.time >= log[i - 1].time && a.time <= log[i].time;
                            });
            EXPECT_TRUE(answered) << "frame " << i - from;
        }
        EXPECT_EQ(sim.Program(c.program).m_strName, "Fast");
        view.whileBusy = [this] { PumpWhile([this] { return panel.IsBusy(); }); };
        PumpWhile([this] { return panel.Link().QueueCount() > 0; });
    }
    EXPECT_EQ(moved[0], moved[1]);
}

TEST_F(PanelOnSim, OpeningAFileWritesTheWorkingStateMutingAAndBFirst)
{
    ASSERT_TRUE(ConnectAndSettle());
    CTarnQZLinkDoc other;
    const std::string path = dir.filePath("show.dia24").toStdString();
    ASSERT_EQ(other.SaveParameterFile(path, "Show"), CTarnQZLinkDoc::FileStatus::ok);
    const size_t from = sim.FrameLog().size();
    view.files.push_back(path);
    panel.OnFileOpen();
    Settle();
    // The refresh of the strips sends the generator setting first.
    std::vector<Seen> expected = {{kWrite, 0, kKindSystem, 1, 0},
                                  {kWrite, 0, kKindSystem, 0, 0},
                                  {kWrite, 0, kKindInput, 0, 6},
                                  {kWrite, 0, kKindInput, 1, 6}};
    for (int k = 0; k < 4; ++k)
        expected.push_back({kWrite, 0, kKindOutput, k, 0});
    for (int i = 0; i < 2; ++i)
        expected.push_back({kWrite, 0, kKindInput, i, 0});
    // The restored on flags of A and B follow through their raised marks.
    expected.push_back({kWrite, 0, kKindInput, 0, 6});
    expected.push_back({kWrite, 0, kKindInput, 1, 6});
    const std::vector<Seen> seen = ReceivedWithoutPolls(from);
    ASSERT_GE(seen.size(), expected.size());
    EXPECT_EQ(std::vector<Seen>(seen.begin(), seen.begin() + long(expected.size())), expected);
    EXPECT_EQ(sim.Program(0).m_strName, "Show");
    EXPECT_EQ(sim.Program(0).m_inputs[0].m_bOn, 1);
}

TEST_F(PanelOnSim, BusyDropsWhenTheLastMessageIsWrittenNotAnswered)
{
    ASSERT_TRUE(ConnectAndSettle());
    bool checked = false;
    view.whileBusy = [&] {
        while (panel.IsBusy() && panel.IsConnected()) {
            panel.OnPumpTick(Family().pumpTimerId);
            const CSendData* head = panel.Link().Head();
            if (head && !head->IsUnsent() && head->IsEndOfWrite()) {
                // The end-marked message is written and not yet answered.
                EXPECT_FALSE(panel.IsBusy());
                EXPECT_EQ(panel.TransferWritten(), panel.TransferTotal());
                checked = true;
            }
            AwaitAnswer();
        }
    };
    panel.StoreProgram(9);
    EXPECT_TRUE(checked);
    // The transfer's seven messages, and a level poll if one was queued ahead of them.
    EXPECT_GE(panel.TransferTotal(), 7);
    EXPECT_LE(panel.TransferTotal(), 8);
}

TEST_F(PanelOnSim, BackupThenRestoreLeavesTheProgramsAsTheyWere)
{
    std::array<PackedProgram, 31> original{};
    for (int p = 1; p <= 30; ++p) {
        PackedProgram program = sim.Program(p);
        program.m_strName = "Prog " + std::to_string(p);
        program.m_outputs[p % 4].m_nGain = static_cast<int16_t>(300 + p);
        program.m_inputs[p % 2].m_bands[p % 6].m_nFreq = static_cast<int16_t>(100 * p);
        program.m_outputs[0].m_strName = "Out" + std::to_string(p);
        sim.SetProgram(p, program);
        original[static_cast<size_t>(p)] = sim.Program(p);
    }
    ASSERT_TRUE(ConnectAndSettle());
    const std::string bank = dir.filePath("all").toStdString();
    view.files.push_back(bank);
    panel.UploadAllPrograms();
    PumpWhile([&] { return panel.LastProgramReceived() < 30; });
    ASSERT_TRUE(std::filesystem::exists(bank + ".dat24")); // the model's extension is added
    EXPECT_EQ(view.fileRequests.back().kind, FileRequest::Kind::save);
    EXPECT_EQ(view.fileRequests.back().defaultSuffix, "dat24"); // added by the dialog itself

    // The processor forgets the model's channels; the others are not part of a transfer.
    for (int p = 1; p <= 30; ++p) {
        PackedProgram forgotten = original[static_cast<size_t>(p)];
        forgotten.m_strName.clear();
        for (int i = 0; i < 2; ++i)
            forgotten.m_inputs[i] = PackedInChannel{};
        for (int k = 0; k < 4; ++k)
            forgotten.m_outputs[k] = PackedOutChannel{};
        sim.SetProgram(p, forgotten);
    }
    view.files.push_back(bank + ".dat24");
    panel.DownloadAllPrograms();
    Settle();
    EXPECT_TRUE(view.messages.empty());
    for (int p = 1; p <= 30; ++p)
        EXPECT_EQ(sim.Program(p), original[static_cast<size_t>(p)]) << "program " << p;
    EXPECT_EQ(panel.ProgramNames()[30], "Prog 30");
}

TEST_F(PanelOnSim, ATruncatedBankFileSendsNothing)
{
    ASSERT_TRUE(ConnectAndSettle());
    CTarnQZLinkDoc other;
    const std::string path = dir.filePath("cut.dat24").toStdString();
    ASSERT_EQ(other.SaveBankFile(path), CTarnQZLinkDoc::FileStatus::ok);
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 100);
    doc.ProgramBank()[0].m_program.m_strName = "Kept";
    const size_t from = sim.FrameLog().size();
    view.files.push_back(path);
    panel.DownloadAllPrograms();
    EXPECT_EQ(view.MessageTexts(), std::vector<std::string>{"File read Error"});
    EXPECT_EQ(doc.ProgramBank()[0].m_program.m_strName, "Kept");
    EXPECT_EQ(view.transferWaits, 1); // the connect only
    Settle();
    EXPECT_TRUE(ReceivedWithoutPolls(from).empty());
}

TEST_F(PanelOnSim, APortThatDisappearsEndsTheTransferAndThePanelStaysUsable)
{
    ASSERT_TRUE(ConnectAndSettle());
    int turns = 0;
    view.whileBusy = [&] {
        // Each turn waits for its answer, so that on a busy machine the wait limit cannot run
        // out before the listener tells that the port went away.
        while (panel.IsBusy() && panel.IsConnected()) {
            if (++turns == 10) sim.Unplug();
            Tick();
        }
    };
    panel.UploadAllPrograms();
    EXPECT_FALSE(panel.IsBusy());
    EXPECT_FALSE(panel.IsConnected());
    ASSERT_EQ(view.MessageTexts().size(), 1u);
    EXPECT_TRUE(view.MessageTexts()[0].starts_with("Unable to Open COM-Port\n" + sim.SlavePath() +
                                                   " went away"))
        << view.MessageTexts()[0];
    // Another processor on another port: the same panel connects again.
    CSimProcessor second(0, 1);
    ASSERT_TRUE(second.Start());
    view.portChoice = PortChoice{second.SlavePath(), 1};
    view.whileBusy = [this] { PumpWhile([this] { return panel.IsBusy(); }); };
    ASSERT_TRUE(panel.Connect());
    PumpWhile([this] { return panel.RecalledCount() < 2; });
    EXPECT_EQ(panel.RecalledCount(), 2);
}

TEST_F(PanelOnSim, AnUnpluggedAdapterEndsTheConnectionWithoutWaitingForTheLimit)
{
    ASSERT_TRUE(ConnectAndSettle());
    panel.Data().Output(1).SetGain(300); // something waiting to be sent
    sim.Unplug();
    QElapsedTimer guard;
    guard.start();
    // No pump tick runs: the port's hang-up alone ends the connection.
    while (panel.IsConnected() && guard.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_FALSE(panel.IsConnected());
    EXPECT_FALSE(panel.IsBusy());
    EXPECT_EQ(panel.Link().QueueCount(), 0);
    EXPECT_EQ(view.MessageTexts(),
              std::vector<std::string>{"Unable to Open COM-Port\n" + sim.SlavePath() +
                                       " went away. Check that the adapter is plugged in."});
}

TEST_F(PanelOnSim, ANotificationWhileAMessageBoxIsOpenLeavesTheStateConsistent)
{
    ASSERT_TRUE(ConnectAndSettle());
    // The box's nested loop keeps the pump and the port going: the working state of a recall
    // arrives while the box is open.
    const int recalled = panel.RecalledCount();
    view.whileMessage = [&](const std::string&) {
        panel.RecallProgram(0);
        PumpWhile([&] { return panel.RecalledCount() == recalled; });
    };
    view.files.push_back(dir.filePath("missing.dia24").toStdString());
    panel.OnFileOpen();
    EXPECT_EQ(panel.RecalledCount(), recalled + 1);
    view.whileMessage = nullptr;
    EXPECT_TRUE(panel.IsConnected());
    EXPECT_EQ(panel.Link().RxCount(), 0);
    EXPECT_EQ(panel.State().m_nProgram, 0);
    Settle();
    EXPECT_TRUE(panel.IsSettled());
}

TEST_F(PanelOnSim, SettingsGeneratorAndCopyAreSentAtOnce)
{
    ASSERT_TRUE(ConnectAndSettle());
    const size_t from = sim.FrameLog().size();
    doc.Data().SetDelayUnit(1);
    panel.SendDeviceSetting(20);
    doc.Data().SetGenFreq(440);
    panel.SetGenerator(2);
    doc.Data().Output(1).SetName("Sub");
    ClearMarksOf(doc.Data().Output(1));
    panel.CopyChannel(1, 3, 1);
    Settle();
    EXPECT_EQ(ReceivedWithoutPolls(from), (std::vector<Seen>{{kWrite, 0, kKindSystem, 20, 0},
                                                             {kWrite, 0, kKindSystem, 1, 0},
                                                             {kWrite, 0, kKindOutput, 3, 0}}));
    EXPECT_EQ(sim.Settings().delayUnit, 1);
    EXPECT_EQ(sim.Settings().genType, 2);
    EXPECT_EQ(sim.Settings().genFreq, 440);
    EXPECT_EQ(sim.Program(0).m_outputs[3].m_strName, "Sub");
}

TEST_F(PanelOnSim, TheConnectionButtonDisconnectsAConnectedPanel)
{
    ASSERT_TRUE(ConnectAndSettle());
    panel.OnConnectionButton();
    EXPECT_FALSE(panel.IsConnected());
    EXPECT_TRUE(panel.IsBusy()); // as at creation
    EXPECT_FALSE(panel.IsPumpRunning());
    EXPECT_EQ(panel.Link().QueueCount(), 0);
    EXPECT_EQ(view.looks.back(), ConnectionLook::connection);
    EXPECT_EQ(panel.State().m_nProgram, 0);
}

class ThreeBySix : public PanelOnSim
{
protected:
    ThreeBySix() : PanelOnSim(2) {}
};

TEST_F(ThreeBySix, WhileAToneIsPlayingEveryTurnAlsoReadsItemTwo)
{
    ASSERT_TRUE(ConnectAndSettle());
    panel.SetGenerator(2);
    Settle();
    const size_t from = sim.FrameLog().size();
    for (int i = 0; i < 6; ++i)
        Tick();
    const auto seen = ReceivedWithoutPolls(from);
    ASSERT_FALSE(seen.empty());
    for (const Seen& s : seen)
        EXPECT_EQ(s, (Seen{kRead, 0, kKindSystem, 2, 0}));
    EXPECT_GE(seen.size(), 2u);
    panel.SetGenerator(0);
    Settle();
    const size_t after = sim.FrameLog().size();
    for (int i = 0; i < 4; ++i)
        Tick();
    EXPECT_TRUE(ReceivedWithoutPolls(after).empty());
}

class ModelCheck : public PanelOnSim,
                   public ::testing::WithParamInterface<std::pair<int, std::string>>
{
protected:
    ModelCheck() : PanelOnSim(GetParam().first) {}
};

TEST_P(ModelCheck, OnlyThe24And48PanelsCheckTheModelText)
{
    sim.SetModelText(GetParam().second);
    ASSERT_TRUE(panel.Connect());
    AwaitIdent();
    const bool checked = !Family().modelText.empty();
    EXPECT_EQ(panel.IsConnected(), !checked);
    EXPECT_EQ(view.MessageTexts(), checked ? std::vector<std::string>{"DeviceType is error!"}
                                           : std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Models, ModelCheck,
                         ::testing::Values(std::pair<int, std::string>{0, "4800"},
                                           std::pair<int, std::string>{1, "4800"},
                                           std::pair<int, std::string>{2, "2400"},
                                           std::pair<int, std::string>{3, "2400"}));

class FourByEight : public PanelOnSim
{
protected:
    FourByEight() : PanelOnSim(3) {}
};

// A bank named as this program named the 4 in/8 out banks before (".dat") keeps its name.
TEST_F(FourByEight, DisconnectKeepsTheDeviceIdAndTheUploadKeepsTheOlderDatName)
{
    ASSERT_TRUE(ConnectAndSettle());
    const std::string bank = dir.filePath("bank.dat").toStdString();
    view.files.push_back(bank);
    panel.UploadAllPrograms();
    PumpWhile([&] { return panel.LastProgramReceived() < 30; });
    EXPECT_TRUE(std::filesystem::exists(bank));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path().toStdString()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_TRUE(panel.Disconnect());
    EXPECT_EQ(panel.DeviceIdText(), "1");
    EXPECT_FALSE(panel.Disconnect());
}

// The bank an upload writes under a name typed without extension is one that the download's
// open dialog lists, for every model.
class BankNames : public PanelOnSim, public ::testing::WithParamInterface<int>
{
protected:
    BankNames() : PanelOnSim(GetParam()) {}
};

TEST_P(BankNames, TheUploadedBankIsListedByTheDownload)
{
    ASSERT_TRUE(ConnectAndSettle());
    const std::string ext(Family().bankExt);
    view.files.push_back(dir.filePath("bank").toStdString());
    panel.UploadAllPrograms();
    PumpWhile([&] { return panel.LastProgramReceived() < 30; });
    const FileRequest saved = view.fileRequests.back();
    EXPECT_EQ(saved.kind, FileRequest::Kind::save);
    EXPECT_EQ("." + saved.defaultSuffix, ext) << "the save dialog proposes the model's extension";
    EXPECT_TRUE(saved.initialName.ends_with("/*" + ext));
    const std::string written = dir.filePath(QString::fromStdString("bank" + ext)).toStdString();
    ASSERT_TRUE(std::filesystem::exists(written));

    panel.DownloadAllPrograms(); // the dialog is cancelled
    const FileRequest open = view.fileRequests.back();
    ASSERT_EQ(open.kind, FileRequest::Kind::open);
    ASSERT_FALSE(open.filters.empty());
    const std::vector<std::string>& listed = open.filters.front().patterns;
    const auto isListed = [&](const std::string& name) {
        return std::any_of(listed.begin(), listed.end(), [&](const std::string& pattern) {
            return fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
        });
    };
    EXPECT_TRUE(isListed("bank" + ext));
    // A name this program gave the model's banks before is listed too.
    if (!Family().bankOlderExt.empty()) {
        EXPECT_TRUE(isListed("bank" + std::string(Family().bankOlderExt)));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryModel, BankNames, ::testing::Values(0, 1, 2, 3));

} // namespace

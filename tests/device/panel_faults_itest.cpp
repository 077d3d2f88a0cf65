#include "device/PanelLogic.h"
#include "link/Frame.h"
#include "model/Archive.h"
#include "model/TarnQZLinkDoc.h"
#include "sim/SimProcessor.h"
#include "support/qt/PumpAnswer.h"
#include "support/qt/RecordingView.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <thread>

// Faults of the wire at every stage of the panel's work, against the simulated processor over
// a real pseudo-terminal. Each row: the stage runs with the fault switched on; it ends with the
// specified message (or none), the busy flag down and the transfer box closed; nothing is sent
// twice, out of order or to another program; the working set and the bank keep what was not
// answered; once the fault is lifted a new connect succeeds; no thread is left running.
namespace {

// The messages as the operator reads them first: the text of the message box, without the
// line of advice that may follow it.
std::vector<std::string> FirstLines(const std::vector<std::string>& texts)
{
    std::vector<std::string> first;
    for (const std::string& text : texts)
        first.push_back(text.substr(0, text.find('\n')));
    return first;
}

using Bytes = std::vector<uint8_t>;

enum class Stage { connect, store, recall, erase, download, upload, idle };
enum class Fault { silent, garbage, split, merge, slow, badCheck, ident, model, unplug };

// The frame (counted from the stage's start) at which a counted fault strikes: the first ones
// are answered, so every stage is cut in its middle (a delete has one frame only).
int FaultPoint(Stage stage)
{
    switch (stage) {
    case Stage::connect:
        return 20;
    case Stage::download:
    case Stage::upload:
        return 40;
    case Stage::erase:
        return 0;
    default:
        return 3;
    }
}

constexpr const char* kWaitLimitText = "Unable to Open COM-Port";

std::vector<std::string> ExpectedMessages(Fault fault)
{
    switch (fault) {
    case Fault::silent:
    case Fault::badCheck:
    case Fault::unplug:
        return {kWaitLimitText};
    case Fault::ident:
        return {"Device is error!"};
    case Fault::model:
        return {"DeviceType is error!"};
    default:
        return {};
    }
}

SimFaults FaultsFor(Fault fault, Stage stage)
{
    const int n = FaultPoint(stage);
    SimFaults f;
    switch (fault) {
    case Fault::silent:
        f.silentAfterFrames = n;
        break;
    case Fault::garbage:
        f.garbageBetweenFrames = true;
        f.garbageMaxBytes = 40;
        break;
    case Fault::split:
        f.splitParts = 4;
        f.splitDelayMs = 1;
        break;
    case Fault::merge:
        f.mergeReports = true;
        break;
    case Fault::slow:
        f.answerDelayMs = 8;
        break;
    case Fault::badCheck:
        f.badCheckAfterFrames = n;
        break;
    case Fault::ident:
    case Fault::model:
        f.identAfterFrames = n;
        break;
    case Fault::unplug:
        f.unplugAfterFrames = n;
        break;
    }
    return f;
}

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

size_t ThreadCount()
{
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                             std::filesystem::directory_iterator()));
}

// The threads of the process once those that were joined have left it. A joined thread has
// finished its work, but the kernel may list it a moment longer while it leaves (on a busy
// machine, for milliseconds): the count is read until it is `expected` or 5 s have passed.
size_t ThreadCountOnceJoinedHaveLeft(size_t expected)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    size_t count = ThreadCount();
    while (count != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        count = ThreadCount();
    }
    return count;
}

constexpr int kModel = 0; // 2 in/4 out: the tightest wait limit
constexpr int kProgram = 5;

class PanelFaults : public ::testing::TestWithParam<std::tuple<Stage, Fault>>
{
protected:
    const PanelFamily& Family() const { return kPanelFamilies[kModel]; }

    void StartSim()
    {
        sim = std::make_unique<CSimProcessor>(kModel, 1);
        std::string error;
        ASSERT_TRUE(sim->Start(&error)) << error;
        view.portChoice = PortChoice{sim->SlavePath(), 1};
    }

    // Once a fault has struck no good answer is coming: the pump turns without waiting, and
    // the wait limit (or the hang-up, or the identification) ends the connection.
    bool Struck() const { return sim->WithheldCount() + sim->SpoiledCount() > struckBefore; }

    void Tick()
    {
        panel->OnPumpTick(Family().pumpTimerId);
        AwaitPumpAnswer(*panel, [this] { return Struck(); });
        if (Struck()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    void PumpWhile(const std::function<bool()>& condition, int limit = 3000)
    {
        for (int i = 0; i < limit && panel->IsConnected() && condition(); ++i)
            Tick();
    }

    bool ConnectAndSettle()
    {
        const int recalled = panel->RecalledCount();
        if (!panel->Connect()) return false;
        PumpWhile([&] { return panel->RecalledCount() == recalled; });
        PumpWhile([this] { return !panel->IsSettled(); });
        return panel->IsConnected() && panel->RecalledCount() == recalled + 1;
    }

    // Until the processor has written nothing for 20 ms (at most a second): an answer that
    // follows an unasked report a moment later may still be on its way after the panel hung up.
    void WaitForQuietLine() const
    {
        size_t sent = sim->SentLog().size();
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            const size_t now = sim->SentLog().size();
            if (now == sent) return;
            sent = now;
        }
    }

    std::vector<Seen> ReceivedWithoutPolls(size_t from) const
    {
        std::vector<Seen> seen;
        const auto log = sim->FrameLog();
        for (size_t i = from; i < log.size(); ++i) {
            const Bytes& f = log[i].bytes;
            const Seen s{f[1], f[3], f[4], f[5], f[6]};
            if (!(s.type == kTypeRead && s.kind == kKindSystem && s.item == 3)) seen.push_back(s);
        }
        return seen;
    }

    std::vector<Seen> ExpectedFrames(Stage stage) const
    {
        const int ins = Family().inputs, outs = Family().outputs;
        std::vector<Seen> seen;
        const Seen generator{kTypeWrite, 0, kKindSystem, 1, 0};
        auto writeProgram = [&](int p) {
            seen.push_back({kTypeWrite, p, kKindSystem, 0, 0});
            for (int k = 0; k < outs; ++k)
                seen.push_back({kTypeWrite, p, kKindOutput, k, 0});
            for (int i = 0; i < ins; ++i)
                seen.push_back({kTypeWrite, p, kKindInput, i, 0});
        };
        auto readProgram = [&](int p, int code) {
            for (int i = 0; i < ins; ++i)
                seen.push_back({kTypeRead, p, kKindInput, i, code});
            for (int k = 0; k < outs; ++k)
                seen.push_back({kTypeRead, p, kKindOutput, k, code});
        };
        switch (stage) {
        case Stage::connect:
            for (int p = 0; p <= 30; ++p)
                seen.push_back({kTypeRead, p, kKindSystem, 0, 0});
            for (int item : {1, 16, 17, 19, 20})
                seen.push_back({kTypeRead, 0, kKindSystem, item, 0});
            readProgram(0, 0);
            seen.push_back(generator); // the strips' refresh sends the generator setting
            break;
        case Stage::store:
            writeProgram(kProgram);
            break;
        case Stage::recall:
            readProgram(kProgram, 0);
            seen.push_back(generator);
            break;
        case Stage::erase:
            seen.push_back({kTypeWrite, kProgram, kKindSystem, 0, 0});
            break;
        case Stage::download:
            for (int p = 1; p <= 30; ++p)
                writeProgram(p);
            break;
        case Stage::upload:
            for (int p = 1; p <= 30; ++p)
                readProgram(p, 119);
            break;
        case Stage::idle:
            break;
        }
        return seen;
    }

    Bytes WorkingSet()
    {
        CArchive ar;
        doc.Serialize(ar);
        return ar.Bytes();
    }

    // What the processor holds differs from the panel's own defaults, so a transfer shows.
    void MarkProcessorPrograms()
    {
        for (int p = 0; p <= 30; ++p) {
            PackedProgram program = sim->Program(p);
            program.m_outputs[p % 4].m_nGain = static_cast<int16_t>(200 + p);
            program.m_inputs[p % 2].m_nDelay = static_cast<int16_t>(10 + p);
            sim->SetProgram(p, program);
        }
    }

    // A bank file whose programs differ from what the processor holds.
    std::string WriteBankFile()
    {
        CTarnQZLinkDoc other;
        for (int p = 0; p < 30; ++p) {
            PackedProgram& program = other.ProgramBank()[size_t(p)].m_program;
            program.m_strName = "Bank " + std::to_string(p + 1);
            program.m_outputs[1].m_nGain = static_cast<int16_t>(100 + p);
        }
        const std::string path = dir.filePath("show.dat24").toStdString();
        EXPECT_EQ(other.SaveBankFile(path), CTarnQZLinkDoc::FileStatus::ok);
        return path;
    }

    void RunStage(Stage stage)
    {
        switch (stage) {
        case Stage::connect:
            panel->Connect();
            break;
        case Stage::store:
            panel->StoreProgram(kProgram);
            break;
        case Stage::recall:
            panel->RecallProgram(kProgram);
            break;
        case Stage::erase:
            panel->DeleteProgram(kProgram);
            break;
        case Stage::download:
            panel->DownloadAllPrograms();
            break;
        case Stage::upload:
            panel->UploadAllPrograms();
            break;
        case Stage::idle:
            break;
        }
        // What follows a transfer: the pump's turns until it is quiet, then some idle polls in
        // which a late fault (an identification after the last answer) still shows.
        PumpWhile([this] { return !panel->IsSettled(); });
        const int turns = stage == Stage::idle ? FaultPoint(stage) + Family().waitLimit + 8 : 12;
        for (int i = 0; i < turns && panel->IsConnected(); ++i)
            Tick();
    }

    std::unique_ptr<CSimProcessor> sim;
    QTemporaryDir dir;
    CTarnQZLinkDoc doc;
    RecordingView view;
    std::unique_ptr<CPanelLogic> panel;
    int struckBefore = 0;
};

TEST_P(PanelFaults, EndsAsSpecifiedAndThePanelConnectsAgain)
{
    const auto [stage, fault] = GetParam();
    const size_t threadsBefore = ThreadCount();
    StartSim();
    MarkProcessorPrograms();
    panel = std::make_unique<CPanelLogic>(Family(), doc, view, CPanelLogic::PumpMode::manual);
    bool boxClosedBusy = false;
    view.whileBusy = [&] {
        PumpWhile([this] { return panel->IsBusy(); });
        boxClosedBusy = panel->IsBusy();
    };
    if (stage != Stage::connect) {
        ASSERT_TRUE(ConnectAndSettle());
        // The processor's own report of its identification, once per connection.
        PumpWhile([this] { return panel->IdentCount() == 0; }, 200);
        ASSERT_EQ(panel->IdentCount(), 1);
    }
    ASSERT_TRUE(view.messages.empty());
    if (stage == Stage::download) view.files.push_back(WriteBankFile());
    if (stage == Stage::upload) view.files.push_back(dir.filePath("up.dat24").toStdString());
    const Bytes workingBefore = WorkingSet();
    const CTarnQZLinkDoc::Bank bankBefore = doc.ProgramBank();
    const int waitsBefore = view.transferWaits;
    const size_t from = sim->FrameLog().size();

    struckBefore = sim->WithheldCount() + sim->SpoiledCount();
    if (fault == Fault::ident) sim->SetIdentText("QZ_P_X1.0");
    if (fault == Fault::model) sim->SetModelText("4800");
    sim->SetFaults(FaultsFor(fault, stage));
    RunStage(stage);

    const std::vector<std::string> expected = ExpectedMessages(fault);
    const bool failed = !expected.empty();
    EXPECT_EQ(FirstLines(view.MessageTexts()), expected);
    EXPECT_FALSE(panel->IsBusy());
    EXPECT_FALSE(boxClosedBusy) << "the transfer box closed while the panel was busy";
    const bool transfer = stage != Stage::erase && stage != Stage::idle;
    EXPECT_EQ(view.transferWaits - waitsBefore, transfer ? 1 : 0);
    EXPECT_EQ(panel->IsConnected(), !failed);
    if (failed) {
        EXPECT_EQ(panel->Link().QueueCount(), 0);
        EXPECT_FALSE(panel->Link().IsOpen());
        EXPECT_FALSE(panel->IsPumpRunning());
    }

    // Every message of the stage once, in order, to its own program; a failure cuts it short.
    const std::vector<Seen> seen = ReceivedWithoutPolls(from);
    const std::vector<Seen> all = ExpectedFrames(stage);
    ASSERT_LE(seen.size(), all.size());
    EXPECT_EQ(seen, std::vector<Seen>(all.begin(), all.begin() + long(seen.size())));
    if (!failed) {
        EXPECT_EQ(seen.size(), all.size());
    }
    // The frame the fault struck at (level polls counted) was the last one written.
    if (failed) {
        EXPECT_EQ(sim->FrameLog().size() - from, size_t(FaultPoint(stage) + 1));
    }

    // What was not answered leaves the panel's sets as they were.
    const bool workingStateArrived = !failed && (stage == Stage::connect || stage == Stage::recall);
    if (workingStateArrived) {
        const int p = stage == Stage::recall ? kProgram : 0;
        EXPECT_EQ(doc.Data().Output(p % 4).Gain(), 200 + p);
        EXPECT_EQ(doc.Data().Input(p % 2).Delay(), 10 + p);
    } else {
        EXPECT_EQ(WorkingSet(), workingBefore);
    }
    if (stage == Stage::upload) {
        const int received = panel->LastProgramReceived();
        EXPECT_EQ(received == 30, !failed);
        for (int p = 1; p <= 30; ++p) {
            const PackedProgram& record = doc.ProgramBank()[size_t(p - 1)].m_program;
            if (p > received) {
                EXPECT_EQ(record, bankBefore[size_t(p - 1)].m_program) << "program " << p;
            } else {
                EXPECT_EQ(record.m_outputs[p % 4].m_nGain, 200 + p) << "program " << p;
            }
        }
        EXPECT_EQ(std::filesystem::exists(dir.filePath("up.dat24").toStdString()), !failed);
    }
    if (stage == Stage::download && !failed) {
        for (int p = 1; p <= 30; ++p)
            EXPECT_EQ(sim->Program(p).m_outputs[1].m_nGain, 100 + p - 1) << "program " << p;
    }

    // The fault lifted (a device plugged in again is a new one): the panel connects again, on
    // a line the last connection's answers have left. The link takes every answer as the one to
    // the message it waits for, so an answer still arriving would belong to the new connection.
    WaitForQuietLine();
    if (sim->IsUnplugged()) {
        sim->Stop();
        StartSim();
    }
    sim->SetFaults({});
    sim->SetIdentText("QZ_P_V1.0");
    sim->SetModelText("2400");
    struckBefore = sim->WithheldCount() + sim->SpoiledCount();
    view.messages.clear();
    if (panel->IsConnected()) {
        EXPECT_TRUE(panel->Disconnect());
    }
    EXPECT_TRUE(ConnectAndSettle());
    EXPECT_TRUE(view.messages.empty());

    EXPECT_TRUE(panel->Disconnect());
    panel.reset();
    sim->Stop();
    EXPECT_EQ(ThreadCountOnceJoinedHaveLeft(threadsBefore), threadsBefore)
        << "a thread was left running";
}

// A row's name is looked up by its value: a name can never belong to another row.
const char* StageName(Stage stage)
{
    switch (stage) {
    case Stage::connect:
        return "Connect";
    case Stage::store:
        return "Store";
    case Stage::recall:
        return "Recall";
    case Stage::erase:
        return "Delete";
    case Stage::download:
        return "Download";
    case Stage::upload:
        return "Upload";
    case Stage::idle:
        return "IdlePolls";
    }
    return "?";
}

const char* FaultName(Fault fault)
{
    switch (fault) {
    case Fault::silent:
        return "Silence";
    case Fault::garbage:
        return "Garbage";
    case Fault::split:
        return "Split";
    case Fault::merge:
        return "Merged";
    case Fault::slow:
        return "Slow";
    case Fault::badCheck:
        return "BadCheck";
    case Fault::ident:
        return "WrongIdent";
    case Fault::model:
        return "WrongModel";
    case Fault::unplug:
        return "Unplug";
    }
    return "?";
}

std::string RowName(const ::testing::TestParamInfo<std::tuple<Stage, Fault>>& info)
{
    return std::string(StageName(std::get<0>(info.param))) + "_" +
           FaultName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(
    EveryStage, PanelFaults,
    ::testing::Combine(::testing::Values(Stage::connect, Stage::store, Stage::recall, Stage::erase,
                                         Stage::download, Stage::upload, Stage::idle),
                       ::testing::Values(Fault::silent, Fault::garbage, Fault::split, Fault::merge,
                                         Fault::slow, Fault::badCheck, Fault::ident, Fault::model,
                                         Fault::unplug)),
    RowName);

} // namespace

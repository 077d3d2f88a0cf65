// The scanner on a pseudo-terminal in front of simulated processors on one line. Each id's wait
// is ended by the test once the line has shown that no answer can come (the request went to no
// processor, or only unreadable bytes came back), so no result depends on the machine's speed.
#include "device/LineScanner.h"
#include "device/PanelLogic.h"
#include "link/Line.h"
#include "model/TarnQZLinkDoc.h"
#include "sim/SimLine.h"
#include "support/qt/RecordingView.h"
#include "support/qt/RunUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

struct Answer
{
    int id;
    ScanAnswer::Kind kind;
    std::string model;
};

bool operator==(const Answer& a, const Answer& b)
{
    return a.id == b.id && a.kind == b.kind && a.model == b.model;
}

std::ostream& operator<<(std::ostream& out, const Answer& a)
{
    return out << "{id " << a.id << ", kind " << static_cast<int>(a.kind) << ", " << a.model << "}";
}

std::vector<Answer> AnswersOf(const ScanResult& result)
{
    std::vector<Answer> answers;
    for (const ScanAnswer& answer : result.answers)
        answers.push_back({answer.deviceId, answer.kind, answer.model});
    return answers;
}

class LineScan : public ::testing::Test
{
protected:
    void StartLine(const std::vector<CSimLine::Device>& devices)
    {
        line = std::make_unique<CSimLine>(devices);
        std::string error;
        ASSERT_TRUE(line->Start(&error)) << error;
        const std::vector<int> ids = line->DeviceIds();
        onLine = std::set<int>(ids.begin(), ids.end());
    }

    // Runs the scan to its end, ending each id's wait once no answer can come.
    bool Drive(CLineScanner& scanner, const std::function<void()>& eachTurn = {})
    {
        size_t unaddressed = line->UnaddressedFrameCount();
        return RunUntil([&] {
            if (eachTurn) eachTurn();
            const int id = scanner.WaitingFor();
            if (id != 0) {
                const bool nobodyThere =
                    !onLine.count(id) && line->UnaddressedFrameCount() > unaddressed;
                if (nobodyThere || scanner.HeardUnreadable()) {
                    unaddressed = line->UnaddressedFrameCount();
                    scanner.EndWait();
                }
            }
            return !scanner.IsRunning();
        });
    }

    CLineScanner::Hooks Recording()
    {
        CLineScanner::Hooks hooks;
        hooks.progress = [this](int tried, int total) { progress.emplace_back(tried, total); };
        hooks.found = [this](const ScanAnswer& answer) { found.push_back(answer.deviceId); };
        hooks.finished = [this](const ScanResult&) { ++finishedCalls; };
        return hooks;
    }

    std::unique_ptr<CSimLine> line;
    std::set<int> onLine;
    std::vector<std::pair<int, int>> progress;
    std::vector<int> found;
    int finishedCalls = 0;
};

TEST_F(LineScan, FindsExactlyTheProcessorsOnTheLineWithTheirModelsAmongAllIds)
{
    // A 4 in/8 out as 1, a 2 in/4 out as 2, a 4 in/8 out as 5.
    StartLine({{3, 1}, {0, 2}, {3, 5}});
    line->Processor(5)->SetIdentText("TOWER_V22");
    CLineScanner scanner(Recording(), CLineScanner::WaitMode::manual);
    ASSERT_TRUE(scanner.Start(line->SlavePath()));
    ASSERT_TRUE(Drive(scanner));

    const ScanResult& result = scanner.Result();
    EXPECT_EQ(result.end, ScanResult::End::finished);
    const std::vector<Answer> expected = {{1, ScanAnswer::Kind::answered, "4800"},
                                          {2, ScanAnswer::Kind::answered, "2400"},
                                          {5, ScanAnswer::Kind::answered, "4800"}};
    EXPECT_EQ(AnswersOf(result), expected);
    EXPECT_EQ(result.answers[2].ident, "TOWER_V22");
    EXPECT_EQ(found, (std::vector<int>{1, 2, 5}));
    EXPECT_EQ(progress.back(), std::make_pair(250, 250));
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_EQ(result.Summary(),
              "3 processors answered on " + line->SlavePath() + " (ids 1 to 250 tried)");
    // Every processor was asked once, by its own address, and the port is closed again.
    for (int id : {1, 2, 5}) {
        const auto log = line->Processor(id)->FrameLog();
        ASSERT_EQ(log.size(), 1u) << "id " << id;
        EXPECT_EQ(log[0].bytes[2], id);
    }
    EXPECT_EQ(CLine::Find(line->SlavePath()), nullptr);
}

TEST_F(LineScan, ALineWhereNothingAnswersSaysSoWithTheIdsTried)
{
    StartLine({{3, 9}});
    CLineScanner scanner(Recording(), CLineScanner::WaitMode::manual);
    ASSERT_TRUE(scanner.Start(line->SlavePath(), 1, 4));
    ASSERT_TRUE(Drive(scanner));

    EXPECT_TRUE(scanner.Result().NothingAnswered());
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(scanner.Result().Summary(),
              "Nothing answered on " + line->SlavePath() + " (ids 1 to 4 tried)");
}

TEST_F(LineScan, UnreadableAnswersAreReportedAndTheScanGoesOn)
{
    // A processor heard as noise (two processors answering at once look the same): bytes, no
    // frame. One answering with a wrong check byte. The one after them is still found.
    StartLine({{3, 1}, {0, 2}, {3, 3}});
    SimFaults noise;
    noise.noise = true;
    line->Processor(1)->SetFaults(noise);
    SimFaults badCheck;
    badCheck.corruptCheckBytes = true;
    line->Processor(2)->SetFaults(badCheck);
    CLineScanner scanner(Recording(), CLineScanner::WaitMode::manual);
    ASSERT_TRUE(scanner.Start(line->SlavePath(), 1, 3));
    ASSERT_TRUE(Drive(scanner));

    const std::vector<Answer> expected = {{1, ScanAnswer::Kind::garbled, ""},
                                          {2, ScanAnswer::Kind::garbled, ""},
                                          {3, ScanAnswer::Kind::answered, "4800"}};
    EXPECT_EQ(AnswersOf(scanner.Result()), expected);
    EXPECT_NE(scanner.Result().Summary().find("unreadable answers from id 1, 2"), std::string::npos)
        << scanner.Result().Summary();
}

TEST_F(LineScan, AProcessorSlowerThanTheWaitIsStillListedUnderItsOwnId)
{
    StartLine({{0, 2}, {3, 3}});
    SimFaults slow;
    slow.answerDelayMs = 200;
    line->Processor(2)->SetFaults(slow);
    CLineScanner scanner(Recording(), CLineScanner::WaitMode::manual);
    ASSERT_TRUE(scanner.Start(line->SlavePath(), 1, 4));
    // Id 2's wait ends as soon as its request has arrived; its answer comes while the next ids
    // are asked, and the scan does not end before it was heard.
    ASSERT_TRUE(Drive(scanner, [&] {
        if (scanner.WaitingFor() == 2 && !line->Processor(2)->FrameLog().empty()) scanner.EndWait();
        const bool heardLate = std::count(found.begin(), found.end(), 2) == 1;
        if (scanner.WaitingFor() == 4 && !heardLate)
            onLine.insert(4);
        else if (scanner.WaitingFor() == 4)
            onLine.erase(4);
    }));

    const std::vector<Answer> expected = {{2, ScanAnswer::Kind::answered, "2400"},
                                          {3, ScanAnswer::Kind::answered, "4800"}};
    EXPECT_EQ(AnswersOf(scanner.Result()), expected);
    EXPECT_EQ(std::set<int>(found.begin(), found.end()), (std::set<int>{2, 3}));
}

TEST_F(LineScan, TheWholeScanOnItsOwnTimerEndsOnALineWhereNothingAnswers)
{
    StartLine({{3, 9}});
    const ScanResult result = CLineScanner::Scan(line->SlavePath(), 3, 5, Recording());
    EXPECT_EQ(result.end, ScanResult::End::finished);
    EXPECT_EQ(result.TriedText(), "ids 3 to 5");
    EXPECT_TRUE(result.NothingAnswered());
    EXPECT_EQ(finishedCalls, 1);
}

TEST_F(LineScan, CancelStopsAskingAndClosesThePort)
{
    StartLine({{3, 1}});
    CLineScanner scanner(Recording(), CLineScanner::WaitMode::manual);
    ASSERT_TRUE(scanner.Start(line->SlavePath()));
    ASSERT_TRUE(Drive(scanner, [&] {
        if (progress.size() == 3) scanner.Cancel();
    }));

    const ScanResult& result = scanner.Result();
    EXPECT_EQ(result.end, ScanResult::End::cancelled);
    EXPECT_EQ(result.tried, 3);
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_FALSE(scanner.Cancel());
    EXPECT_EQ(CLine::Find(line->SlavePath()), nullptr);
    EXPECT_NE(result.Summary().find("(ids 1 to 3 tried); the scan was cancelled"),
              std::string::npos)
        << result.Summary();
}

TEST_F(LineScan, AScanRightAfterOneCancelledWhileAskingStillRuns)
{
    // Another session keeps the line open, so the request the cancel left unanswered holds the
    // line for a while, and no processor talks on its own (none was asked yet): the next scan
    // must ask again when that time is over, not hang.
    StartLine({{3, 5}, {0, 6}});
    CCommand other;
    ASSERT_EQ(other.OpenPort(line->SlavePath(), nullptr, 6), CCommand::OpenResult::ok);
    CLineScanner first(Recording(), CLineScanner::WaitMode::manual);
    ASSERT_TRUE(first.Start(line->SlavePath(), 1, 9));
    ASSERT_TRUE(Drive(first, [&] {
        if (first.WaitingFor() == 2) first.Cancel();
    }));
    EXPECT_EQ(first.Result().end, ScanResult::End::cancelled);

    CLineScanner second(Recording(), CLineScanner::WaitMode::manual);
    ASSERT_TRUE(second.Start(line->SlavePath(), 4, 6));
    ASSERT_TRUE(Drive(second));
    const std::vector<Answer> expected = {{5, ScanAnswer::Kind::answered, "4800"},
                                          {6, ScanAnswer::Kind::openInPanel, ""}};
    EXPECT_EQ(AnswersOf(second.Result()), expected);
}

TEST_F(LineScan, AnIdOpenInAPanelIsShownOpenAndThePanelKeepsWorking)
{
    StartLine({{3, 1}, {0, 2}, {3, 3}});
    CTarnQZLinkDoc doc;
    RecordingView view;
    CPanelLogic panel(kPanelFamilies[0], doc, view);
    view.portChoice = PortChoice{line->SlavePath(), 2};
    ASSERT_TRUE(panel.Connect());
    ASSERT_TRUE(RunUntil([&] { return panel.RecalledCount() > 0 && panel.IsSettled(); }));
    const size_t panelFrames = line->Processor(2)->FrameLog().size();

    CLineScanner scanner(Recording(), CLineScanner::WaitMode::manual);
    ASSERT_TRUE(scanner.Start(line->SlavePath(), 1, 4));
    ASSERT_TRUE(Drive(scanner));

    const std::vector<Answer> expected = {{1, ScanAnswer::Kind::answered, "4800"},
                                          {2, ScanAnswer::Kind::openInPanel, ""},
                                          {3, ScanAnswer::Kind::answered, "4800"}};
    EXPECT_EQ(AnswersOf(scanner.Result()), expected);
    EXPECT_EQ(scanner.Result().Summary(), "2 processors answered, 1 id is open in a panel, on " +
                                              line->SlavePath() + " (ids 1 to 4 tried)");
    // The panel's processor heard nothing of the scan's, and the panel still reads its meters.
    for (const auto& frame : line->Processor(2)->FrameLog())
        EXPECT_EQ(frame.bytes[2], 2);
    const size_t levelsBefore = view.levels.size();
    ASSERT_TRUE(RunUntil([&] { return view.levels.size() > levelsBefore + 2; }));
    EXPECT_TRUE(panel.IsConnected());
    EXPECT_GT(line->Processor(2)->FrameLog().size(), panelFrames);
    EXPECT_EQ(CLine::Find(line->SlavePath())->DeviceIds(), std::vector<int>{2});
}

TEST_F(LineScan, APortThatGoesAwayEndsTheScan)
{
    // The request for id 3 pulls the adapter out: its processor, the line's only one, goes.
    StartLine({{3, 3}});
    SimFaults unplug;
    unplug.unplugAfterFrames = 0;
    line->Processor(3)->SetFaults(unplug);
    CLineScanner scanner(Recording(), CLineScanner::WaitMode::manual);
    ASSERT_TRUE(scanner.Start(line->SlavePath(), 1, 9));
    ASSERT_TRUE(Drive(scanner));

    const ScanResult& result = scanner.Result();
    EXPECT_EQ(result.end, ScanResult::End::portLost);
    EXPECT_EQ(result.Summary(), "Nothing answered on " + line->SlavePath() +
                                    " (ids 1 to 2 tried); the port went away during the scan");
    EXPECT_EQ(finishedCalls, 1);
    EXPECT_EQ(CLine::Find(line->SlavePath()), nullptr);
}

TEST_F(LineScan, APortThatCannotBeOpenedIsSaidAtOnce)
{
    CLineScanner scanner(Recording(), CLineScanner::WaitMode::manual);
    EXPECT_FALSE(scanner.Start("/dev/vrk-no-such-port"));
    EXPECT_EQ(scanner.Result().end, ScanResult::End::cannotOpen);
    EXPECT_EQ(scanner.Result().Summary().rfind("Unable to open COM-port", 0), 0u)
        << scanner.Result().Summary();
    EXPECT_EQ(finishedCalls, 0);

    // A pseudo-terminal has no RS-485 mode: a scan that asks for it does not start.
    StartLine({{3, 1}});
    EXPECT_FALSE(scanner.Start(line->SlavePath(), 1, 2, true));
    EXPECT_EQ(scanner.Result().end, ScanResult::End::cannotOpen);
    EXPECT_NE(scanner.Result().Summary().find("RS-485"), std::string::npos)
        << scanner.Result().Summary();
    EXPECT_EQ(CLine::Find(line->SlavePath()), nullptr);
    EXPECT_TRUE(line->Processor(1)->FrameLog().empty());
    EXPECT_EQ(finishedCalls, 0);
}

} // namespace

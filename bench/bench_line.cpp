// Several simulated 4 in/8 out processors on one line (one pseudo-terminal, each processor
// answering its own device id), with the line's time on (10 bits a byte at 9600 baud both ways)
// and a panel's logic per processor at its own 200 ms pump, all sharing the one port:
//
// - Meters: the processors connected and idle for a while; each panel's meter refresh interval
//   (the time over the level answers it showed), the slowest panel's beside one processor
//   alone on the line. Counters: interval_ms, alone_ms, ratio_to_alone (at most 4).
// - BackupThree: the 30 programs of three processors read at once, fast mode; the time beside
//   the sum of their wire limits (the bytes of every request and answer of the three transfers
//   at 960 bytes a second, which one line must carry one after another). Counters:
//   wire_limit_s, ratio_to_wire (at most 1.10); beside them one processor's backup alone on the
//   line: alone_s, alone_ratio_to_wire, ratio_to_three_alone (the three at once over three
//   such backups one after another).
// - BackupBesideIdle: one processor's 30 programs read, fast mode, while two others on the line
//   are connected and idle (their meters polled), beside the same transfer with the others not
//   connected. Counters: alone_s, ratio_to_alone (at most 1.10), idle_requests_per_s and
//   idle_wire_share (the idle panels' level polls and the part of the line's time they take).
//
// Each takes about a minute or more: the wire itself is slow. --benchmark_filter picks one.
#include "BenchPanel.h"
#include "device/PanelLogic.h"
#include "model/TarnQZLinkDoc.h"
#include "sim/SimLine.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int kModel = 3; // 4 in/8 out
constexpr int kPrograms = 30;
constexpr int kPrefixBytes = 3; // FF A5 A5 in front of every frame the PC writes
constexpr int kLeadBytes = 1;   // FF in front of every frame the processor writes
constexpr int kMeterWindowMs = 12000;
constexpr int kLimitMs = 600000;

// A panel face that leaves the transfer box to the benchmark (so that several panels'
// transfers run at once) and notes when the meters were shown.
class LineView : public BenchView
{
public:
    void WaitWhileBusy() override {}
    void ShowLevels(const std::array<int, 12>&) override { ++levelsShown; }
    long levelsShown = 0;
};

struct Panel
{
    int id = 0;
    CTarnQZLinkDoc doc;
    LineView view;
    std::unique_ptr<CPanelLogic> logic;
};

// A line of processors with the given ids, and a panel for each of the first `connected`.
class LineRig
{
public:
    LineRig(const std::vector<int>& ids, size_t connected) : m_line(Devices(ids))
    {
        if (!m_line.Start()) return;
        const QString bank = m_dir.filePath("bank-%1.dat48");
        for (size_t k = 0; k < connected; ++k) {
            auto panel = std::make_unique<Panel>();
            panel->id = ids[k];
            panel->logic =
                std::make_unique<CPanelLogic>(kPanelFamilies[kModel], panel->doc, panel->view);
            panel->view.logic = panel->logic.get();
            panel->view.port = PortChoice{m_line.SlavePath(), ids[k]};
            panel->view.file = bank.arg(ids[k]).toStdString();
            m_panels.push_back(std::move(panel));
        }
        // The connections are not measured: they run fast and without the line's time.
        for (auto& panel : m_panels) {
            panel->logic->SetFastTransfer(true);
            if (!panel->logic->Connect()) return;
        }
        const auto all = [this](auto&& done) {
            return std::all_of(m_panels.begin(), m_panels.end(),
                               [&](const auto& panel) { return done(*panel->logic); });
        };
        if (!RunUntil([&] { return all([](CPanelLogic& l) { return l.RecalledCount() > 0; }); },
                      kLimitMs) ||
            !RunUntil([&] { return all([](CPanelLogic& l) { return l.IsSettled(); }); }, kLimitMs))
            return;
        for (const int id : ids)
            m_line.Processor(id)->SetLineTime(true);
        m_bReady = true;
    }

    bool Ready() const { return m_bReady; }
    std::vector<std::unique_ptr<Panel>>& Panels() { return m_panels; }
    CSimProcessor& Processor(int id) { return *m_line.Processor(id); }

private:
    static std::vector<CSimLine::Device> Devices(const std::vector<int>& ids)
    {
        std::vector<CSimLine::Device> devices;
        for (const int id : ids)
            devices.push_back({kModel, id});
        return devices;
    }

    QTemporaryDir m_dir;
    CSimLine m_line;
    std::vector<std::unique_ptr<Panel>> m_panels;
    bool m_bReady = false;
};

// The slowest panel's meter refresh interval over a window of idle time, in ms.
double SlowestMeterInterval(LineRig& rig)
{
    std::vector<long> before;
    for (auto& panel : rig.Panels())
        before.push_back(panel->view.levelsShown);
    QElapsedTimer elapsed;
    elapsed.start();
    RunUntil([] { return false; }, kMeterWindowMs);
    const double ms = double(elapsed.elapsed());
    double slowest = 0;
    for (size_t k = 0; k < rig.Panels().size(); ++k) {
        const long shown = rig.Panels()[k]->view.levelsShown - before[k];
        slowest = std::max(slowest, shown > 0 ? ms / double(shown) : ms);
    }
    return slowest;
}

void BM_Meters(benchmark::State& state)
{
    double alone = 0, together = 0;
    for (auto _ : state) {
        {
            LineRig rig({1}, 1);
            if (!rig.Ready()) return state.SkipWithError("no connection");
            alone = SlowestMeterInterval(rig);
        }
        LineRig rig({1, 2, 3, 4}, 4);
        if (!rig.Ready()) return state.SkipWithError("no connection");
        together = SlowestMeterInterval(rig);
        state.SetIterationTime(together / 1000);
    }
    state.counters["interval_ms"] = together;
    state.counters["alone_ms"] = alone;
    state.counters["ratio_to_alone"] = together / alone;
}

// The bytes of a transfer's requests and answers on the wire, from the processor's logs (the
// first `messages` frames each way since the marks).
double WireSeconds(CSimProcessor& sim, size_t framesFrom, size_t answersFrom, int messages)
{
    const auto frames = sim.FrameLog();
    const auto answers = sim.SentLog();
    if (frames.size() < framesFrom + size_t(messages) ||
        answers.size() < answersFrom + size_t(messages))
        return -1;
    long bytes = 0;
    for (size_t i = 0; i < size_t(messages); ++i)
        bytes += kPrefixBytes + long(frames[framesFrom + i].bytes.size()) + kLeadBytes +
                 long(answers[answersFrom + i].bytes.size());
    return double(bytes) / CSimProcessor::kLineBytesPerSecond;
}

// The backups of the first `transferring` panels, at once; seconds, or -1 when one failed.
// wire: the sum of their transfers' wire limits.
double BackupAtOnce(LineRig& rig, size_t transferring, double& wire)
{
    const PanelFamily& family = kPanelFamilies[kModel];
    const int messages = kPrograms * (family.inputs + family.outputs);
    std::vector<std::pair<size_t, size_t>> marks;
    auto& panels = rig.Panels();
    for (size_t k = 0; k < transferring; ++k) {
        CSimProcessor& sim = rig.Processor(panels[k]->id);
        marks.emplace_back(sim.FrameLog().size(), sim.SentLog().size());
        panels[k]->logic->SetFastTransfer(true);
    }
    QElapsedTimer elapsed;
    elapsed.start();
    for (size_t k = 0; k < transferring; ++k)
        panels[k]->logic->UploadAllPrograms();
    const bool done = RunUntil(
        [&] {
            return std::all_of(panels.begin(), panels.begin() + long(transferring),
                               [](const auto& panel) {
                                   return panel->logic->LastProgramReceived() == kPrograms ||
                                          !panel->logic->IsConnected();
                               });
        },
        kLimitMs);
    const double seconds = double(elapsed.nsecsElapsed()) / 1e9;
    wire = 0;
    for (size_t k = 0; k < transferring; ++k) {
        if (!done || !panels[k]->logic->IsConnected() || !panels[k]->view.messages.empty())
            return -1;
        const double one =
            WireSeconds(rig.Processor(panels[k]->id), marks[k].first, marks[k].second, messages);
        if (one < 0) return -1;
        wire += one;
    }
    return seconds;
}

void BM_BackupThree(benchmark::State& state)
{
    double seconds = 0, wire = 0, alone = 0, aloneWire = 0;
    for (auto _ : state) {
        {
            LineRig rig({1}, 1);
            if (!rig.Ready()) return state.SkipWithError("no connection");
            alone = BackupAtOnce(rig, 1, aloneWire);
        }
        LineRig rig({1, 2, 3}, 3);
        if (!rig.Ready()) return state.SkipWithError("no connection");
        seconds = BackupAtOnce(rig, 3, wire);
        if (seconds < 0 || alone < 0) return state.SkipWithError("a backup failed");
        state.SetIterationTime(seconds);
    }
    state.counters["wire_limit_s"] = wire;
    state.counters["ratio_to_wire"] = seconds / wire;
    // The same backup of one processor alone on the line: what the three would take one after
    // another, and how far a single transfer is from its own wire limit here.
    state.counters["alone_s"] = alone;
    state.counters["alone_ratio_to_wire"] = alone / aloneWire;
    state.counters["ratio_to_three_alone"] = seconds / (3 * alone);
}

void BM_BackupBesideIdle(benchmark::State& state)
{
    double alone = 0, beside = 0, wire = 0, idleRequests = 0, idleWire = 0;
    for (auto _ : state) {
        {
            LineRig rig({1, 2, 3}, 1);
            if (!rig.Ready()) return state.SkipWithError("no connection");
            alone = BackupAtOnce(rig, 1, wire);
        }
        LineRig rig({1, 2, 3}, 3);
        if (!rig.Ready()) return state.SkipWithError("no connection");
        std::vector<std::pair<size_t, size_t>> idleMarks;
        for (const int id : {2, 3})
            idleMarks.emplace_back(rig.Processor(id).FrameLog().size(),
                                   rig.Processor(id).SentLog().size());
        beside = BackupAtOnce(rig, 1, wire);
        if (alone < 0 || beside < 0) return state.SkipWithError("a backup failed");
        idleRequests = 0;
        idleWire = 0;
        for (size_t k = 0; k < 2; ++k) {
            CSimProcessor& idle = rig.Processor(k == 0 ? 2 : 3);
            const int requests = int(idle.FrameLog().size() - idleMarks[k].first);
            idleRequests += requests;
            idleWire += WireSeconds(idle, idleMarks[k].first, idleMarks[k].second, requests);
        }
        state.SetIterationTime(beside);
    }
    // What the two idle panels wrote while the transfer ran (their held level polls), and the
    // share of the line's time their requests and answers took.
    state.counters["idle_requests_per_s"] = idleRequests / beside;
    state.counters["idle_wire_share"] = idleWire / beside;
    state.counters["alone_s"] = alone;
    state.counters["wire_limit_s"] = wire;
    state.counters["ratio_to_alone"] = beside / alone;
}

BENCHMARK(BM_Meters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BackupThree)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_BackupBesideIdle)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithEventLoop(argc, argv);
}

// A 30-program restore and backup on the 4 in/8 out model against the simulated processor with
// its line time on (10 bits a byte at 9600 baud both ways), over a pseudo-terminal, with the
// panel's own 200 ms pump timer: the paced transfer (one message per pump turn) against the fast
// one (the next message on the last one's answer), each beside the wire's own limit, the bytes of
// every frame and answer of the transfer at 960 bytes per second.
//
// Counters: messages, wire_limit_s, ratio_to_wire (the transfer's time over the wire's limit),
// pump_ticks (turns of the pump during the transfer) and cpu_s (the process's processor time,
// which a loaded machine does not blur the way it blurs the wall time). The full run takes about
// four minutes (the paced transfers take 70 to 80 s each); --benchmark_filter=Fast runs only the
// fast ones.
#include "BenchPanel.h"
#include "device/PanelLogic.h"
#include "model/TarnQZLinkDoc.h"
#include "sim/SimProcessor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <functional>

namespace {

constexpr int kModel = 3;       // 4 in/8 out
constexpr int kPrefixBytes = 3; // FF A5 A5 in front of every frame the PC writes
constexpr int kLeadBytes = 1;   // FF in front of every frame the processor writes

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

enum class Direction { restore, backup };

void RunTransfer(benchmark::State& state, Direction direction, bool fast)
{
    CSimProcessor sim(kModel, 1);
    if (!sim.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    const PanelFamily& family = kPanelFamilies[kModel];
    QTemporaryDir dir;
    const std::string bank = dir.filePath("bank.dat").toStdString();
    WriteNamedBank(bank);

    CTarnQZLinkDoc doc;
    BenchView view;
    CPanelLogic logic(family, doc, view);
    view.logic = &logic;
    view.port = PortChoice{sim.SlavePath(), 1};
    view.file = bank;
    // The connection is not measured: it runs fast and without the line's time.
    logic.SetFastTransfer(true);
    if (!logic.Connect() || !RunUntil([&] { return logic.RecalledCount() > 0; }, 60000) ||
        !RunUntil([&] { return logic.IdentCount() > 0; }, 10000)) {
        state.SkipWithError("no connection");
        return;
    }
    RunUntil([&] { return logic.IsSettled(); }, 10000);
    sim.SetLineTime(true);
    logic.SetFastTransfer(fast);

    const int messages =
        30 * ((direction == Direction::restore ? 1 : 0) + family.inputs + family.outputs);
    double wireSeconds = 0, seconds = 0, ticks = 0, cpu = 0;
    for (auto _ : state) {
        const size_t framesFrom = sim.FrameLog().size();
        const size_t answersFrom = sim.SentLog().size();
        const long firstTick = logic.PumpTicks();
        const double cpuFrom = ProcessCpuSeconds();
        QElapsedTimer elapsed;
        elapsed.start();
        if (direction == Direction::restore) {
            logic.DownloadAllPrograms();
            RunUntil([&] { return logic.IsSettled() || !logic.IsConnected(); }, 600000);
        } else {
            logic.UploadAllPrograms();
            RunUntil([&] { return logic.LastProgramReceived() == 30 || !logic.IsConnected(); },
                     600000);
        }
        seconds = double(elapsed.nsecsElapsed()) / 1e9;
        cpu = ProcessCpuSeconds() - cpuFrom;
        ticks = double(logic.PumpTicks() - firstTick);
        state.SetIterationTime(seconds);
        if (!logic.IsConnected() || !view.messages.empty()) {
            state.SkipWithError("the transfer failed");
            return;
        }
        // The transfer's own frames and their answers; a level poll at either end is not one.
        const auto frames = sim.FrameLog();
        const auto answers = sim.SentLog();
        if (frames.size() < framesFrom + size_t(messages) ||
            answers.size() < answersFrom + size_t(messages)) {
            state.SkipWithError("fewer frames than messages");
            return;
        }
        long bytes = 0;
        for (int i = 0; i < messages; ++i)
            bytes += kPrefixBytes + long(frames[framesFrom + size_t(i)].bytes.size()) + kLeadBytes +
                     long(answers[answersFrom + size_t(i)].bytes.size());
        wireSeconds = double(bytes) / CSimProcessor::kLineBytesPerSecond;
    }
    state.counters["messages"] = messages;
    state.counters["wire_limit_s"] = wireSeconds;
    state.counters["ratio_to_wire"] = seconds / wireSeconds;
    state.counters["pump_ticks"] = ticks;
    state.counters["cpu_s"] = cpu;
}

void BM_RestorePaced(benchmark::State& state)
{
    RunTransfer(state, Direction::restore, false);
}
void BM_RestoreFast(benchmark::State& state)
{
    RunTransfer(state, Direction::restore, true);
}
void BM_BackupPaced(benchmark::State& state)
{
    RunTransfer(state, Direction::backup, false);
}
void BM_BackupFast(benchmark::State& state)
{
    RunTransfer(state, Direction::backup, true);
}

BENCHMARK(BM_RestorePaced)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_RestoreFast)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_BackupPaced)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_BackupFast)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithEventLoop(argc, argv);
}

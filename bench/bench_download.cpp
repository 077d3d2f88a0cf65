// A 30-program download on the 2 in/4 out model (210 messages at its 30 ms pump tick) against
// the simulated processor over a pseudo-terminal, without line-time emulation. What it shows:
// whether the pump loses ticks (the transfer should take messages + 1 ticks) and how long the
// GUI thread blocks in a single write or read.
#include "BenchPanel.h"
#include "device/PanelLogic.h"
#include "model/Audio_Data.h"
#include "model/TarnQZLinkDoc.h"
#include "sim/SimProcessor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

void BM_Download30Programs(benchmark::State& state)
{
    CSimProcessor sim(0, 1);
    if (!sim.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    QTemporaryDir dir;
    const std::string bank = dir.filePath("bank.dat24").toStdString();
    WriteNamedBank(bank);

    CTarnQZLinkDoc doc;
    BenchView view;
    CPanelLogic logic(kPanelFamilies[0], doc, view);
    view.logic = &logic;
    view.port = PortChoice{sim.SlavePath(), 1};
    view.file = bank;
    if (!logic.Connect() || !RunUntil([&] { return logic.RecalledCount() > 0; }, 20000)) {
        state.SkipWithError("no connection");
        return;
    }
    RunUntil([&] { return logic.IsSettled(); }, 5000);

    constexpr int kMessages = 30 * 7;
    const double tickMs = kPanelFamilies[0].tickMs;
    double ticks = 0, wallTicks = 0;
    for (auto _ : state) {
        const long firstTick = logic.PumpTicks();
        QElapsedTimer elapsed;
        elapsed.start();
        logic.DownloadAllPrograms();
        RunUntil([&] { return logic.IsSettled() || !logic.IsConnected(); }, 60000);
        const double seconds = double(elapsed.nsecsElapsed()) / 1e9;
        state.SetIterationTime(seconds);
        ticks = double(logic.PumpTicks() - firstTick);
        wallTicks = seconds * 1000.0 / tickMs;
        if (!logic.IsConnected()) {
            state.SkipWithError("disconnected during the transfer");
            return;
        }
    }
    state.counters["messages"] = kMessages;
    state.counters["pump_ticks"] = ticks;
    state.counters["ticks_per_message_plus_1"] = ticks / (kMessages + 1);
    state.counters["wall_ticks_per_message_plus_1"] = wallTicks / (kMessages + 1);
    state.counters["longest_write_ms"] = double(logic.Link().LongestWrite().count()) / 1000.0;
    state.counters["longest_read_ms"] = double(logic.Link().LongestRead().count()) / 1000.0;
}

BENCHMARK(BM_Download30Programs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithEventLoop(argc, argv);
}

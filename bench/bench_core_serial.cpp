// The serial port and the simulated processor: how long a level poll takes from the first
// prefix byte written to the whole answer read, over a real pseudo-terminal (no line speed:
// this is the software's share of a request, the 9600-baud line adds about 20 ms per poll).
#include "link/Frame.h"
#include "link/SerialEx.h"
#include "sim/SimProcessor.h"

#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

void BM_LevelPollRoundTrip(benchmark::State& state)
{
    CSimProcessor sim(3, 1);
    if (!sim.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    CSerialEx port;
    port.Open(sim.SlavePath());
    port.SetupReadTimeouts(CSerial::EReadTimeoutBlocking);
    const auto poll = BuildFrame({kTypeRead, 1, 0, kKindSystem, 3, 0}, std::vector<uint8_t>(8, 0));
    const uint8_t prefix[] = {0xFF, 0xA5, 0xA5};
    uint8_t answer[1 + kMaxFrameLength];
    auto ask = [&] {
        port.Write(prefix, sizeof prefix, nullptr, 150);
        port.Write(poll->Bytes(), size_t(poll->Length()), nullptr, 150);
        size_t n = 0;
        port.Read(answer, 1 + kFrameOverhead, &n, 1000); // a report is shorter than levels
        const size_t rest = size_t(answer[1 + 8]) + 1 + kFrameOverhead - n;
        port.Read(answer + n, std::min(rest, sizeof answer - n), nullptr, 1000);
    };
    // The processor reports itself in place of the third and fourth polls of a connection,
    // 150 ms apart from its other frames: those go before the measured ones.
    for (int i = 0; i < 4; ++i)
        ask();
    for (auto _ : state) {
        ask();
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_LevelPollRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_WriteFrame(benchmark::State& state)
{
    CSimProcessor sim(3, 1);
    if (!sim.Start()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    CSerialEx port;
    port.Open(sim.SlavePath());
    std::vector<uint8_t> payload(80, 0x11);
    const auto frame = BuildFrame({kTypeWrite, 2, 0, kKindOutput, 0, 0}, payload); // not its id
    for (auto _ : state) {
        port.Write(frame->Bytes(), size_t(frame->Length()), nullptr, 150);
        uint8_t sink[256];
        port.Read(sink, sizeof sink, nullptr, 0);
    }
}
BENCHMARK(BM_WriteFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();

// Start-up and memory of vrk against a bare Qt program, each run as a whole process on the
// offscreen platform, ten times: the bare program (bare/bare_window.cpp, an empty 1010 x 720
// main window) and vrk with its hidden --quit-after-first-paint both end after their first
// paint; vrk --time-panel-first-paint then also opens a 4 in/8 out panel and reports the time to
// its first paint.
//
// Each benchmark's time is the median wall time of its ten runs. Counters: cpu_ms, the median
// processor time of the process (user + system, from wait4: a loaded machine blurs the wall
// time, much less this), and rss_mb, the median peak resident memory. After the runs the ratios
// vrk / bare are printed. The panel's figures come from inside vrk (wall and its GUI thread's
// processor time from the open to the end of the first paint).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 10;

struct Run
{
    double wallMs = 0;
    double cpuMs = 0;
    double rssMb = 0;
    std::string out;
    bool ok = false;
};

struct Medians
{
    double wallMs = 0, cpuMs = 0, rssMb = 0;
};
Medians g_bare, g_vrk;

double Median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A scratch home for vrk: its settings, its working directory and the password file stay there.
const std::string& ScratchDir()
{
    static const std::string dir = [] {
        char name[] = "/tmp/vrk-bench-startup-XXXXXX";
        const char* made = mkdtemp(name);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

Run Spawn(const std::vector<std::string>& args)
{
    Run run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", ScratchDir().c_str(), 1);
        setenv("VRK_DIR", (ScratchDir() + "/work").c_str(), 1);
        if (chdir(ScratchDir().c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return run;
    }
    std::array<char, 512> buffer{};
    for (ssize_t n; (n = read(pipeFds[0], buffer.data(), buffer.size())) > 0;)
        run.out.append(buffer.data(), size_t(n));
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.wallMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    run.cpuMs = ms(usage.ru_utime) + ms(usage.ru_stime);
    run.rssMb = double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void Measure(benchmark::State& state, const std::vector<std::string>& args, Medians* into)
{
    for (auto _ : state) {
        std::vector<double> wall, cpu, rss;
        for (int i = 0; i < kRuns; ++i) {
            const Run run = Spawn(args);
            if (!run.ok) {
                state.SkipWithError(("did not end well: " + args[0]).c_str());
                return;
            }
            wall.push_back(run.wallMs);
            cpu.push_back(run.cpuMs);
            rss.push_back(run.rssMb);
        }
        *into = {Median(wall), Median(cpu), Median(rss)};
        state.SetIterationTime(into->wallMs / 1e3);
    }
    state.counters["cpu_ms"] = into->cpuMs;
    state.counters["rss_mb"] = into->rssMb;
}

#ifdef VRK_BIN
void BM_BareQtToFirstPaint(benchmark::State& state)
{
    Measure(state, {BARE_BIN}, &g_bare);
}

void BM_VrkToFirstPaint(benchmark::State& state)
{
    Measure(state, {VRK_BIN, "--vrk-dir", "--quit-after-first-paint"}, &g_vrk);
}

void BM_Panel48ToFirstPaint(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<double> wall, cpu;
        for (int i = 0; i < kRuns; ++i) {
            const Run run = Spawn({VRK_BIN, "--vrk-dir", "--time-panel-first-paint"});
            double wallMs = 0, cpuMs = 0;
            if (!run.ok || std::sscanf(run.out.c_str(), "panel_first_paint_ms %lf cpu_ms %lf",
                                       &wallMs, &cpuMs) != 2) {
                state.SkipWithError("vrk did not report the panel's first paint");
                return;
            }
            wall.push_back(wallMs);
            cpu.push_back(cpuMs);
        }
        state.SetIterationTime(Median(wall) / 1e3);
        state.counters["cpu_ms"] = Median(cpu);
    }
}

BENCHMARK(BM_BareQtToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_VrkToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Panel48ToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_bare.wallMs > 0 && g_vrk.wallMs > 0)
        std::printf("vrk / bare Qt program: wall %.2f, cpu %.2f, peak resident memory %.2f\n",
                    g_vrk.wallMs / g_bare.wallMs, g_vrk.cpuMs / g_bare.cpuMs,
                    g_vrk.rssMb / g_bare.rssMb);
    std::error_code ignored;
    std::filesystem::remove_all(ScratchDir(), ignored);
    return 0;
}

// Start-up and memory of vrk against a bare Qt program, each run as a whole process on the
// offscreen platform, ten times: the bare program (bare/bare_window.cpp, an empty 1010 x 720
// main window) and vrk with its hidden --quit-after-first-paint both end after their first
// paint; vrk --time-panel-first-paint then also opens a 4 in/8 out panel and reports the time to
// its first paint.
//
// Both programs get the same environment (platform plugin, font configuration, settings and
// working directory), and their runs take turns: bare, vrk, panel, bare, vrk, ... so that a
// change in the machine's load falls on all three alike. One untimed run of each goes first, to
// fill the file caches and leave vrk's settings as a returning user's.
//
// Each benchmark's time is the median wall time of its ten runs. Counters: cpu_ms, the median
// processor time of the process (user + system, from wait4: a loaded machine blurs the wall
// time, much less this), and rss_mb, the median peak resident memory. After the runs the ratios
// vrk / bare are printed with the load average. The panel's figures come from inside vrk (wall
// and its GUI thread's processor time from the open to the end of the first paint).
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
// The working directory holds the program's icon, as an installed program's does from its first
// run on (the icon is read at every start).
const std::string& ScratchDir()
{
    static const std::string dir = [] {
        char name[] = "/tmp/vrk-bench-startup-XXXXXX";
        const char* made = mkdtemp(name);
#ifdef VRK_ICON
        if (made) {
            std::error_code ignored;
            std::filesystem::create_directories(std::string(made) + "/work", ignored);
            std::filesystem::copy_file(VRK_ICON, std::string(made) + "/work/QzDrive.ico", ignored);
        }
#endif
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

Run Spawn(const std::vector<std::string>& args)
{
    Run run;
    // Made here, in the parent: every run shares the one scratch home, so that the runs after
    // the first find the settings a returning user has.
    const std::string& home = ScratchDir();
    const std::string work = home + "/work";
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_CONFIG_HOME", home.c_str(), 1);
        setenv("VRK_DIR", work.c_str(), 1);
        if (chdir(home.c_str()) != 0) _exit(126);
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

struct Samples
{
    std::vector<double> wall, cpu, rss;
    Medians MedianOf() const { return {Median(wall), Median(cpu), Median(rss)}; }
};

struct Measurements
{
    Samples bare, vrk, panel;
    std::string error; // empty when every run ended well
};

#ifdef VRK_BIN
// A run of the panel: its figures are the ones vrk printed.
bool PanelFigures(const Run& run, double* wallMs, double* cpuMs)
{
    return run.ok &&
           std::sscanf(run.out.c_str(), "panel_first_paint_ms %lf cpu_ms %lf", wallMs, cpuMs) == 2;
}

Measurements MeasureInTurn()
{
    const std::vector<std::string> bare = {BARE_BIN};
    const std::vector<std::string> vrk = {VRK_BIN, "--vrk-dir", "--quit-after-first-paint"};
    const std::vector<std::string> panel = {VRK_BIN, "--vrk-dir", "--time-panel-first-paint"};
    Measurements m;
    for (int i = -1; i < kRuns && m.error.empty(); ++i) {
        const Run b = Spawn(bare), v = Spawn(vrk), p = Spawn(panel);
        double panelWall = 0, panelCpu = 0;
        if (!b.ok) m.error = "the bare program did not end well";
        if (!v.ok) m.error = "vrk did not end well";
        if (!PanelFigures(p, &panelWall, &panelCpu))
            m.error = "vrk did not report the panel's first paint";
        if (i < 0) continue; // the untimed first turn
        for (auto [samples, run] : {std::pair{&m.bare, &b}, std::pair{&m.vrk, &v}}) {
            samples->wall.push_back(run->wallMs);
            samples->cpu.push_back(run->cpuMs);
            samples->rss.push_back(run->rssMb);
        }
        m.panel.wall.push_back(panelWall);
        m.panel.cpu.push_back(panelCpu);
    }
    return m;
}

const Measurements& Measured()
{
    static const Measurements m = MeasureInTurn();
    return m;
}

void Report(benchmark::State& state, const Samples Measurements::*which, Medians* into,
            bool withMemory)
{
    const Measurements& m = Measured();
    for (auto _ : state) {
        if (!m.error.empty()) {
            state.SkipWithError(m.error.c_str());
            return;
        }
        *into = (m.*which).MedianOf();
        state.SetIterationTime(into->wallMs / 1e3);
    }
    state.counters["cpu_ms"] = into->cpuMs;
    if (withMemory) state.counters["rss_mb"] = into->rssMb;
}

Medians g_panel;

void BM_BareQtToFirstPaint(benchmark::State& state)
{
    Report(state, &Measurements::bare, &g_bare, true);
}

void BM_VrkToFirstPaint(benchmark::State& state)
{
    Report(state, &Measurements::vrk, &g_vrk, true);
}

void BM_Panel48ToFirstPaint(benchmark::State& state)
{
    Report(state, &Measurements::panel, &g_panel, false);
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
    if (g_bare.wallMs > 0 && g_vrk.wallMs > 0) {
        std::printf("vrk / bare Qt program: wall %.2f, cpu %.2f, peak resident memory %.2f\n",
                    g_vrk.wallMs / g_bare.wallMs, g_vrk.cpuMs / g_bare.cpuMs,
                    g_vrk.rssMb / g_bare.rssMb);
        double load[3] = {};
        if (getloadavg(load, 3) == 3)
            std::printf("load average after the runs: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    }
    std::error_code ignored;
    std::filesystem::remove_all(ScratchDir(), ignored);
    return 0;
}

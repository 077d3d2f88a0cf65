// The remote page as headless Chromium gets it on loopback from `vrkctl serve` on the simulated
// 4 in/8 out processor, on a phone-sized window (390 x 844). Each iteration is a fresh navigation
// (about:blank between; the server answers with Cache-Control: no-store) and is timed from the
// navigation's start, by the browser's own clock:
//   time (manual)  until the page shows the processor's values (its "vrk-ready" mark, set once
//                  the device and every parameter have arrived and are drawn: the first
//                  meaningful paint);
//   fcp_ms         the first contentful paint;
//   transfer_kb    every byte the page took (the document with its headers, plus any further
//                  resource; the page has none), in KiB.
// Build it like the other benchmarks (Release) and run it directly; it needs chromium and
// chromium-driver (scripts/deps) and ends with a message when they are absent.
#include "sim/SimProcessor.h"
#include "support/qt/HeadlessBrowser.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The processor, the server and the browser, started once for every iteration.
struct Stage
{
    CSimProcessor sim{3, 1};
    QTemporaryDir dir;
    QProcess server;
    CHeadlessBrowser browser;
    QString url;
    QString error;

    bool Start()
    {
        if (!CHeadlessBrowser::Missing().isEmpty()) {
            error = "not installed: " + CHeadlessBrowser::Missing() + " (scripts/deps)";
            return false;
        }
        std::string simError;
        if (!sim.Start(&simError)) {
            error = QString::fromStdString(simError);
            return false;
        }
        const QString tokenFile = dir.filePath("token");
        server.setWorkingDirectory(dir.path());
        server.start(VRKCTL_BIN,
                     {"serve", "--port", QString::fromStdString(sim.SlavePath()), "--model", "4800",
                      "--listen", "127.0.0.1:0", "--token-file", tokenFile});
        const QDeadlineTimer limit(60000);
        while (!server.canReadLine() && !limit.hasExpired())
            if (!server.waitForReadyRead(1000) && server.state() == QProcess::NotRunning) break;
        const auto match = QRegularExpression("^serving (http://\\S+/)")
                               .match(QString::fromUtf8(server.readLine()).trimmed());
        QFile token(tokenFile);
        if (!match.hasMatch() || !token.open(QIODevice::ReadOnly)) {
            error = "vrkctl serve did not start: " + server.readAllStandardError();
            return false;
        }
        url = match.captured(1) + "#token=" + QString::fromUtf8(token.readAll()).trimmed();
        // One untimed load first: the server reads the processor once at its connect.
        if (!browser.Start(QSize(390, 844)) || !browser.Open(url) ||
            !browser.WaitFor(
                "return document.querySelector('#state').textContent === 'connected';")) {
            error = browser.LastError();
            return false;
        }
        return true;
    }
    ~Stage()
    {
        server.terminate();
        if (!server.waitForFinished(30000)) server.kill();
    }
};

// Owned by main, inside the application's lifetime; started by the first run.
Stage* g_stage = nullptr;

void PageFirstMeaningfulPaint(benchmark::State& state)
{
    Stage* stage = g_stage;
    if (stage->url.isEmpty() && !stage->Start()) {
        state.SkipWithError(stage->error.toStdString().c_str());
        return;
    }
    CHeadlessBrowser& browser = stage->browser;
    double fcpMs = 0, transferKb = 0;
    for (auto _ : state) {
        browser.Open("about:blank");
        browser.Open(stage->url);
        if (!browser.WaitFor("return document.body.dataset.ready === '1' && "
                             "document.querySelector('#state').textContent === 'connected';")) {
            state.SkipWithError(browser.LastError().toStdString().c_str());
            return;
        }
        const QJsonArray figures =
            browser
                .Run("const nav = performance.getEntriesByType('navigation')[0];"
                     "const fcp = performance.getEntriesByName('first-contentful-paint')[0];"
                     "const ready = performance.getEntriesByName('vrk-ready')[0];"
                     "const more = performance.getEntriesByType('resource')"
                     "  .filter(r => !r.name.includes('/api/'))"
                     "  .reduce((sum, r) => sum + r.transferSize, 0);"
                     "return [ready.startTime, fcp ? fcp.startTime : 0, nav.transferSize + more];")
                .toArray();
        state.SetIterationTime(figures.at(0).toDouble() / 1000.0);
        fcpMs += figures.at(1).toDouble();
        transferKb += figures.at(2).toDouble() / 1024.0;
    }
    state.counters["fcp_ms"] = benchmark::Counter(fcpMs / double(state.iterations()));
    state.counters["transfer_kb"] = benchmark::Counter(transferKb / double(state.iterations()));
}
BENCHMARK(PageFirstMeaningfulPaint)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Stage stage;
    g_stage = &stage;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

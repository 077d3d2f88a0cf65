// The remote server's costs. EditToPendingChange: a page's PATCH over loopback until the edit's
// change mark is raised in the working set, where the link's search for pending changes finds
// it (must stay under 20 ms). TenPagesStreamingLevels: vrkctl serve on the simulated processor
// with ten pages on the live socket; the server process's CPU time per second of wall time and
// its resident memory per page (under 5 % of a core, under 1 MB a page).
#include "device/PanelLogic.h"
#include "model/Audio_Data.h"
#include "model/TarnQZLinkDoc.h"
#include "remote/RemoteHost.h"
#include "remote/RemoteServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <benchmark/benchmark.h>

#include <memory>
#include <unistd.h>

namespace {

// A panel without a processor: edits are taken into its working set and marked.
class OfflineView : public IPanelView
{
public:
    // Each override returns an empty choice or does nothing, so the panel logic never waits on a
    // person or a port.
    std::optional<PortChoice> ChoosePortAndId(const std::string&) override { return {}; }
    void WaitWhileBusy() override {}
    void ShowMessage(const std::string&, MessageIcon) override {}
    std::optional<std::string> ChooseFile(const FileRequest&) override { return {}; }
};

// Holds a reference to the panel logic it was given, so that logic must outlive this host and any
// server built on it.
class OfflineHost : public IRemoteHost
{
public:
    explicit OfflineHost(CPanelLogic& logic) : m_logic(logic) {}
    CPanelLogic& Logic() override { return m_logic; }

private:
    CPanelLogic& m_logic;
};

// Drops every change mark so the next edit starts from a settled working set; the bounds assume
// eight outputs and four inputs, and for k from 4 to 7 the input slot is null and skipped.
void ClearMarks(CAudio_Data& data)
{
    for (int k = 0; k < 8; ++k) {
        CAudio_Channel* records[] = {&data.Output(k), k < 4 ? &data.Input(k) : nullptr};
        for (CAudio_Channel* record : records) {
            if (!record) continue;
            record->SetParamsChanged(0);
            record->SetNameChanged(0);
            for (int s = 0; s < record->BandCount(); ++s)
                record->Band(s).SetChanged(0);
        }
    }
}

void EditToPendingChange(benchmark::State& state)
{
    QTemporaryDir dir;
    CTarnQZLinkDoc doc;
    OfflineView view;
    // No processor is attached; the edit only lands in the working set and raises its mark.
    CPanelLogic logic(kPanelFamilies[3], doc, view, CPanelLogic::PumpMode::manual);
    OfflineHost host(logic);
    CRemoteServer server(host);
    CRemoteServer::Options options;
    options.tokenFile = dir.filePath("token");
    QString problem;
    // A failed start skips the benchmark with the server's own reason.
    if (!server.Start(options, &problem)) {
        state.SkipWithError(problem.toStdString().c_str());
        return;
    }
    QNetworkAccessManager network;
    QNetworkRequest request(
        QUrl(QString("http://127.0.0.1:%1/api/v1/parameters").arg(server.Port())));
    request.setRawHeader("Authorization", "Bearer " + server.Token());
    int k = 0;
    for (auto _ : state) {
        // Clearing the marks and building the body stay out of the timing, so each sample covers
        // only the PATCH's trip into the working set.
        state.PauseTiming();
        ClearMarks(logic.Data());
        // The value cycles from -1.0 to -20.0 and back (k 0 gives -1.0, k 19 gives -20.0, k 20
        // gives -1.0 again), so two edits in a row never carry the same value.
        const QByteArray body = QString(R"({"CH1.gain": "-%1.0"})").arg(1 + k++ % 20).toUtf8();
        state.ResumeTiming();
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, "PATCH", body));
        // The reply only finishes while the event loop turns, so this waits on events rather than
        // blocking.
        while (!reply->isFinished())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // A logic still settled after the reply means the PATCH changed nothing it tracks.
        if (logic.IsSettled()) state.SkipWithError("the edit raised no change mark");
    }
}
BENCHMARK(EditToPendingChange)->Unit(benchmark::kMillisecond)->UseRealTime();

// CPU time (user + system) of a process in seconds, and its resident memory in bytes.
std::pair<double, long> ProcessUse(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    QFile statm(QString("/proc/%1/statm").arg(pid));
    // If either file cannot be opened, for example because the process has gone, both figures are
    // zero.
    if (!stat.open(QIODevice::ReadOnly) || !statm.open(QIODevice::ReadOnly)) return {0, 0};
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(sysconf(_SC_CLK_TCK));
    // Ticks over the clock rate give seconds; for example, 250 + 50 ticks at 100 a second is 3.0
    // s.
    const double cpu = (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
    // The second field of statm is the resident page count.
    const long pages = statm.readAll().split(' ').value(1).toLong();
    return {cpu, pages * sysconf(_SC_PAGESIZE)};
}

void TenPagesStreamingLevels(benchmark::State& state)
{
    constexpr int kPages = 10;
    QTemporaryDir dir;
    QProcess sim;
    sim.start(VRK_SIM_BIN, {});
    if (!sim.waitForReadyRead(10000)) {
        state.SkipWithError("vrk-sim did not start");
        return;
    }
    // The simulator's first line of output is its pseudo-terminal's path.
    const QString pty = QString::fromUtf8(sim.readLine().trimmed());
    QProcess serve;
    serve.setWorkingDirectory(dir.path());
    serve.start(VRKCTL_BIN, {"serve", "--port", pty, "--listen", "127.0.0.1:0"});
    QByteArray err;
    // Standard error is gathered across polls, since the marker may arrive split over several
    // reads.
    const bool connected = QTest::qWaitFor(
        [&] {
            err += serve.readAllStandardError();
            return err.contains("connected to");
        },
        60000);
    const QString first = QString::fromUtf8(serve.readLine().trimmed());
    if (!connected || !first.startsWith("serving ")) {
        // Static, so the message's text outlives this function.
        static std::string why;
        why = "vrkctl serve did not connect: " + err.toStdString();
        state.SkipWithError(why.c_str());
        return;
    }
    const QString port = first.section(':', 2).section('/', 0, 0);
    // No --token-file is passed, so the token is read from this name in the server's working
    // directory.
    QFile tokenFile(dir.filePath(".vrk-remote-token"));
    tokenFile.open(QIODevice::ReadOnly);
    const QString token = QString::fromUtf8(tokenFile.readAll().trimmed());

    // A baseline taken before any page connects, so the memory figure counts what the pages add.
    const auto before = ProcessUse(serve.processId());
    std::vector<std::unique_ptr<QWebSocket>> pages;
    long levels = 0;
    for (int i = 0; i < kPages; ++i) {
        auto page = std::make_unique<QWebSocket>();
        QObject::connect(
            page.get(), &QWebSocket::textMessageReceived, page.get(),
            [&](const QString& text) { levels += text.startsWith(R"({"type":"levels")"); });
        QWebSocket* raw = page.get();
        QObject::connect(raw, &QWebSocket::connected, raw, [raw, token] {
            raw->sendTextMessage(QString(R"({"token":"%1"})").arg(token));
        });
        raw->open(QUrl("ws://127.0.0.1:" + port + "/api/v1/live"));
        pages.push_back(std::move(page));
    }
    QTest::qWait(1000); // every page welcomed and streaming
    double cpu = 0, wall = 0;
    long memoryPerPage = 0;
    // Level messages from the one-second warm-up are left out of the rate.
    const long levelsBefore = levels;
    for (auto _ : state) {
        const auto start = ProcessUse(serve.processId());
        QElapsedTimer timer;
        timer.start();
        QTest::qWait(2000);
        wall += double(timer.nsecsElapsed()) / 1e9;
        const auto end = ProcessUse(serve.processId());
        cpu += end.first - start.first;
        // Only the last iteration's growth counts: (end - baseline) / 10.
        memoryPerPage = (end.second - before.second) / kPages;
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    // For example, 0.3 s of processor time over 6 s of wall time reads as 5 %.
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
    state.counters["rss_bytes_per_page"] = double(memoryPerPage);
    state.counters["levels_per_page_per_s"] = double(levels - levelsBefore) / kPages / wall;
    pages.clear();
    serve.terminate();
    serve.waitForFinished();
    sim.terminate();
    sim.waitForFinished();
}
BENCHMARK(TenPagesStreamingLevels)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

} // namespace

// QObjects, the network classes and QTest's waits need this application object's event loop.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

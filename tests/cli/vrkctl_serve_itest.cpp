/*
 * Starts the built vrkctl binary as "serve" against a simulated processor of model 3 at id 1, and
 * talks to it over HTTP. The fixture reads standard output as it arrives and takes the base URL
 * from the first line after "serving ". It reads the bearer token from .vrk-remote-token in the
 * working directory and sends authorised requests, recording each response status in lastStatus.
 * Held reads the simulator's program 0 through Vrkctl::Snapshot, so an edit made through the API
 * can be checked on the processor side. Processes still running are killed in TearDown.
 */
#include "cli/ParameterTexts.h"
#include "device/PanelFamily.h"
#include "sim/SimNetworkServer.h"
#include "sim/SimProcessor.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>

// vrkctl serve as a program against the simulated processor: its first line, its token file,
// an edit through its API reaching the processor, a processor that goes away, and SIGTERM.
namespace {

const QString kVrkctl = QStringLiteral(VRK_BINARY_DIR "/src/vrkctl");
// The upper bound for every wait in this file, including waits for a process to finish.
constexpr int kWaitMs = 60000;
// The same model serves as the simulator's model and as the panel family for Snapshot.
constexpr int kModel = 3;

class Serve : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(sim.Start(&error)) << error;
        // The token file is written to vrkctl's working directory, which is where the tests look
        // for it.
        process.setWorkingDirectory(dir.path());
    }
    void StartServe(const std::string& port)
    {
        process.start(kVrkctl,
                      {"serve", "--port", QString::fromStdString(port), "--listen", "127.0.0.1:0"});
        ASSERT_TRUE(process.waitForStarted());
        ASSERT_TRUE(Wait([&] { return !OutLines().isEmpty(); }));
        // The URL ends with '/', so Request drops the path's leading slash; for example,
        // "/api/v1/device" becomes url + "api/v1/device".
        url = OutLines().first().mid(int(qstrlen("serving ")));
        QFile file(QDir(dir.path()).filePath(".vrk-remote-token"));
        ASSERT_TRUE(Wait([&] { return file.exists(); }));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        token = file.readAll().trimmed();
    }
    bool WaitForState(const QString& state)
    {
        return Wait([&] { return Request("GET", "/api/v1/device").value("state") == state; });
    }
    void TearDown() override
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // qWaitFor keeps processing events while it polls, which the process output and network
    // replies need in order to advance.
    bool Wait(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }

    // The lines vrkctl wrote on standard output so far.
    QStringList OutLines()
    {
        // Reading the output consumes it, so the bytes accumulate in out and every call splits
        // everything received so far.
        out += process.readAllStandardOutput();
        return QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    }

    QJsonObject Request(const QByteArray& method, const QString& path, const QByteArray& body = {})
    {
        QNetworkRequest request(QUrl(url + path.mid(1)));
        request.setRawHeader("Authorization", "Bearer " + token);
        // The reply is deleted when the function returns. A reply that never finished fails the
        // expectation, and the function still returns whatever was read.
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, body));
        EXPECT_TRUE(Wait([&] { return reply->isFinished(); }));
        lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    std::string Held(const std::string& name)
    {
        // Returns "(none)" when Snapshot has no entry with that key.
        for (const auto& [key, text] : Vrkctl::Snapshot(sim.Program(0), kPanelFamilies[kModel]))
            if (key == name) return text;
        return "(none)";
    }

    QTemporaryDir dir;
    CSimProcessor sim{kModel, 1};
    QProcess process;
    QByteArray out;
    QString url;
    QByteArray token;
    QNetworkAccessManager network;
    int lastStatus = 0;
};

TEST_F(Serve, ServesTheProcessorUntilTerminatedAndSaysWhenItGoesAway)
{
    process.start(kVrkctl, {"serve", "--port", QString::fromStdString(sim.SlavePath()), "--listen",
                            "127.0.0.1:0"});
    ASSERT_TRUE(Wait([&] { return !OutLines().isEmpty(); }));
    const QString first = OutLines().first();
    ASSERT_TRUE(first.startsWith("serving http://127.0.0.1:")) << first.toStdString();
    url = first.mid(int(qstrlen("serving ")));
    ASSERT_TRUE(url.endsWith('/')) << url.toStdString();

    // The token is kept in the working directory, for its owner alone.
    const QString tokenFile = QDir(dir.path()).filePath(".vrk-remote-token");
    ASSERT_TRUE(Wait([&] { return QFileInfo::exists(tokenFile); }));
    struct stat info
    {};
    ASSERT_EQ(::stat(tokenFile.toLocal8Bit().constData(), &info), 0);
    // Only the owner may read and write the token file; no execute bit and no group or other bits
    // are allowed.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    QFile file(tokenFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    token = file.readAll().trimmed();
    EXPECT_GE(token.size(), 43);
    ASSERT_TRUE(Wait([&] { return OutLines().size() >= 2; }));
    // The second line repeats the URL with the token as a fragment.
    EXPECT_EQ(OutLines()[1], "open " + url + "#token=" + QString::fromUtf8(token));

    // Connected once the connect has read the processor (changes wait until then: 409).
    ASSERT_TRUE(
        Wait([&] { return Request("GET", "/api/v1/device").value("state") == "connected"; }));
    // An accepted edit returns 200 and must then show up in the simulator's program 0.
    Request("PATCH", "/api/v1/parameters", R"({"CH2.gain":"-9.5"})");
    EXPECT_EQ(lastStatus, 200);
    EXPECT_TRUE(Wait([&] { return Held("CH2.gain") == "-9.5"; }));

    // Gone: the page hears it, and changes wait for the processor.
    sim.Unplug();
    EXPECT_TRUE(Wait([&] { return Request("GET", "/api/v1/device").value("connected") == false; }));
    const QJsonObject device = Request("GET", "/api/v1/device");
    EXPECT_EQ(device.value("state"), "reconnecting");
    Request("PATCH", "/api/v1/parameters", R"({"CH2.gain":"0"})");
    EXPECT_EQ(lastStatus, 503);

    // SIGTERM must end the server with a normal exit and status 0.
    process.terminate();
    ASSERT_TRUE(Wait([&] { return process.state() == QProcess::NotRunning; }));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

TEST_F(Serve, ConnectsAgainWhenTheDeviceServerDropsTheLine)
{
    // vrkctl reaches the simulator through a raw network server instead of directly through its
    // line.
    CSimNetworkServer deviceServer(sim.SlavePath(), CSimNetworkServer::Mode::raw);
    std::string error;
    ASSERT_TRUE(deviceServer.Start("127.0.0.1", 0, &error)) << error;
    StartServe(deviceServer.PortName());
    ASSERT_TRUE(WaitForState("connected"));

    // Dropping the client must lead to "reconnecting", then "connected" again. Two clients in
    // total means exactly one reconnect, and an edit must work afterwards.
    deviceServer.DropClient();
    EXPECT_TRUE(WaitForState("reconnecting"));
    ASSERT_TRUE(WaitForState("connected"));
    EXPECT_EQ(deviceServer.ClientCount(), 2);
    Request("PATCH", "/api/v1/parameters", R"({"CH4.mute":"yes"})");
    EXPECT_EQ(lastStatus, 200);
    EXPECT_TRUE(Wait([&] { return Held("CH4.mute") == "yes"; }));
    EXPECT_TRUE(process.readAllStandardError().contains("went away"));
}

TEST_F(Serve, RefusesWhatItCannotServe)
{
    // Bad or missing arguments exit with 2, and an unwritable token file exits with 3. No case may
    // write anything to standard output.
    const struct
    {
        QStringList args;
        int status;
    } cases[] = {
        {{"serve"}, 2},
        {{"serve", "--port", "/dev/null", "--listen", "nowhere"}, 2},
        {{"serve", "--port", "/dev/null", "--listen", "127.0.0.1:70000"}, 2},
        {{"serve", "--port", "/dev/null", "--tls-cert", "c.pem"}, 2},
        {{"serve", "--port", "/dev/null", "--id", "251"}, 2},
        {{"serve", "--port", "/dev/null", "--token-file", "/proc/version/token"}, 3},
    };
    for (const auto& c : cases) {
        QProcess refused;
        refused.setWorkingDirectory(dir.path());
        refused.start(kVrkctl, c.args);
        ASSERT_TRUE(refused.waitForFinished(kWaitMs)) << c.args.join(' ').toStdString();
        EXPECT_EQ(refused.exitCode(), c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(refused.readAllStandardOutput().isEmpty()) << c.args.join(' ').toStdString();
    }
}

} // namespace

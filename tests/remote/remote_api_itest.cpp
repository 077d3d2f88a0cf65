/*
 * Runs the remote API and its live WebSocket over real sockets, in front of a panel's logic that
 * is connected to the simulated processor. Each test builds a fixture that starts the simulator,
 * connects the panel, waits for the first recall to settle and then starts the server with a token
 * file in a temporary directory. HTTP requests go through a Qt network manager with the server's
 * bearer token unless a test passes its own header. WebSocket clients record every message and how
 * they were closed. Results are checked on three sides: the HTTP reply, the panel's own data, and
 * the simulated processor's program.
 */
#include "cli/ParameterTexts.h"
#include "device/PanelLogic.h"
#include "device/ParameterNames.h"
#include "device/ProgramLock.h"
#include "model/Audio_Data.h"
#include "model/TarnQZLinkDoc.h"
#include "remote/RemoteHost.h"
#include "remote/RemoteServer.h"
#include "sim/SimProcessor.h"
#include "support/qt/RecordingView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <gtest/gtest.h>

#include <map>
#include <memory>

// The remote's API and live WebSocket over a real socket, in front of a panel's logic connected
// to the simulated processor over a pseudo-terminal.
namespace {

constexpr int kModel = 3; // 4 in/8 out
constexpr int kWaitMs = 30000;

// Hands the server the panel's logic and counts how often it reports a remote edit. The tests
// expect one count per accepted PATCH, however many pairs it holds, and none for a refused one.
class Host : public IRemoteHost
{
public:
    explicit Host(CPanelLogic& logic) : m_logic(logic) {}
    CPanelLogic& Logic() override { return m_logic; }
    void RemoteEdited() override { ++edits; }
    int edits = 0;

private:
    CPanelLogic& m_logic;
};

struct HttpReply
{
    int status = 0;
    QByteArray body;
    QJsonObject Json() const { return QJsonDocument::fromJson(body).object(); }
};

// A client of the live WebSocket that keeps every message and how the socket was closed.
struct LiveClient
{
    // A non-empty origin is handed to the socket and sent with the upgrade, so the tests can play
    // a browser page from any site. When it is empty, the socket acts as a non-browser client.
    explicit LiveClient(const QString& origin = {}) : socket(origin)
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket,
                         [this](const QString& text) {
                             messages.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
                         });
        // The close code is read when the disconnect arrives, so refused cases can compare it
        // after the socket is gone.
        QObject::connect(&socket, &QWebSocket::disconnected, &socket, [this] {
            closed = true;
            closeCode = socket.closeCode();
        });
    }
    // The first message of a type after `from` whose check holds.
    const QJsonObject* Find(const QString& type,
                            const std::function<bool(const QJsonObject&)>& check = {},
                            size_t from = 0) const
    {
        // Passing `from` as the message count taken before an action skips the snapshot a page
        // gets on connecting. Without it, an older message could satisfy the check.
        for (size_t i = from; i < messages.size(); ++i)
            if (messages[i].value("type").toString() == type && (!check || check(messages[i])))
                return &messages[i];
        return nullptr;
    }

    QWebSocket socket;
    std::vector<QJsonObject> messages;
    bool closed = false;
    int closeCode = 0;
};

class RemoteOnSim : public ::testing::Test
{
protected:
    // Members are built in declaration order, so the panel sees the document and view before the
    // host wraps it and the server wraps the host.
    RemoteOnSim() : sim(kModel, 1), panel(Family(), doc, view), host(panel), server(host) {}

    static const PanelFamily& Family() { return kPanelFamilies[kModel]; }

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(sim.Start(&error)) << error;
        // The panel is pointed at the simulator's pseudo-terminal, and its second field is given
        // as 1.
        view.portChoice = PortChoice{sim.SlavePath(), 1};
        // The transfer box: the event loop runs (the pump on its timer) until the busy flag drops.
        view.whileBusy = [this] {
            // std::exchange clears the hook before calling it, so a test's action runs during the
            // first transfer only and never again during later transfers, including ones it starts
            // itself.
            if (duringTransfer) std::exchange(duringTransfer, nullptr)();
            Wait([this] { return !panel.IsBusy(); });
        };
        panel.SetFastTransfer(true);
        ASSERT_TRUE(panel.Connect());
        // The server only starts once a recall has arrived and no change is pending, so every test
        // starts from the processor's recalled state.
        ASSERT_TRUE(Wait([this] { return panel.RecalledCount() > 0 && panel.IsSettled(); }));
        CRemoteServer::Options options;
        options.tokenFile = dir.filePath("token");
        // Bad tokens are answered later, but not seconds later here.
        options.limits.longestTokenDelayMs = 50;
        QString problem;
        ASSERT_TRUE(server.Start(options, &problem)) << problem.toStdString();
    }
    // The lock is process-wide state, so it is cleared after every test to keep a locked test from
    // refusing the next test's edits.
    void TearDown() override { ProgramLock::SetLocked(false); }

    static bool Wait(const std::function<bool()>& done) { return QTest::qWaitFor(done, kWaitMs); }

    QUrl Url(const QString& path) const
    {
        return QUrl(QString("http://127.0.0.1:%1%2").arg(server.Port()).arg(path));
    }

    HttpReply Request(const QByteArray& method, const QString& path, const QByteArray& body = {},
                      std::optional<QByteArray> authorization = std::nullopt)
    {
        QNetworkRequest request(Url(path));
        // With no header given, the server's own bearer token is sent. Any explicit value, even an
        // empty one, replaces that default.
        request.setRawHeader("Authorization", authorization.value_or("Bearer " + server.Token()));
        // The JSON content type is only set when there is a body, so GET and body-less POST
        // requests carry none.
        if (!body.isEmpty())
            request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, method, body));
        EXPECT_TRUE(Wait([&] { return reply->isFinished(); })) << path.toStdString();
        return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                reply->readAll()};
    }

    // The processor's working state as show prints it.
    std::string Held(const std::string& name)
    {
        // Reads program 0 of the simulator, the processor's working state, rather than the panel's
        // copy.
        for (const auto& [key, text] : Vrkctl::Snapshot(sim.Program(0), Family()))
            if (key == name) return text;
        // A name missing from the snapshot yields text no test expects, so a bad name fails
        // instead of matching.
        return "(none)";
    }

    std::string Shown(const std::string& name)
    {
        std::string text;
        CParameterNames::Show(panel.Data(), Family(), name, text);
        return text;
    }

    // A page's socket, opened and given the token as its first message.
    void OpenPage(LiveClient& client, bool giveToken = true)
    {
        client.socket.open(QUrl(QString("ws://127.0.0.1:%1/api/v1/live").arg(server.Port())));
        // Waiting for either connected or closed keeps a refused socket from stalling the test for
        // the whole timeout.
        ASSERT_TRUE(Wait([&] {
            return client.socket.state() == QAbstractSocket::ConnectedState || client.closed;
        }));
        if (!giveToken) return;
        client.socket.sendTextMessage(
            QString(R"({"token":"%1"})").arg(QString::fromUtf8(server.Token())));
        // Done once the first "parameters" message arrives, which is the snapshot an accepted page
        // is sent.
        ASSERT_TRUE(Wait([&] { return client.Find("parameters") != nullptr; }));
    }

    QTemporaryDir dir;
    CSimProcessor sim;
    CTarnQZLinkDoc doc;
    RecordingView view;
    CPanelLogic panel;
    Host host;
    CRemoteServer server;
    QNetworkAccessManager network;
    std::function<void()> duringTransfer;
};

TEST_F(RemoteOnSim, AnEditByTheApiReachesTheProcessorAndEveryPage)
{
    LiveClient page;
    OpenPage(page);
    const size_t before = page.messages.size();

    // CHA.delay is sent as a JSON number while the others are strings. The reply shows both kinds
    // are taken.
    const HttpReply reply =
        Request("PATCH", "/api/v1/parameters",
                R"({"CH1.gain": "-6", "CH1.eq2.bypass": "no", "CH1.eq2.gain": "4.5",
                    "CHA.delay": 3.4})");
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    // The values as the editors' steps hold them.
    EXPECT_EQ(reply.Json(),
              QJsonObject({{"CH1.gain", "-6.0"},
                           {"CH1.eq2.bypass", "no"},
                           {"CH1.eq2.gain", "4.5"},
                           {"CHA.delay", QString::fromStdString(Shown("CHA.delay"))}}));
    // The delay is expected to be shown with a "3.4" prefix, possibly with more digits after
    // snapping to the editor's step. So the reply is compared with the panel's own text, not with
    // the literal.
    EXPECT_EQ(Shown("CHA.delay").rfind("3.4", 0), 0u) << Shown("CHA.delay");
    // Four pairs in one PATCH make a single edit for the host.
    EXPECT_EQ(host.edits, 1);

    // The processor only gets the values after the panel settles, so this waits on both conditions
    // before reading the simulator.
    ASSERT_TRUE(Wait([&] { return panel.IsSettled() && Held("CH1.gain") == "-6.0"; }));
    EXPECT_EQ(Held("CH1.eq2.bypass"), "no");
    EXPECT_EQ(Held("CH1.eq2.gain"), "4.5");
    EXPECT_EQ(Held("CHA.delay"), Shown("CHA.delay"));

    ASSERT_TRUE(Wait([&] {
        return page.Find(
                   "parameters",
                   [](const QJsonObject& m) {
                       // A page's own API edit comes back to pages marked with "page" as its
                       // source.
                       return m.value("source") == "page" &&
                              m.value("values").toObject().value("CH1.gain") == "-6.0";
                   },
                   before) != nullptr;
    }));
    EXPECT_EQ(Request("GET", "/api/v1/parameters").Json().value("CH1.gain"), "-6.0");
}

TEST_F(RemoteOnSim, OneRefusedPairRefusesTheWholeRequestAndChangesNothing)
{
    const QByteArray before = Request("GET", "/api/v1/parameters").body;
    const struct
    {
        const char* body;
        const char* error; // the start of the message
    } cases[] = {
        {R"({"CH1.gain": "-6", "CH1.eq2.gain": "99"})", "CH1.eq2.gain=99: Out of Range"},
        {R"({"CH1.gain": "-6", "CH9.gain": "0"})", "CH9.gain"},
        {R"({"CH1.gain": "-6", "CH1.mute": true})", "CH1.mute"},
        {R"({"CH1.gain": "-6")", "The body must be"},
        {R"(["CH1.gain", "-6"])", "The body must be"},
    };
    for (const auto& c : cases) {
        const HttpReply reply = Request("PATCH", "/api/v1/parameters", c.body);
        EXPECT_EQ(reply.status, 400) << c.body;
        // The check needs the error to start with the expected text, not merely to contain it.
        EXPECT_EQ(reply.Json().value("error").toString().indexOf(c.error), 0)
            << c.body << " -> " << reply.body.toStdString();
        // A settled panel shows that no change mark was raised, so nothing was queued for the
        // processor.
        EXPECT_TRUE(panel.IsSettled()) << c.body << ": a change mark was raised";
    }
    EXPECT_EQ(Request("GET", "/api/v1/parameters").body, before);
    EXPECT_EQ(Held("CH1.gain"), "0.0");
    EXPECT_EQ(host.edits, 0);
}

TEST_F(RemoteOnSim, EveryApiPathWantsTheTokenAndSaysNothingWithoutIt)
{
    const QByteArray token = server.Token();
    // The refused headers are: empty, a scheme with no token, a wrong token, a right token under
    // another scheme, and the token with one character added or one removed.
    const QByteArray refused[] = {"",
                                  "Bearer",
                                  "Bearer wrong",
                                  "Basic " + token,
                                  "Bearer " + token + "x",
                                  "Bearer " + token.left(token.size() - 1)};
    for (const QByteArray& authorization : refused) {
        for (const auto& [method, path] :
             std::vector<std::pair<QByteArray, QString>>{{"GET", "/api/v1/device"},
                                                         {"PATCH", "/api/v1/parameters"},
                                                         {"POST", "/api/v1/programs/1/recall"},
                                                         {"GET", "/api/v1/nothing"}}) {
            // Each refused header is tried on a read, a write, an action and an unknown path. The
            // unknown path must also answer 401, not 404, so that nothing about the API is
            // revealed without the token.
            const HttpReply reply = Request(method, path, R"({"CH1.gain": "-6"})", authorization);
            EXPECT_EQ(reply.status, 401)
                << authorization.toStdString() << ' ' << path.toStdString();
            EXPECT_TRUE(reply.body.isEmpty()) << reply.body.toStdString();
        }
    }
    // The gain and the program number are unchanged, so neither the PATCH nor the recall acted
    // before being refused.
    EXPECT_EQ(Held("CH1.gain"), "0.0");
    EXPECT_EQ(panel.State().m_nProgram, 0);
    // The scheme's case is free; the page itself needs no token (it is in the address's
    // fragment, which a browser never sends).
    EXPECT_EQ(Request("GET", "/api/v1/device", {}, "bearer " + token).status, 200);
    EXPECT_EQ(Request("GET", "/", {}, QByteArray()).status, 200);
}

TEST_F(RemoteOnSim, BadRequestsGetTheirOwnStatus)
{
    const struct
    {
        const char* method;
        const char* path;
        QByteArray body;
        int status;
    } cases[] = {
        {"GET", "/api/v1/nothing", {}, 404},
        {"GET", "/api/v2/device", {}, 404},
        {"POST", "/api/v1/programs/31/recall", {}, 404},
        {"POST", "/api/v1/programs/0/store", R"({"name":"x"})", 404},
        {"POST", "/api/v1/programs/01/recall", {}, 404},
        {"POST", "/api/v1/programs/1/erase", {}, 404},
        {"GET", "/nothing.js", {}, 404},
        {"DELETE", "/api/v1/parameters", {}, 405},
        {"GET", "/api/v1/curves?channel=CH9", {}, 400},
        {"GET", "/api/v1/curves", {}, 400},
        {"POST", "/api/v1/programs/3/store", R"({"name":"   "})", 400},
        {"POST", "/api/v1/programs/3/store", R"({"title":"A"})", 400},
        {"PATCH", "/api/v1/parameters", QByteArray(70 * 1024, ' ') + "{}", 413},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Request(c.method, c.path, c.body).status, c.status) << c.method << ' ' << c.path;
    // None of the recall or store cases may have changed the program.
    EXPECT_EQ(panel.State().m_nProgram, 0);
}

TEST_F(RemoteOnSim, CurvesAreTheChannelsWholeResponseOnTheGrid)
{
    ASSERT_EQ(
        Request(
            "PATCH", "/api/v1/parameters",
            R"({"CH2.gain":"-3","CH2.eq1.bypass":"no","CH2.eq1.freq":"1000","CH2.eq1.gain":"6"})")
            .status,
        200);
    // The curve includes CH2's gain along with its band, so its points give the channel's whole
    // response.
    const QJsonObject curve = Request("GET", "/api/v1/curves?channel=CH2").Json();
    const QJsonArray freqs = curve.value("frequencies").toArray();
    const QJsonArray db = curve.value("db").toArray();
    // Both arrays hold 241 points and end at 20 kHz.
    ASSERT_EQ(freqs.size(), 241);
    ASSERT_EQ(db.size(), 241);
    EXPECT_DOUBLE_EQ(freqs.last().toDouble(), 20000.0);
    // Far from the band only the gain; at its centre the band's 6 dB on top.
    EXPECT_NEAR(db.first().toDouble(), -3.0, 0.05);
    double peak = -100;
    for (const QJsonValue& v : db)
        peak = std::max(peak, v.toDouble());
    EXPECT_NEAR(peak, 3.0, 0.1);
}

TEST_F(RemoteOnSim, RecallAndStoreAnswerWhenDoneAndARecallReachesThePages)
{
    // Program 2 holds CH1 at -12 dB.
    ASSERT_EQ(Request("PATCH", "/api/v1/parameters", R"({"CH1.gain":"-12"})").status, 200);
    HttpReply stored = Request("POST", "/api/v1/programs/2/store", R"({"name":"Loud"})");
    ASSERT_EQ(stored.status, 200) << stored.body.toStdString();
    EXPECT_EQ(stored.Json().value("program"), "Loud");
    EXPECT_EQ(stored.Json().value("programNumber"), 2);
    // CH1 is set back to 0 after the store, so the recall must visibly bring back -12.
    ASSERT_EQ(Request("PATCH", "/api/v1/parameters", R"({"CH1.gain":"0"})").status, 200);
    ASSERT_TRUE(Wait([&] { return panel.IsSettled() && Held("CH1.gain") == "0.0"; }));

    LiveClient page;
    OpenPage(page);
    const size_t before = page.messages.size();
    const HttpReply recalled = Request("POST", "/api/v1/programs/2/recall");
    ASSERT_EQ(recalled.status, 200) << recalled.body.toStdString();
    // Checked right after the reply with no wait, because a recall only answers once its transfer
    // is done.
    EXPECT_EQ(Shown("CH1.gain"), "-12.0");
    EXPECT_EQ(Request("GET", "/api/v1/programs").Json().value("programs").toArray()[1].toObject(),
              QJsonObject({{"number", 2}, {"name", "Loud"}}));
    ASSERT_TRUE(Wait([&] {
        return page.Find(
                   "parameters",
                   [](const QJsonObject& m) {
                       // Values that arrive by a recall are marked with "processor" as their
                       // source, unlike the "page" edits of the API.
                       return m.value("source") == "processor" &&
                              m.value("values").toObject().value("CH1.gain") == "-12.0";
                   },
                   before) != nullptr;
    }));
}

TEST_F(RemoteOnSim, ChangesWaitWhileATransferRunsAndTheLockMakesItReadOnly)
{
    // An edit asked for while the recall's transfer runs.
    HttpReply during;
    // The hook runs this PATCH inside the recall's busy wait, so the request arrives while the
    // transfer is still running.
    duringTransfer = [&] {
        during = Request("PATCH", "/api/v1/parameters", R"({"CH1.gain":"-6"})");
    };
    const auto name = panel.ProgramNames()[1];
    ASSERT_EQ(Request("POST", "/api/v1/programs/1/recall").status, 200);
    // 409 Conflict: the edit is refused, not queued.
    EXPECT_EQ(during.status, 409) << during.body.toStdString();

    ProgramLock::SetLocked(true);
    // While locked, edits, recalls and stores get 423 Locked, but reads still answer and report
    // the lock.
    EXPECT_EQ(Request("PATCH", "/api/v1/parameters", R"({"CH1.gain":"-6"})").status, 423);
    EXPECT_EQ(Request("POST", "/api/v1/programs/1/recall").status, 423);
    EXPECT_EQ(Request("POST", "/api/v1/programs/4/store", R"({"name":"A"})").status, 423);
    const HttpReply device = Request("GET", "/api/v1/device");
    EXPECT_EQ(device.status, 200);
    EXPECT_EQ(device.Json().value("locked"), true);
    EXPECT_EQ(Shown("CH1.gain"), "0.0");
    // The store to program 4 was refused, so its name is still the one it had.
    EXPECT_EQ(panel.ProgramNames()[4], "Program 04");

    ProgramLock::SetLocked(false);
    EXPECT_EQ(Request("PATCH", "/api/v1/parameters", R"({"CH1.gain":"-6"})").status, 200);
}

TEST_F(RemoteOnSim, TheLiveSocketWantsTheTokenAndThePagesOwnOrigin)
{
    const QString own = QString("http://127.0.0.1:%1").arg(server.Port());
    const struct
    {
        QString origin;
        QByteArray token;
        bool accepted;
        int closeCode;
    } cases[] = {
        {own, server.Token(), true, 0},
        {{}, server.Token(), true, 0}, // not a browser
        {"http://evil.example", server.Token(), false, 1008},
        {QString("http://127.0.0.1:%1").arg(server.Port() + 1), server.Token(), false, 1008},
        {"https://127.0.0.1:" + QString::number(server.Port()), server.Token(), false, 1008},
        {own, "wrong", false, 4401},
        {own, {}, false, 4401},
    };
    for (const auto& c : cases) {
        LiveClient page(c.origin);
        OpenPage(page, false);
        // A socket refused for its origin is already closed, so no token is sent to it.
        if (!page.closed)
            page.socket.sendTextMessage(
                QString(R"({"token":"%1"})").arg(QString::fromUtf8(c.token)));
        // A socket that gives no token at all is closed after the wait for it.
        EXPECT_TRUE(Wait([&] { return page.closed || page.Find("parameters"); }))
            << c.origin.toStdString();
        EXPECT_EQ(page.Find("parameters") != nullptr, c.accepted) << c.origin.toStdString();
        EXPECT_EQ(page.closed, !c.accepted) << c.origin.toStdString() << ' ' << page.closeCode
                                            << ' ' << page.socket.closeReason().toStdString();
        if (!c.accepted) {
            EXPECT_EQ(page.closeCode, c.closeCode) << c.origin.toStdString();
            // Nothing was said before the token.
            EXPECT_TRUE(page.messages.empty()) << c.origin.toStdString();
        }
    }
    // The token may come in the upgrade's header instead (command-line clients).
    LiveClient tool;
    QNetworkRequest request(QUrl(QString("ws://127.0.0.1:%1/api/v1/live").arg(server.Port())));
    request.setRawHeader("Authorization", "Bearer " + server.Token());
    tool.socket.open(request);
    EXPECT_TRUE(Wait([&] { return tool.Find("parameters") != nullptr; }));
    // The clients from the loop were destroyed at the end of each pass, so only the tool is
    // expected to count.
    EXPECT_EQ(server.PageCount(), 1);
}

TEST_F(RemoteOnSim, PagesHearTheProgramsOwnEditsAndTheLevels)
{
    LiveClient page;
    OpenPage(page);
    const size_t before = page.messages.size();
    // What an editor does: the record's setter, whose change mark sends it.
    panel.Data().Output(2).SetGain(panel.Data().Output(2).Gain() - 30);
    ASSERT_TRUE(Wait([&] {
        return page.Find(
                   "parameters",
                   [](const QJsonObject& m) {
                       return m.value("source") == "program" &&
                              m.value("values").toObject().value("CH3.gain") == "-3.0";
                   },
                   before) != nullptr;
    }));
    // The simulated processor's levels move: some meter lights.
    EXPECT_TRUE(Wait([&] {
        return page.Find("levels", [](const QJsonObject& m) {
            const QJsonObject meters = m.value("meters").toObject();
            // Model 3 has 4 inputs and 8 outputs, so a levels message carries 4 + 8 = 12 meters.
            return meters.size() == 12 &&
                   std::any_of(meters.begin(), meters.end(),
                               [](const QJsonValue& v) { return v.toInt() != 0; });
        });
    }));
    // A processor that goes away shows on every page.
    sim.Unplug();
    EXPECT_TRUE(Wait([&] {
        return page.Find(
            "device", [](const QJsonObject& m) { return m.value("connected") == false; }, before);
    }));
}

TEST_F(RemoteOnSim, ConnectionsAreCountedAndThoseThatNeverFinishAreClosed)
{
    // The server is started again with tight limits of three connections, 1 KiB bodies and
    // headers, and a 300 ms idle time.
    CRemoteServer::Options options;
    options.tokenFile = dir.filePath("token");
    options.limits.maxConnections = 3;
    options.limits.maxBody = 1024;
    options.limits.maxHeader = 1024;
    options.limits.idleMs = 300;
    QString problem;
    ASSERT_TRUE(server.Start(options, &problem)) << problem.toStdString();
    const auto open = [&] {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, server.Port());
        EXPECT_TRUE(socket->waitForConnected(kWaitMs));
        return socket;
    };

    // A request that never ends and a body that never comes: closed, nothing answered.
    auto slow = open();
    // The header stops in the middle, so the request never completes.
    slow->write("GET /api/v1/device HTTP/1.1\r\nHost: x\r\nAuthori");
    auto promised = open();
    // It promises 900 bytes of body but only sends one.
    promised->write("PATCH /api/v1/parameters HTTP/1.1\r\nHost: x\r\nContent-Length: 900\r\n\r\n{");
    // One connection more than allowed: closed at once.
    auto third = open();
    auto refused = open();
    EXPECT_TRUE(Wait([&] { return refused->state() == QAbstractSocket::UnconnectedState; }));
    // Both unfinished requests are closed once the 300 ms idle time passes.
    EXPECT_TRUE(Wait([&] {
        return slow->state() == QAbstractSocket::UnconnectedState &&
               promised->state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_TRUE(slow->readAll().isEmpty());

    // A request larger than the limits is refused whole, before its end.
    auto large = open();
    // Content-Length 100000 is far above the 1 KiB body limit. The server may answer 413 before
    // reading the body, or just close, so both outcomes pass.
    large->write("PATCH /api/v1/parameters HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n" +
                 QByteArray(4096, ' '));
    QByteArray answer;
    EXPECT_TRUE(Wait([&] {
        answer += large->readAll();
        return large->state() == QAbstractSocket::UnconnectedState;
    }));
    EXPECT_TRUE(answer.isEmpty() || answer.startsWith("HTTP/1.1 413")) << answer.toStdString();

    // Those gone, the server answers again.
    third.reset();
    EXPECT_TRUE(Wait([&] { return server.ConnectionCount() == 0; }));
    EXPECT_EQ(Request("GET", "/api/v1/device").status, 200);
    EXPECT_EQ(Shown("CH1.gain"), "0.0");
}

} // namespace

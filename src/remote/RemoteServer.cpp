/*
 * Serves the remote over HTTP or HTTPS plus a live WebSocket, routing REST calls to CRemoteApi and
 * serving other paths as static files from Qt resources. Start loads the token and builds a
 * listener wrapped in CGuardedServer, so Admit can cap connections and attach a CConnectionGuard.
 * It then binds the CHttpFront, whose handleRequest passes every request to HandleRequest. API
 * calls need a bearer token, and each address waits longer after repeated wrong ones. A page on
 * the live path authorises by its header or by a first token message, then receives device and
 * parameter snapshots. Two timers do the rest: Tick broadcasts device changes, parameter
 * differences against the Rebase snapshot and levels, while Ping drops silent pages.
 */
#include "remote/RemoteServer.h"

#include "device/ChannelValues.h"
#include "device/MeterSegments.h"
#include "device/ParameterNames.h"
#include "model/Audio_Data.h"
#include "remote/RemoteHost.h"
#include "remote/RemoteToken.h"

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>

#include <algorithm>
#include <functional>

namespace {

using Status = QHttpServerResponder::StatusCode;

// Every API route starts with this prefix. The live path also lies under it, so HandleApi answers
// a plain HTTP request to it as well.
constexpr const char* kApiPrefix = "/api/v1/";
constexpr const char* kLivePath = "/api/v1/live";
// WebSocket close codes of this server: a wrong or missing token, an unknown path.
constexpr int kCloseUnauthorised = 4401;
// Both codes lie in the 4000–4999 range that the WebSocket protocol leaves to applications, and
// they carry the numbers of the HTTP statuses 401 and 404.
constexpr int kCloseNotFound = 4404;
// "Try again later".
constexpr int kCloseTooManyPages = 1013;
// A page whose socket holds this much unsent is too slow for the levels; at the second mark
// it is closed.
constexpr qint64 kSlowPageBytes = 256 * 1024;
// Between the two marks a page still receives device and parameter messages but no levels (see
// Broadcast).
constexpr qint64 kStuckPageBytes = 1024 * 1024;
// An address without a bad token for a minute starts again; at most this many are kept.
constexpr qint64 kBadTokenMemoryMs = 60 * 1000;
// Once this many addresses are remembered, BadTokenDelay first drops the entries quiet for more
// than a minute.
constexpr size_t kBadTokenAddresses = 1024;

// Header names are compared case-insensitively, as HTTP allows. The first match wins, and a
// missing header gives an empty array.
QByteArray HeaderValue(const QHttpServerRequest& request, const QByteArray& name)
{
    for (const auto& [key, value] : request.headers())
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

// The first suffix that matches decides the type, and any unknown suffix is served as
// application/octet-stream.
QByteArray ContentType(const QString& path)
{
    static const std::pair<const char*, const char*> kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".svg", "image/svg+xml"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".json", "application/json"},
        {".webmanifest", "application/manifest+json"},
    };
    for (const auto& [suffix, type] : kTypes)
        if (path.endsWith(QLatin1String(suffix))) return type;
    return "application/octet-stream";
}

// Shown until the page's own resource is built in.
constexpr char kPlaceholderPage[] =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>VRK remote</title></head>"
    "<body><p>VRK remote: the API is at /api/v1/ (a token is needed).</p></body></html>";

} // namespace

// The toolkit's HTTP server with this server's routing: every request comes to the owner.
class CHttpFront : public QAbstractHttpServer
{
public:
    explicit CHttpFront(CRemoteServer& owner) : m_owner(owner) {}
    using QAbstractHttpServer::makeResponder;

protected:
    // Returning true marks each request as handled by the owner.
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        m_owner.HandleRequest(request, socket);
        return true;
    }
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        makeResponder(request, socket).write(Status::NotFound);
    }

private:
    CRemoteServer& m_owner;
};

// Watches one connection before the HTTP server reads it: a request must be finished within
// the idle limit after the connection opened or had its last answer (slow clients that never
// finish are closed), and a request larger than the socket's buffer (headers and body limits)
// is refused whole.
class CConnectionGuard : public QObject
{
public:
    // The guard is a child of the socket, so it is deleted with it. The idle timer restarts when
    // bytes are written and when a request is answered, but not when bytes arrive. A request
    // trickled in slowly is therefore still cut off idleMs after the last answer.
    CConnectionGuard(QTcpSocket& socket, CRemoteServer& server)
        : QObject(&socket), m_socket(socket), m_server(server)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(server.m_limits.idleMs);
        connect(&m_timer, &QTimer::timeout, this, [this] { OnIdle(); });
        // Connected before the HTTP server's own: this one looks first.
        connect(&socket, &QIODevice::readyRead, this, [this] { OnReadyRead(); });
        connect(&socket, &QIODevice::bytesWritten, this, [this] { m_timer.start(); });
        m_timer.start();
    }
    void Answered() { m_timer.start(); }

private:
    void OnReadyRead()
    {
        // Admit sets the read buffer to maxHeader + maxBody. A full buffer means the HTTP server
        // has not taken a whole request out of it. For example, with limits of 8192 and 65536,
        // 73728 unread bytes trigger the 413.
        if (m_bRefused || m_socket.bytesAvailable() < m_socket.readBufferSize()) return;
        // The buffer is full and the HTTP server still waits for the request's end.
        m_bRefused = true;
        m_socket.write("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\n"
                       "Connection: close\r\n\r\n");
        // Unlike the abort in OnIdle, disconnectFromHost lets the 413 be flushed before the
        // connection closes.
        m_socket.disconnectFromHost();
    }
    void OnIdle()
    {
        // A page's WebSocket keeps itself alive with pings.
        if (m_server.IsPageSocket(&m_socket)) return;
        // abort closes at once and discards anything unsent.
        m_socket.abort();
    }

    QTcpSocket& m_socket;
    CRemoteServer& m_server;
    QTimer m_timer;
    bool m_bRefused = false;
};

namespace {

// A listening server that hands the HTTP server only the connections the owner admits.
template <class Base> class CGuardedServer : public Base
{
public:
    CGuardedServer(std::function<bool(QTcpSocket*)> admit, QObject* parent)
        : Base(parent), m_admit(std::move(admit))
    {}
    // Sockets the owner refuses are skipped in a loop, so the HTTP server gets the next admitted
    // socket, or null when none is left.
    QTcpSocket* nextPendingConnection() override
    {
        while (QTcpSocket* socket = Base::nextPendingConnection())
            if (m_admit(socket)) return socket;
        return nullptr;
    }

private:
    std::function<bool(QTcpSocket*)> m_admit;
};

} // namespace

// The page owns its WebSocket. authorised turns true once a token is accepted. lastHeard holds
// milliseconds since the epoch, is updated by messages and pongs, and is read by Ping.
struct CRemoteServer::Page
{
    std::unique_ptr<QWebSocket> socket;
    bool authorised = false;
    qint64 lastHeard = 0;
};

CRemoteServer::CRemoteServer(IRemoteHost& host, QObject* parent)
    : QObject(parent), m_host(host), m_api(host)
{
    // The timers are connected once here, while Start starts them and Stop stops them, so the
    // server can be started again.
    connect(&m_tick, &QTimer::timeout, this, [this] { Tick(); });
    connect(&m_ping, &QTimer::timeout, this, [this] { Ping(); });
}

CRemoteServer::~CRemoteServer()
{
    Stop();
}

bool CRemoteServer::Start(const Options& options, QString* error)
{
    // Start stops any running server first, so calling it again restarts with the new options.
    Stop();
    m_limits = options.limits;
    const QString tokenFile = options.tokenFile.isEmpty()
                                  ? QDir::current().filePath(RemoteToken::kFileName)
                                  : options.tokenFile;
    m_token = RemoteToken::LoadOrCreate(tokenFile, error);
    // An empty token means loading or creating the token file failed, and nothing is started.
    if (m_token.isEmpty()) return false;

    auto front = std::make_unique<CHttpFront>(*this);
    QTcpServer* listener = nullptr;
    const auto admit = [this](QTcpSocket* socket) { return Admit(socket); };
    // TLS is chosen when either path is given, and then both files must open.
    m_bTls = !options.tlsCert.isEmpty() || !options.tlsKey.isEmpty();
    if (m_bTls) {
        QFile certFile(options.tlsCert), keyFile(options.tlsKey);
        if (!QSslSocket::supportsSsl() || !certFile.open(QIODevice::ReadOnly) ||
            !keyFile.open(QIODevice::ReadOnly)) {
            if (error) *error = "cannot read the TLS certificate and key";
            return false;
        }
        const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll());
        const QByteArray keyText = keyFile.readAll();
        // The key is tried as RSA and then as EC. If neither reads, Start fails.
        QSslKey key(keyText, QSsl::Rsa);
        if (key.isNull()) key = QSslKey(keyText, QSsl::Ec);
        if (chain.isEmpty() || key.isNull()) {
            if (error) *error = "the TLS certificate or key is not a PEM file of its kind";
            return false;
        }
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificateChain(chain);
        configuration.setPrivateKey(key);
        // The listener is a child of front, so resetting m_front destroys it as well. On any
        // failure below, front goes out of scope and takes the listener with it, and m_front stays
        // null.
        auto* server = new CGuardedServer<QSslServer>(admit, front.get());
        server->setSslConfiguration(configuration);
        listener = server;
    } else {
        listener = new CGuardedServer<QTcpServer>(admit, front.get());
    }
    if (!listener->listen(options.address, options.port)) {
        if (error) *error = listener->errorString();
        return false;
    }
    front->bind(listener);
    connect(front.get(), &QAbstractHttpServer::newWebSocketConnection, this,
            [this] { TakeWebSockets(); });
    // serverPort gives the port actually bound, so a port of 0 in the options yields the free port
    // the system chose, and Url reports it.
    m_port = listener->serverPort();
    m_front = std::move(front);
    // The snapshot is taken before the first Tick, so the first differences are relative to the
    // state at start.
    Rebase();
    m_tick.start(m_limits.tickMs);
    m_ping.start(m_limits.pingMs);
    return true;
}

void CRemoteServer::Stop()
{
    m_tick.stop();
    m_ping.stop();
    const bool hadPages = PageCount() > 0;
    // Each page's signals are disconnected before the clear, so destroying a socket cannot call
    // DropPage while the vector is being cleared.
    for (auto& page : m_pages)
        page->socket->disconnect(this);
    m_pages.clear();
    m_front.reset();
    m_port = 0;
    // PagesChanged(0) is emitted only if some page had been authorised.
    if (hadPages) emit PagesChanged(0);
}

QString CRemoteServer::Url() const
{
    if (!m_front) return {};
    const QTcpServer* listener = m_front->servers().value(0);
    QHostAddress address = listener ? listener->serverAddress() : QHostAddress();
    QString host = address.toString();
    if (address.protocol() == QAbstractSocket::IPv6Protocol) host = '[' + host + ']';
    return QString("%1://%2:%3/").arg(m_bTls ? "https" : "http", host).arg(m_port);
}

int CRemoteServer::PageCount() const
{
    // Only authorised pages count. Pages still waiting for their token do not.
    return int(std::count_if(m_pages.begin(), m_pages.end(),
                             [](const auto& page) { return page->authorised; }));
}

int CRemoteServer::ConnectionCount() const
{
    return int(std::count_if(m_connections.begin(), m_connections.end(), [](const auto& open) {
        // Null entries are sockets already deleted, and unconnected entries are closed connections
        // not yet swept by Admit.
        return open && open->state() != QAbstractSocket::UnconnectedState;
    }));
}

bool CRemoteServer::Admit(QTcpSocket* socket)
{
    // A socket handed to a page's WebSocket loses every connection made to it here, so the
    // open ones are counted by looking, not by their signals.
    std::erase_if(m_connections, [](const QPointer<QTcpSocket>& open) {
        return !open || open->state() == QAbstractSocket::UnconnectedState;
    });
    // For example, with maxConnections 4 and four open connections, a fifth is aborted and deleted
    // before the HTTP server ever sees it.
    if (int(m_connections.size()) >= m_limits.maxConnections) {
        socket->abort();
        socket->deleteLater();
        return false;
    }
    m_connections.emplace_back(socket);
    // This limit on buffered bytes is what lets CConnectionGuard detect an oversized request.
    socket->setReadBufferSize(m_limits.maxHeader + m_limits.maxBody);
    new CConnectionGuard(*socket, *this);
    return true;
}

void CRemoteServer::HandleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // The guard can only be reached as the socket's child. Answering restarts its idle timer.
    for (QObject* child : socket->children())
        if (auto* guard = dynamic_cast<CConnectionGuard*>(child)) guard->Answered();
    // The HTTP server may show a WebSocket's upgrade request here too (the first one it sees)
    // before it hands the socket over: the upgrade answers it, nothing else may.
    if (HeaderValue(request, "upgrade").compare("websocket", Qt::CaseInsensitive) == 0) return;
    // Every /api/ path, including unknown ones, goes to HandleApi and so needs a token. All other
    // paths are static files served without one.
    if (request.url().path().startsWith(QLatin1String("/api/")))
        HandleApi(request, socket);
    else
        ServePage(request, socket);
}

void CRemoteServer::Send(QHttpServerResponder& responder, const Reply& reply)
{
    responder.write(reply.body,
                    {{"Content-Type", "application/json"}, {"Cache-Control", "no-store"}},
                    static_cast<Status>(reply.status));
}

bool CRemoteServer::IsAuthorised(const QByteArray& authorization) const
{
    // The bearer token in the Authorization header must match the token loaded at Start.
    return RemoteToken::Matches(RemoteToken::FromBearer(authorization), m_token);
}

int CRemoteServer::BadTokenDelay(const QString& address)
{
    // Each address keeps a pair of its failure count and the time of its last failure.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_badTokens.size() >= kBadTokenAddresses)
        std::erase_if(m_badTokens, [now](const auto& entry) {
            return now - entry.second.second > kBadTokenMemoryMs;
        });
    auto& [count, last] = m_badTokens[address];
    // After more than a minute without a failure, the address's count starts again at 0.
    if (now - last > kBadTokenMemoryMs) count = 0;
    last = now;
    // The first failure costs nothing, and each further one doubles the wait up to the longest
    // delay, with the shift capped at 10 places. For example, with 250 and 8000: 0, 250, 500,
    // 1000, 2000, 4000, 8000, 8000.
    const int delay = count == 0 ? 0
                                 : std::min(m_limits.longestTokenDelayMs,
                                            m_limits.firstTokenDelayMs << std::min(count - 1, 10));
    ++count;
    return delay;
}

void CRemoteServer::RefuseToken(const QHttpServerRequest& request, QTcpSocket* socket)
{
    const int delay = BadTokenDelay(request.remoteAddress().toString());
    // The responder is shared so the delayed lambda keeps it alive. The QPointer skips the write
    // if the socket is deleted during the wait.
    auto responder =
        std::make_shared<QHttpServerResponder>(CHttpFront::makeResponder(request, socket));
    QPointer<QTcpSocket> alive(socket);
    auto answer = [responder, alive] {
        if (alive)
            responder->write(QByteArray(), {{"WWW-Authenticate", "Bearer"}}, Status::Unauthorized);
    };
    if (delay == 0)
        answer();
    else
        QTimer::singleShot(delay, this, answer);
}

void CRemoteServer::HandleApi(const QHttpServerRequest& request, QTcpSocket* socket)
{
    if (!IsAuthorised(HeaderValue(request, "authorization"))) {
        RefuseToken(request, socket);
        return;
    }
    // A correct token clears the address's count of failures.
    m_badTokens.erase(request.remoteAddress().toString());
    QHttpServerResponder responder = CHttpFront::makeResponder(request, socket);
    // The guard only catches requests that fill the read buffer, so the body's size is checked
    // again here against maxBody.
    if (request.body().size() > m_limits.maxBody) {
        Send(responder, CRemoteApi::Error(413, "The body is too large"));
        return;
    }
    const QString path = request.url().path();
    const auto method = request.method();
    using Method = QHttpServerRequest::Method;
    const auto wrongMethod = [&] { Send(responder, CRemoteApi::Error(405, "Method not allowed")); };

    if (path == kApiPrefix + QStringLiteral("device")) {
        method == Method::Get ? Send(responder, m_api.Device()) : wrongMethod();
    } else if (path == kApiPrefix + QStringLiteral("parameters")) {
        if (method == Method::Get) {
            Send(responder, m_api.Parameters());
        } else if (method == Method::Patch) {
            const Reply reply = m_api.Patch(request.body());
            // A successful Patch broadcasts its changes with source "page" before replying.
            // Because this also updates the snapshot, the next Tick does not send them again as
            // "program".
            if (reply.status == 200) TellChangedParameters("page");
            Send(responder, reply);
        } else {
            wrongMethod();
        }
    } else if (path == kApiPrefix + QStringLiteral("programs")) {
        method == Method::Get ? Send(responder, m_api.Programs()) : wrongMethod();
    } else if (path == kApiPrefix + QStringLiteral("curves")) {
        method == Method::Get
            ? Send(responder, m_api.Curves(request.query().queryItemValue("channel")))
            : wrongMethod();
    } else if (path == kLivePath) {
        Send(responder, CRemoteApi::Error(400, "The live updates are a WebSocket"));
    } else if (const QStringList parts = path.mid(int(qstrlen(kApiPrefix))).split('/');
               path.startsWith(kApiPrefix + QStringLiteral("programs/")) && parts.size() == 3 &&
               (parts[2] == "recall" || parts[2] == "store")) {
        bool number = false;
        const int program = parts[1].toInt(&number);
        // Comparing against QString::number(program) refuses forms such as "07" or "+7", which
        // toInt would accept.
        if (!number || program < 1 || program > CPanelLogic::kStoredPrograms ||
            parts[1] != QString::number(program)) {
            Send(responder, CRemoteApi::Error(404, "Programs are 1 to 30"));
        } else if (method != Method::Post) {
            wrongMethod();
        } else {
            RunProgramOperation(request, socket, program, parts[2] == "store");
        }
    } else {
        Send(responder, CRemoteApi::Error(404, "No such path"));
    }
}

void CRemoteServer::RunProgramOperation(const QHttpServerRequest& request, QTcpSocket* socket,
                                        int program, bool store)
{
    // The transfer waits in a nested event loop: not inside the HTTP server's own reading of
    // this socket, which may go away meanwhile.
    auto responder =
        std::make_shared<QHttpServerResponder>(CHttpFront::makeResponder(request, socket));
    QPointer<QTcpSocket> alive(socket);
    QPointer<CRemoteServer> self(this);
    const QByteArray body = request.body();
    // The zero-delay timer runs the operation after the current handler has returned. self and
    // alive are checked afterwards because the nested event loop may stop the server or close the
    // socket meanwhile.
    QTimer::singleShot(0, this, [this, self, alive, responder, body, program, store] {
        const Reply reply = store ? m_api.Store(program, body) : m_api.Recall(program);
        if (self && alive) Send(*responder, reply);
    });
}

void CRemoteServer::ServePage(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = CHttpFront::makeResponder(request, socket);
    using Method = QHttpServerRequest::Method;
    QString path = request.url().path();
    // Paths map onto the ":/remote" resource tree, and "/" means index.html.
    if (path == "/") path = "/index.html";
    const bool readable = request.method() == Method::Get || request.method() == Method::Head;
    QFile file(":/remote" + path);
    // Any path containing ".." is refused. Methods other than GET and HEAD get 404, not 405.
    if (!readable || path.contains("..") || !file.open(QIODevice::ReadOnly)) {
        // If no index.html is built in, the root shows the placeholder page rather than a 404.
        if (readable && path == "/index.html") {
            responder.write(
                QByteArray(kPlaceholderPage),
                {{"Content-Type", "text/html; charset=utf-8"}, {"Cache-Control", "no-store"}},
                Status::Ok);
            return;
        }
        responder.write(QByteArray("Not Found"), {{"Content-Type", "text/plain"}},
                        Status::NotFound);
        return;
    }
    const QByteArray type = ContentType(path);
    responder.write(file.readAll(),
                    {{"Content-Type", type},
                     {"Cache-Control", "no-store"},
                     {"X-Content-Type-Options", "nosniff"},
                     {"Referrer-Policy", "no-referrer"}},
                    Status::Ok);
}

// ---- the live WebSocket -----------------------------------------------------------------------

void CRemoteServer::TakeWebSockets()
{
    // The loop takes every pending socket and checks m_front on each pass. A refused socket is
    // closed and left for deleteLater.
    while (m_front && m_front->hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = m_front->nextPendingWebSocketConnection();
        if (!socket) continue;
        QWebSocket* raw = socket.get();
        const QNetworkRequest& handshake = raw->request();
        // Only the page of this server may open it: a browser says where the page came from.
        const QString origin = raw->origin();
        const QUrl originUrl(origin);
        const QByteArray host = handshake.rawHeader("Host");
        const bool sameOrigin =
            origin.isEmpty() ||
            ((originUrl.scheme() == "http" || originUrl.scheme() == "https") &&
             originUrl.authority().toUtf8().compare(host, Qt::CaseInsensitive) == 0 &&
             (originUrl.scheme() == "https") == m_bTls);
        auto refuse = [&](int code, const QString& reason) {
            raw->close(static_cast<QWebSocketProtocol::CloseCode>(code), reason);
            // release hands the socket to deleteLater, so the unique_ptr does not delete it while
            // its close is still being processed.
            socket.release()->deleteLater();
        };
        if (raw->requestUrl().path() != kLivePath) {
            refuse(kCloseNotFound, "no such path");
            continue;
        }
        if (!sameOrigin) {
            refuse(QWebSocketProtocol::CloseCodePolicyViolated, "origin");
            continue;
        }
        // The limit counts every page, whether authorised or still waiting for its token.
        if (int(m_pages.size()) >= m_limits.maxPages) {
            refuse(kCloseTooManyPages, "too many pages");
            continue;
        }
        const QByteArray authorization = handshake.rawHeader("Authorization");
        // A wrong header closes the socket at once. With no header, the page must send {"token":
        // ...} within tokenWaitMs.
        if (!authorization.isEmpty() && !IsAuthorised(authorization)) {
            refuse(kCloseUnauthorised, "token");
            continue;
        }
        // The 4096-byte limit on incoming messages and frames is enough for the token message.
        raw->setMaxAllowedIncomingMessageSize(4096);
        raw->setMaxAllowedIncomingFrameSize(4096);
        auto page = std::make_unique<Page>();
        page->socket = std::move(socket);
        page->lastHeard = QDateTime::currentMSecsSinceEpoch();
        // The Page stays at this address while it is in m_pages, and DropPage disconnects these
        // lambdas before erasing it.
        Page* pagePtr = page.get();
        m_pages.push_back(std::move(page));
        connect(raw, &QWebSocket::textMessageReceived, this,
                [this, pagePtr](const QString& message) { OnPageMessage(*pagePtr, message); });
        connect(raw, &QWebSocket::pong, this,
                [pagePtr] { pagePtr->lastHeard = QDateTime::currentMSecsSinceEpoch(); });
        connect(raw, &QWebSocket::disconnected, this, [this, pagePtr] { DropPage(pagePtr); });
        if (!authorization.isEmpty()) {
            Welcome(*pagePtr);
        } else {
            QPointer<QWebSocket> waiting(raw);
            // The timer reads a property of the socket rather than the Page, because the Page may
            // already be gone. The QPointer is null once the socket has been deleted.
            QTimer::singleShot(m_limits.tokenWaitMs, this, [waiting] {
                if (waiting && !waiting->property("vrk.authorised").toBool())
                    waiting->close(static_cast<QWebSocketProtocol::CloseCode>(kCloseUnauthorised),
                                   "token");
            });
        }
    }
}

void CRemoteServer::OnPageMessage(Page& page, const QString& message)
{
    // Any message counts as being heard. After authorisation, or on a socket marked "vrk.refused",
    // a message does nothing more.
    page.lastHeard = QDateTime::currentMSecsSinceEpoch();
    if (page.authorised || page.socket->property("vrk.refused").toBool()) return;
    const QJsonDocument document = QJsonDocument::fromJson(message.toUtf8());
    const QByteArray token = document.object().value("token").toString().toUtf8();
    if (!RemoteToken::Matches(token, m_token)) {
        page.socket->close(static_cast<QWebSocketProtocol::CloseCode>(kCloseUnauthorised), "token");
        return;
    }
    Welcome(page);
}

void CRemoteServer::Welcome(Page& page)
{
    // The first authorised page rebases the snapshot, because Tick skips its comparisons while no
    // page is counted.
    if (PageCount() == 0) Rebase();
    page.authorised = true;
    page.socket->setProperty("vrk.authorised", true);
    // Dropping the device object's opening brace splices in the type, so {"model":...} becomes
    // {"type":"device","model":...}.
    page.socket->sendTextMessage(
        QString::fromUtf8("{\"type\":\"device\"," + m_api.DeviceObject().mid(1)));
    CPanelLogic& logic = m_host.Logic();
    page.socket->sendTextMessage(QString::fromUtf8(
        "{\"type\":\"parameters\",\"source\":\"processor\",\"values\":" +
        CRemoteApi::ObjectOf(CParameterNames::ShowAll(logic.Data(), logic.Family())) + "}"));
    emit PagesChanged(PageCount());
}

void CRemoteServer::DropPage(Page* page)
{
    // The search makes a repeated call for the same page a no-op. Ping and Broadcast call DropPage
    // after abort, which may already have emitted disconnected.
    const auto it = std::find_if(m_pages.begin(), m_pages.end(),
                                 [page](const auto& p) { return p.get() == page; });
    if (it == m_pages.end()) return;
    const bool wasCounted = (*it)->authorised;
    (*it)->socket->disconnect(this);
    (*it)->socket.release()->deleteLater();
    m_pages.erase(it);
    if (wasCounted) emit PagesChanged(PageCount());
}

void CRemoteServer::Ping()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::vector<Page*> silent;
    for (auto& page : m_pages) {
        // Half-open: no pong, no message for twice the ping interval.
        if (now - page->lastHeard > 2 * qint64(m_limits.pingMs) + m_limits.idleMs)
            silent.push_back(page.get());
        else
            page->socket->ping();
    }
    // Pages are dropped only after the loop, since DropPage erases entries from m_pages.
    for (Page* page : silent) {
        page->socket->abort();
        DropPage(page);
    }
}

bool CRemoteServer::IsPageSocket(const QTcpSocket* socket) const
{
    // The guard's TCP socket and the page's WebSocket are separate objects for one connection, so
    // they are matched by peer address and port.
    return std::any_of(m_pages.begin(), m_pages.end(), [socket](const auto& page) {
        return page->socket->peerPort() == socket->peerPort() &&
               page->socket->peerAddress() == socket->peerAddress();
    });
}

void CRemoteServer::Broadcast(const QByteArray& message, bool levels)
{
    const QString text = QString::fromUtf8(message);
    std::vector<Page*> stuck;
    for (auto& page : m_pages) {
        if (!page->authorised) continue;
        const qint64 queued = page->socket->bytesToWrite();
        // A page with more than 1 MiB queued is dropped, whatever the message. One with more than
        // 256 KiB queued skips only levels. For example, 300 KiB queued skips levels but still
        // gets a parameter change.
        if (queued > kStuckPageBytes) {
            stuck.push_back(page.get());
            continue;
        }
        // A slow page misses levels, never a change.
        if (levels && queued > kSlowPageBytes) continue;
        page->socket->sendTextMessage(text);
    }
    for (Page* page : stuck) {
        page->socket->abort();
        DropPage(page);
    }
}

void CRemoteServer::Rebase()
{
    CPanelLogic& logic = m_host.Logic();
    // The snapshot holds the raw values, their texts, the recall count and the device object, and
    // it is the base that Tick and TellChangedParameters compare against.
    m_lastValues = std::make_unique<WorkingSetValues>(WorkingSetValues::Of(logic.Data()));
    m_lastTexts = CParameterNames::ShowAll(logic.Data(), logic.Family());
    m_nLastRecalled = logic.RecalledCount();
    m_lastDevice = m_api.DeviceObject();
}

void CRemoteServer::TellChangedParameters(const char* source)
{
    CPanelLogic& logic = m_host.Logic();
    WorkingSetValues values = WorkingSetValues::Of(logic.Data());
    // The raw values are compared first, and texts are compared only when those differ.
    // m_lastValues exists once Start has called Rebase.
    if (m_lastValues && values == *m_lastValues) return;
    *m_lastValues = std::move(values);
    CRemoteApi::Values texts = CParameterNames::ShowAll(logic.Data(), logic.Family());
    CRemoteApi::Values changed;
    for (size_t k = 0; k < texts.size(); ++k)
        if (k >= m_lastTexts.size() || m_lastTexts[k] != texts[k]) changed.push_back(texts[k]);
    m_lastTexts = std::move(texts);
    if (changed.empty()) return;
    QByteArray message = "{\"type\":\"parameters\",\"source\":";
    CRemoteApi::AppendString(message, source);
    message += ",\"values\":" + CRemoteApi::ObjectOf(changed) + "}";
    Broadcast(message);
}

QByteArray CRemoteServer::LevelsMessage()
{
    CPanelLogic& logic = m_host.Logic();
    const PanelFamily& family = logic.Family();
    const auto& levels = logic.Link().Levels();
    QByteArray message = "{\"type\":\"levels\",\"raw\":[";
    for (size_t k = 0; k < m_meterMasks.size(); ++k) {
        if (k) message += ',';
        // A slot with no level in the link's list is sent as 0. The masks are kept between calls.
        message += QByteArray::number(k < levels.size() ? levels[k] : 0);
        // A value that lights nothing new leaves the meter as it was, as on the panel.
        if (const auto lit = MeterSegmentsForLevel(k < levels.size() ? levels[k] : 0))
            m_meterMasks[k] = MeterMask(*lit);
    }
    message += "],\"meters\":{";
    bool first = true;
    const auto add = [&](const std::string& name, size_t slot) {
        if (!first) message += ',';
        first = false;
        CRemoteApi::AppendString(message, name);
        message += ':' + QByteArray::number(m_meterMasks[slot]);
    };
    for (int i = 0; i < family.inputs; ++i)
        add(std::string("CH") + char('A' + i), size_t(i));
    for (int j = 0; j < family.outputs; ++j)
        add("CH" + std::to_string(j + 1), size_t(4 + j));
    message += "}}";
    return message;
}

void CRemoteServer::Tick()
{
    // Nothing is computed or sent while no page is authorised.
    if (PageCount() == 0) return;
    CPanelLogic& logic = m_host.Logic();
    const QByteArray device = m_api.DeviceObject();
    if (device != m_lastDevice) {
        m_lastDevice = device;
        Broadcast("{\"type\":\"device\"," + device.mid(1));
    }
    // Values read from the processor since the last turn (a connect, a recall) are its own;
    // any other change was made in the program's windows.
    const int recalled = logic.RecalledCount();
    TellChangedParameters(recalled != m_nLastRecalled ? "processor" : "program");
    m_nLastRecalled = recalled;
    // Levels go out only while connected, and they are the only messages a slow page may miss.
    if (logic.IsConnected()) Broadcast(LevelsMessage(), true);
}

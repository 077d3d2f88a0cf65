#pragma once
#include "remote/RemoteApi.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CHttpFront;
class IRemoteHost;
class QHttpServerRequest;
class QHttpServerResponder;
class QWebSocket;
struct WorkingSetValues;

// The remote: a web page and a JSON API over one panel's logic, with a WebSocket of live levels
// and parameter changes. HTTP is parsed by the toolkit's HTTP server; this class routes,
// authenticates and limits. The program's "Remote Access" window and vrkctl serve are faces of
// it. Everything runs on the GUI thread.
class CRemoteServer : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        qint64 maxBody = 64 * 1024;
        qint64 maxHeader = 16 * 1024;
        int maxConnections = 32;
        int maxPages = 16;
        // A connection must finish a request this long after it opened or last had an answer.
        int idleMs = 20000;
        // A page must give its token this long after its WebSocket opened.
        int tokenWaitMs = 5000;
        int pingMs = 10000;
        // The live updates' turn: levels about 10 a second.
        int tickMs = 100;
        // Bad tokens from one address are answered ever later: the second after this, each
        // further one after twice the wait before, up to the longest.
        int firstTokenDelayMs = 100;
        int longestTokenDelayMs = 5000;
    };
    struct Options
    {
        QHostAddress address = QHostAddress::LocalHost;
        quint16 port = 0; // 0: a free port
        // Empty: RemoteToken::kFileName in the current directory.
        QString tokenFile;
        QString tlsCert, tlsKey;
        Limits limits;
    };
    static constexpr quint16 kDefaultPort = 8480;

    explicit CRemoteServer(IRemoteHost& host, QObject* parent = nullptr);
    ~CRemoteServer() override;

    bool Start(const Options& options, QString* error);
    void Stop();
    bool IsRunning() const { return m_front != nullptr; }
    // "http://127.0.0.1:8480/" (https with TLS).
    QString Url() const;
    quint16 Port() const { return m_port; }
    const QByteArray& Token() const { return m_token; }
    // Pages connected to the live WebSocket with their token.
    int PageCount() const;
    // Open TCP connections (pages' WebSockets included).
    int ConnectionCount() const;

    // One turn of the live updates: the levels, the device's state when it changed, the
    // parameters that changed since the last turn (made in the program, or read from the
    // processor).
    void Tick();

signals:
    void PagesChanged(int count);

private:
    friend class CHttpFront;
    friend class CConnectionGuard;
    struct Page;
    using Reply = CRemoteApi::Reply;

    bool Admit(QTcpSocket* socket);
    void HandleRequest(const QHttpServerRequest& request, QTcpSocket* socket);
    void HandleApi(const QHttpServerRequest& request, QTcpSocket* socket);
    void ServePage(const QHttpServerRequest& request, QTcpSocket* socket);
    void Send(QHttpServerResponder& responder, const Reply& reply);
    // A bad token: 401, later the more bad tokens came from that address.
    void RefuseToken(const QHttpServerRequest& request, QTcpSocket* socket);
    // How long the answer to a bad token from this address waits; counts it.
    int BadTokenDelay(const QString& address);
    // A recall or a store runs outside the request's own handling and answers when it ends.
    void RunProgramOperation(const QHttpServerRequest& request, QTcpSocket* socket, int program,
                             bool store);
    bool IsAuthorised(const QByteArray& authorization) const;

    void TakeWebSockets();
    void OnPageMessage(Page& page, const QString& message);
    void Welcome(Page& page);
    void DropPage(Page* page);
    void Ping();
    bool IsPageSocket(const QTcpSocket* socket) const;
    void Broadcast(const QByteArray& message, bool levels = false);
    // The parameters that changed since the last look, told to every page with their source.
    void TellChangedParameters(const char* source);
    void Rebase();
    QByteArray LevelsMessage();

    IRemoteHost& m_host;
    CRemoteApi m_api;
    Limits m_limits;
    std::unique_ptr<CHttpFront> m_front;
    QByteArray m_token;
    quint16 m_port = 0;
    bool m_bTls = false;
    std::vector<QPointer<QTcpSocket>> m_connections;
    std::vector<std::unique_ptr<Page>> m_pages;
    QTimer m_tick;
    QTimer m_ping;
    // What the pages were last told.
    CRemoteApi::Values m_lastTexts;
    std::unique_ptr<WorkingSetValues> m_lastValues;
    QByteArray m_lastDevice;
    int m_nLastRecalled = 0;
    std::array<unsigned, 12> m_meterMasks{};
    // Bad tokens by address: how many, and when the last came.
    std::map<QString, std::pair<int, qint64>> m_badTokens;
};

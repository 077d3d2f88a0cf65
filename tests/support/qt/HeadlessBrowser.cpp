/*
 * Drives a headless Chromium through a chromedriver child process over WebDriver's HTTP protocol.
 * Start launches chromedriver on a free port, reads the port from its output and opens a session
 * whose path prefixes every later request, so Start must succeed before any other call. Each
 * action builds a JSON body and goes through Call, which blocks in a nested event loop until the
 * reply arrives and leaves a reason in m_error on failure. Element turns a CSS selector into the
 * element id that Click, Type and Drag address. The destructor ends the session before it stops
 * the driver.
 */
#include "support/qt/HeadlessBrowser.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace {

// WebDriver's key for an element reference, as the standard names it.
const QString kElementKey = QStringLiteral("element-6066-11e4-a52e-4f735466cecf");
// Only ends a call that hangs; no answer of a working browser comes near it.
constexpr int kCallLimitMs = 120000;

// findExecutable searches PATH and gives an empty string when nothing is found, which Missing
// reports.
QString Chromium()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromium"));
}
QString Chromedriver()
{
    return QStandardPaths::findExecutable(QStringLiteral("chromedriver"));
}

} // namespace

CHeadlessBrowser::CHeadlessBrowser() : m_net(std::make_unique<QNetworkAccessManager>()) {}

// The session is deleted first, while chromedriver can still answer. The driver then gets 10 s to
// end on terminate before it is killed.
CHeadlessBrowser::~CHeadlessBrowser()
{
    if (!m_session.isEmpty()) Call("DELETE", m_session);
    if (m_driver.state() != QProcess::NotRunning) {
        m_driver.terminate();
        if (!m_driver.waitForFinished(10000)) m_driver.kill();
        m_driver.waitForFinished(10000);
    }
}

// Names are joined in a fixed order: only chromedriver absent gives "chromedriver", both absent
// give "chromium, chromedriver".
QString CHeadlessBrowser::Missing()
{
    QStringList missing;
    if (Chromium().isEmpty()) missing << QStringLiteral("chromium");
    if (Chromedriver().isEmpty()) missing << QStringLiteral("chromedriver");
    return missing.join(QStringLiteral(", "));
}

bool CHeadlessBrowser::Start(QSize viewport)
{
    // Port 0: chromedriver takes a free port and names it on its first lines.
    m_driver.setProcessChannelMode(QProcess::MergedChannels);
    m_driver.start(Chromedriver(), {QStringLiteral("--port=0")});
    if (!m_driver.waitForStarted(30000)) {
        m_error = QStringLiteral("chromedriver did not start");
        return false;
    }
    // Output is gathered across reads because the port line may arrive split over several chunks.
    static const QRegularExpression started(QStringLiteral("started successfully on port (\\d+)"));
    QString said;
    const QDeadlineTimer limit(60000);
    while (m_base.isEmpty() && !limit.hasExpired()) {
        // A read that times out only ends the loop once the process has exited; otherwise waiting
        // goes on until the 60 s limit.
        if (!m_driver.waitForReadyRead(1000) && m_driver.state() == QProcess::NotRunning) break;
        said += QString::fromUtf8(m_driver.readAll());
        const auto match = started.match(said);
        if (match.hasMatch()) m_base = QStringLiteral("http://127.0.0.1:") + match.captured(1);
    }
    if (m_base.isEmpty()) {
        m_error = QStringLiteral("chromedriver named no port: ") + said;
        return false;
    }
    // The window size comes from the viewport, so 800×600 gives "--window-size=800,600". The
    // profile lives in the temporary directory, which goes away with this object.
    const QJsonObject chrome{
        {QStringLiteral("binary"), Chromium()},
        {QStringLiteral("args"),
         QJsonArray{
             QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
             QStringLiteral("--disable-gpu"), QStringLiteral("--disable-dev-shm-usage"),
             QStringLiteral("--no-first-run"), QStringLiteral("--hide-scrollbars"),
             QStringLiteral("--window-size=%1,%2").arg(viewport.width()).arg(viewport.height()),
             QStringLiteral("--user-data-dir=") + m_profile.path()}}};
    const QJsonObject capabilities{
        {QStringLiteral("alwaysMatch"),
         QJsonObject{{QStringLiteral("browserName"), QStringLiteral("chrome")},
                     {QStringLiteral("goog:chromeOptions"), chrome}}}};
    // Call gives the reply's "value" member, which for a new session holds sessionId. If it is
    // absent, Start fails with whatever reason Call left.
    const QJsonValue answer = Call("POST", QStringLiteral("/session"),
                                   QJsonObject{{QStringLiteral("capabilities"), capabilities}});
    const QString id = answer.toObject().value(QStringLiteral("sessionId")).toString();
    if (id.isEmpty()) return false;
    m_session = QStringLiteral("/session/") + id;
    return true;
}

// Call clears m_error before each request, so an empty m_error afterwards means this navigation
// succeeded.
bool CHeadlessBrowser::Open(const QString& url)
{
    Call("POST", m_session + QStringLiteral("/url"), QJsonObject{{QStringLiteral("url"), url}});
    return m_error.isEmpty();
}

QJsonValue CHeadlessBrowser::Run(const QString& script, const QJsonArray& args)
{
    return Call("POST", m_session + QStringLiteral("/execute/sync"),
                QJsonObject{{QStringLiteral("script"), script}, {QStringLiteral("args"), args}});
}

// The script runs at least once and then every 20 ms. A failing script yields undefined, which
// counts as false, so polling continues.
bool CHeadlessBrowser::WaitFor(const QString& script, int limitMs)
{
    const QDeadlineTimer limit(limitMs);
    while (true) {
        if (Run(script).toBool()) return true;
        if (limit.hasExpired()) break;
        QThread::msleep(20);
    }
    // A reason left by the last Run is kept, so a script error is not hidden by the generic
    // message.
    if (m_error.isEmpty()) m_error = QStringLiteral("never true: ") + script;
    return false;
}

QString CHeadlessBrowser::Element(const QString& css)
{
    const QJsonValue found =
        Call("POST", m_session + QStringLiteral("/element"),
             QJsonObject{{QStringLiteral("using"), QStringLiteral("css selector")},
                         {QStringLiteral("value"), css}});
    // When nothing matches, Call returns undefined, so the id is empty and the callers return
    // false.
    return found.toObject().value(kElementKey).toString();
}

bool CHeadlessBrowser::Click(const QString& css)
{
    const QString id = Element(css);
    if (id.isEmpty()) return false;
    Call("POST", m_session + QStringLiteral("/element/%1/click").arg(id), QJsonObject{});
    return m_error.isEmpty();
}

bool CHeadlessBrowser::Type(const QString& css, const QString& text)
{
    const QString id = Element(css);
    if (id.isEmpty()) return false;
    // Control+A selects what the field shows, so the text replaces it as a person's typing
    // would (WebDriver's clear would leave the field, and a page may refill an emptied field).
    QString keys = QString(QChar(0xE009)) + QLatin1Char('a') + QChar(0xE000) + text;
    keys.replace(QLatin1Char('\n'), QChar(0xE007)); // WebDriver's Enter key
    Call("POST", m_session + QStringLiteral("/element/%1/value").arg(id),
         QJsonObject{{QStringLiteral("text"), keys}});
    return m_error.isEmpty();
}

// Every move takes the element as its origin, so x is an offset from the element's centre. The
// pointer jumps to fromX, presses, passes the midpoint and toX over 100 ms each, then releases.
// For example, fromX -25 and toX 0 give a midpoint of -12, because integer division truncates
// toward zero.
bool CHeadlessBrowser::Drag(const QString& css, int fromX, int toX)
{
    const QString id = Element(css);
    if (id.isEmpty()) return false;
    const QJsonObject element{{kElementKey, id}};
    auto move = [&element](int x, int duration) {
        return QJsonObject{{QStringLiteral("type"), QStringLiteral("pointerMove")},
                           {QStringLiteral("origin"), element},
                           {QStringLiteral("x"), x},
                           {QStringLiteral("y"), 0},
                           {QStringLiteral("duration"), duration}};
    };
    const QJsonArray steps{move(fromX, 0),
                           QJsonObject{{QStringLiteral("type"), QStringLiteral("pointerDown")},
                                       {QStringLiteral("button"), 0}},
                           move((fromX + toX) / 2, 100), move(toX, 100),
                           QJsonObject{{QStringLiteral("type"), QStringLiteral("pointerUp")},
                                       {QStringLiteral("button"), 0}}};
    const QJsonObject finger{
        {QStringLiteral("type"), QStringLiteral("pointer")},
        {QStringLiteral("id"), QStringLiteral("finger")},
        {QStringLiteral("parameters"),
         QJsonObject{{QStringLiteral("pointerType"), QStringLiteral("mouse")}}},
        {QStringLiteral("actions"), steps}};
    Call("POST", m_session + QStringLiteral("/actions"),
         QJsonObject{{QStringLiteral("actions"), QJsonArray{finger}}});
    return m_error.isEmpty();
}

QJsonValue CHeadlessBrowser::Call(const QByteArray& verb, const QString& path,
                                  const QJsonValue& body)
{
    // Cleared first, so callers can read success from m_error after any call.
    m_error.clear();
    QNetworkRequest request(QUrl(m_base + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Only an object body is sent. The default empty value sends no data, as the session DELETE
    // needs.
    const QByteArray data = body.isObject()
                                ? QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact)
                                : QByteArray();
    QNetworkReply* reply = m_net->sendCustomRequest(request, verb, data);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The timer only ends a request that hangs. If the reply finished before exec, the loop is
    // skipped so that quit is not lost.
    QTimer::singleShot(kCallLimitMs, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    if (!reply->isFinished()) {
        // An aborted reply sets the error, so the value parsed below is discarded.
        reply->abort();
        m_error = QStringLiteral("no answer from chromedriver to ") + path;
    }
    const QJsonValue value =
        QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("value"));
    reply->deleteLater();
    if (!m_error.isEmpty()) return {};
    const QJsonObject object = value.toObject();
    // WebDriver reports failure as a value object holding "error". For example, "no such element"
    // with a multi-line message gives "no such element: " followed by the message's first line
    // only.
    if (object.contains(QStringLiteral("error"))) {
        m_error =
            object.value(QStringLiteral("error")).toString() + QStringLiteral(": ") +
            object.value(QStringLiteral("message")).toString().section(QLatin1Char('\n'), 0, 0);
        return {};
    }
    return value;
}

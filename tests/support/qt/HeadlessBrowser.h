#pragma once
#include <QJsonArray>
#include <QJsonValue>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QNetworkAccessManager;

// A headless Chromium driven through chromedriver over WebDriver's HTTP protocol, on loopback
// only, with a profile of its own that is removed afterwards. Every call waits for its answer
// (within a limit far above any normal answer) and reports failure rather than throwing.
class CHeadlessBrowser
{
public:
    CHeadlessBrowser();
    ~CHeadlessBrowser();
    CHeadlessBrowser(const CHeadlessBrowser&) = delete;
    CHeadlessBrowser& operator=(const CHeadlessBrowser&) = delete;

    // What is missing to run a browser here ("chromium", "chromedriver"); empty when nothing is.
    static QString Missing();

    // Starts chromedriver and a browser session with a window of `viewport` CSS pixels.
    bool Start(QSize viewport);
    bool Open(const QString& url);

    // Runs a script's body in the page (`return ...;` gives the value); an undefined value on
    // failure, with the reason in LastError().
    QJsonValue Run(const QString& script, const QJsonArray& args = {});
    // Runs the script until it returns true, for at most `limitMs`; a limit meant only to end a
    // test that hangs, never to time anything.
    bool WaitFor(const QString& script, int limitMs = 60000);

    bool Click(const QString& css);
    // Selects what the field holds and types the text over it (a "\n" presses Enter).
    bool Type(const QString& css, const QString& text);
    // Presses the pointer at `fromX` pixels right of the element's centre, moves to `toX` and
    // releases there, as a finger drags a fader.
    bool Drag(const QString& css, int fromX, int toX);

    QString LastError() const { return m_error; }

private:
    QJsonValue Call(const QByteArray& verb, const QString& path, const QJsonValue& body = {});
    QString Element(const QString& css);

    QTemporaryDir m_profile;
    QProcess m_driver;
    std::unique_ptr<QNetworkAccessManager> m_net;
    QString m_base;    // http://127.0.0.1:PORT
    QString m_session; // /session/ID
    QString m_error;
};

// The remote page in a real headless browser, served by `vrkctl serve` from the simulated
// processor: what a finger does on the page reaches the processor, what another client changes
// reaches the page, and the page tells what the program refuses and when the processor is gone.
#include "cli/ParameterTexts.h"
#include "device/PanelFamily.h"
#include "sim/SimProcessor.h"
#include "support/qt/HeadlessBrowser.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QString kVrkctl = QStringLiteral(VRK_BINARY_DIR "/src/vrkctl");
constexpr int kModel = 3; // 4 in/8 out: its wait limit holds on a busy machine

// Ends only a test that hangs; every wait below is for a condition.
constexpr int kLimitMs = 60000;

// A script's body that reads one shown value of the page.
QString FieldText(const QString& name)
{
    return QStringLiteral(
               "return document.querySelector('input[inputmode][data-name=\"%1\"]').value;")
        .arg(name);
}

class RemotePage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString missing = CHeadlessBrowser::Missing();
        if (!missing.isEmpty())
            GTEST_SKIP() << "the browser test needs Debian's chromium and chromium-driver (not "
                            "installed: "
                         << missing.toStdString() << "; scripts/deps installs them)";
        std::string error;
        ASSERT_TRUE(m_sim.Start(&error)) << error;
        StartServer();
        ASSERT_FALSE(m_address.isEmpty());
        ASSERT_TRUE(m_browser.Start(QSize(390, 844))) << m_browser.LastError().toStdString();
        ASSERT_TRUE(m_browser.Open(m_address + QStringLiteral("#token=") + m_token))
            << m_browser.LastError().toStdString();
        ASSERT_TRUE(m_browser.WaitFor(
            QStringLiteral("return document.body.dataset.ready === '1' && "
                           "document.querySelector('#state').textContent === 'connected';")))
            << m_browser.LastError().toStdString();
    }

    void TearDown() override
    {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        if (!m_server.waitForFinished(30000)) m_server.kill();
        m_server.waitForFinished(30000);
    }

    // vrkctl serve on the simulated processor, on a free loopback port it names.
    void StartServer()
    {
        const QString tokenFile = m_dir.filePath(QStringLiteral("token"));
        m_server.setWorkingDirectory(m_dir.path());
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(kVrkctl,
                       {QStringLiteral("serve"), QStringLiteral("--port"),
                        QString::fromStdString(m_sim.SlavePath()), QStringLiteral("--model"),
                        QStringLiteral("4800"), QStringLiteral("--listen"),
                        QStringLiteral("127.0.0.1:0"), QStringLiteral("--token-file"), tokenFile});
        ASSERT_TRUE(m_server.waitForStarted(30000));
        static const QRegularExpression serving(QStringLiteral("^serving (http://\\S+/)"));
        const QDeadlineTimer limit(kLimitMs);
        while (!m_server.canReadLine() && !limit.hasExpired())
            if (!m_server.waitForReadyRead(1000) && m_server.state() == QProcess::NotRunning) break;
        const QString line = QString::fromUtf8(m_server.readLine()).trimmed();
        const auto match = serving.match(line);
        ASSERT_TRUE(match.hasMatch())
            << "first line: " << line.toStdString()
            << "; errors: " << m_server.readAllStandardError().toStdString();
        QFile file(tokenFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        m_token = QString::fromUtf8(file.readAll()).trimmed();
        ASSERT_FALSE(m_token.isEmpty());
        m_address = match.captured(1);
    }

    // The text of a parameter as the simulated processor holds it.
    std::string Held(const std::string& name) const
    {
        for (const auto& [n, text] : Vrkctl::Snapshot(m_sim.Program(0), *FamilyOfModel(kModel)))
            if (n == name) return text;
        return {};
    }

    // Another client's edit through the API: the status it answers.
    int Patch(const QJsonObject& values)
    {
        QNetworkRequest request(QUrl(m_address + QStringLiteral("api/v1/parameters")));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setRawHeader("Authorization", "Bearer " + m_token.toUtf8());
        QNetworkReply* reply =
            m_net.sendCustomRequest(request, "PATCH", QJsonDocument(values).toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(kLimitMs, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }

    // Waits until the processor holds `text` for the parameter.
    bool ProcessorHolds(const std::string& name, const std::string& text) const
    {
        const QDeadlineTimer limit(kLimitMs);
        while (Held(name) != text && !limit.hasExpired())
            QThread::msleep(20);
        return Held(name) == text;
    }

    // Waits until the page shows `shown` for the parameter and the processor holds it.
    bool PageAndProcessorHold(const QString& name, const QString& shown)
    {
        const QDeadlineTimer limit(kLimitMs);
        while (!limit.hasExpired()) {
            if (m_browser.Run(FieldText(name)).toString() == shown &&
                Held(name.toStdString()) == shown.toStdString())
                return true;
            QThread::msleep(20);
        }
        return false;
    }

    CSimProcessor m_sim{kModel, 1};
    QTemporaryDir m_dir;
    QProcess m_server;
    QNetworkAccessManager m_net;
    QString m_address; // http://127.0.0.1:PORT/
    QString m_token;
    CHeadlessBrowser m_browser;
};

TEST_F(RemotePage, FaderAndBandSwitchReachTheProcessorAndAnotherClientsEditReachesThePage)
{
    // A finger drags CH1's fader down: the page, the fader and the processor end on one step.
    const QString fader = QStringLiteral("input[type=range][data-name=\"CH1.gain\"]");
    ASSERT_TRUE(m_browser.Drag(fader, -100, -60)) << m_browser.LastError().toStdString();
    const QDeadlineTimer limit(kLimitMs);
    QString gain;
    while (!limit.hasExpired()) {
        const QJsonArray shown =
            m_browser
                .Run(QStringLiteral("const f = document.querySelector('%1');"
                                    "return [document.querySelector('input[inputmode][data-name="
                                    "\"CH1.gain\"]').value, (f.value * 0.1 - 40).toFixed(1)];")
                         .arg(fader))
                .toArray();
        gain = shown.at(0).toString();
        if (gain == shown.at(1).toString() && gain != QStringLiteral("0.0") &&
            Held("CH1.gain") == gain.toStdString())
            break;
        QThread::msleep(20);
    }
    ASSERT_FALSE(limit.hasExpired())
        << "page " << gain.toStdString() << ", processor " << Held("CH1.gain");

    // Another client changes band 1 while the page shows CH1's equaliser.
    ASSERT_TRUE(m_browser.Click(QStringLiteral("nav button[data-tab=eq]")))
        << m_browser.LastError().toStdString();
    ASSERT_TRUE(m_browser.Click(QStringLiteral("button[data-select=CH1]")))
        << m_browser.LastError().toStdString();
    ASSERT_EQ(Patch({{QStringLiteral("CH1.eq1.gain"), QStringLiteral("-3.0")}}), 200);
    ASSERT_EQ(Patch({{QStringLiteral("CH1.eq1.bypass"), QStringLiteral("yes")}}), 200);
    const QString bandSwitch = QStringLiteral("button[data-name=\"CH1.eq1.bypass\"]");
    ASSERT_TRUE(m_browser.WaitFor(
        QStringLiteral(
            "return document.querySelector('input[inputmode][data-name=\"CH1.eq1.gain\"]')"
            ".value === '-3.0' && document.querySelector('%1').textContent === 'Bypass';")
            .arg(bandSwitch)))
        << m_browser.LastError().toStdString();

    // The band switched on from the page: the processor holds it with its gain, and the fader's.
    ASSERT_TRUE(m_browser.Click(bandSwitch)) << m_browser.LastError().toStdString();
    ASSERT_TRUE(m_browser.WaitFor(
        QStringLiteral("return document.querySelector('%1').textContent === 'On';")
            .arg(bandSwitch)));
    EXPECT_TRUE(ProcessorHolds("CH1.eq1.bypass", "no"));
    EXPECT_EQ(Held("CH1.eq1.gain"), "-3.0");
    EXPECT_EQ(Held("CH1.gain"), gain.toStdString());
    // The curve the page draws is the program's: every grid point of the channel.
    EXPECT_TRUE(m_browser.WaitFor(
        QStringLiteral("const s = document.querySelector('svg');"
                       "return s.dataset.channel === 'CH1' && s.dataset.points === '241';")));

    // Undo takes back the page's own edits, newest first, and leaves the other client's (a
    // switched-off band's gain shows on the page; the processor keeps such a band flat).
    ASSERT_TRUE(m_browser.Click(QStringLiteral("#undo"))) << m_browser.LastError().toStdString();
    EXPECT_TRUE(m_browser.WaitFor(
        QStringLiteral("return document.querySelector('%1').textContent === 'Bypass';")
            .arg(bandSwitch)));
    EXPECT_TRUE(ProcessorHolds("CH1.eq1.bypass", "yes"));
    ASSERT_TRUE(m_browser.Click(QStringLiteral("#undo"))) << m_browser.LastError().toStdString();
    EXPECT_TRUE(PageAndProcessorHold(QStringLiteral("CH1.gain"), QStringLiteral("0.0")));
    EXPECT_EQ(m_browser.Run(FieldText(QStringLiteral("CH1.eq1.gain"))).toString(),
              QStringLiteral("-3.0"));
    EXPECT_EQ(Held("CH1.eq1.bypass"), "yes");

    // The meters move with the processor's levels.
    EXPECT_TRUE(m_browser.WaitFor(QStringLiteral("window.seen = window.seen || new Set();"
                                                 "window.seen.add([...document.querySelectorAll('["
                                                 "data-meter]')].map(m => m.dataset.level).join());"
                                                 "return window.seen.size >= 3;")));
}

TEST_F(RemotePage, TypedValuesAreHeldToStepsAndARefusalShowsTheProgramsMessage)
{
    struct Case
    {
        QString name, typed;
        QString held;    // what the page and the processor then show
        QString refusal; // else the part of the program's message the page shows
    };
    const Case cases[] = {
        // The page hands the typed text to the program, which takes the step the editors'
        // field would: the one below.
        {"CH1.gain", "-6.04", "-6.1", {}},
        {"CH2.delay", "3.4", "3.402", {}},
        {"CH1.gain", "30", "-6.1", "CH1.gain=30: Out of Range (-40.0 to 12.0 dB)"},
        {"CH2.delay", "soon", "3.402", "CH2.delay=soon: not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " typed " + c.typed.toStdString());
        ASSERT_TRUE(m_browser.Type(QStringLiteral("input[inputmode][data-name=\"%1\"]").arg(c.name),
                                   c.typed + '\n'))
            << m_browser.LastError().toStdString();
        if (!c.refusal.isEmpty()) {
            EXPECT_TRUE(m_browser.WaitFor(
                QStringLiteral("const m = document.querySelector('#msg');"
                               "return !m.hidden && m.textContent.includes('%1');")
                    .arg(c.refusal)))
                << m_browser.LastError().toStdString();
            m_browser.Run(QStringLiteral("document.querySelector('#msg').hidden = true;"));
        }
        EXPECT_TRUE(PageAndProcessorHold(c.name, c.held));
    }
}

TEST_F(RemotePage, EveryControlOnEveryTabTakesAThumbAndThePageComesInOneSmallTransfer)
{
    const QJsonArray small =
        m_browser
            .Run(QStringLiteral(
                "const small = [];"
                "for (const tab of document.querySelectorAll('nav button')) {"
                "  tab.click();"
                "  for (const e of document.querySelectorAll('button, input, select')) {"
                "    const r = e.getBoundingClientRect();"
                "    if (e.offsetParent && (r.width < 44 || r.height < 44))"
                "      small.push(tab.textContent + ': ' + (e.dataset.name || e.textContent) +"
                "                 ' ' + Math.round(r.width) + ' x ' + Math.round(r.height));"
                "  }"
                "}"
                "return small;"))
            .toArray();
    EXPECT_TRUE(small.isEmpty()) << QJsonDocument(small).toJson().toStdString();
    // The document is the whole page: nothing else is fetched but the API.
    const QJsonArray sizes =
        m_browser
            .Run(QStringLiteral(
                "return [performance.getEntriesByType('navigation')[0].encodedBodySize,"
                "        performance.getEntriesByType('resource')"
                "          .filter(r => !new URL(r.name).pathname.startsWith('/api/')).length];"))
            .toArray();
    EXPECT_LT(sizes.at(0).toInt(), 150 * 1024);
    EXPECT_EQ(sizes.at(1).toInt(), 0);
}

TEST_F(RemotePage, AProcessorThatGoesAwayIsShownDisconnected)
{
    m_sim.Unplug();
    EXPECT_TRUE(m_browser.WaitFor(QStringLiteral(
        "return document.querySelector('#state').textContent.startsWith('disconnected');")))
        << m_browser.LastError().toStdString();
}

} // namespace

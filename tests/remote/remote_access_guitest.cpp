#include "app/PanelHistory.h"
#include "editors/EditorSimFixture.h"
#include "editors/GainPage.h"
#include "editors/TabbedEditorWindow.h"
#include "manage/RemoteAccessDlg.h"
#include "model/Audio_Data.h"
#include "remote/RemoteServer.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSpinBox>
#include <QTcpServer>
#include <QWebSocket>

#include <memory>

// The panel's "Remote Access" window over a panel connected to the simulated processor: the
// address with its token and its QR code, the pages it counts, an edit in the program's editor
// reaching a page, and an edit from a page showing in the open editor as one undo step.
namespace {

constexpr int kModel = 3;
constexpr int kOutGainTab = 1;

// A port free at this moment, for the window's port field.
int FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class RemoteAccessTest : public EditorSimFixture
{
protected:
    CGainPage* OpenOutputGain(CDevicePanel& panel)
    {
        panel.OpenEditor(EditorSlot::output, false, 0, kOutGainTab);
        auto* window = dynamic_cast<CTabbedEditorWindow*>(panel.Editor(EditorSlot::output));
        return window ? dynamic_cast<CGainPage*>(window->Page(kOutGainTab)) : nullptr;
    }

    int Patch(CRemoteAccessDlg& window, const QByteArray& body)
    {
        QNetworkRequest request(
            QUrl(QString("http://127.0.0.1:%1/api/v1/parameters").arg(window.Server().Port())));
        request.setRawHeader("Authorization", "Bearer " + window.Server().Token());
        std::unique_ptr<QNetworkReply> reply(network.sendCustomRequest(request, "PATCH", body));
        EXPECT_TRUE(WaitFor([&] { return reply->isFinished(); }));
        return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    }

    QNetworkAccessManager network;
};

TEST_F(RemoteAccessTest, ServesThePanelToPagesBothWays)
{
    CDevicePanel& panel = Connect(kModel);
    CRemoteAccessDlg& window = CRemoteAccessDlg::ShowFor(panel);
    EXPECT_EQ(&CRemoteAccessDlg::ShowFor(panel), &window) << "one window per panel";
    EXPECT_EQ(window.AddressLabel()->text(), "Stopped.");
    EXPECT_FALSE(window.NetworkChoice()->isChecked()) << "this machine only, unless chosen";

    const int port = FreePort();
    window.PortChoice()->setValue(port);
    QTest::mouseClick(window.StartButton(), Qt::LeftButton);
    ASSERT_TRUE(window.Server().IsRunning());
    const QString address = QString("http://127.0.0.1:%1/#token=%2")
                                .arg(port)
                                .arg(QString::fromUtf8(window.Server().Token()));
    EXPECT_EQ(window.PageAddress(), address);
    EXPECT_TRUE(window.AddressLabel()->text().endsWith(address));
    EXPECT_FALSE(window.QrLabel()->pixmap().isNull());
    EXPECT_FALSE(window.PortChoice()->isEnabled());

    QWebSocket page;
    std::vector<QJsonObject> heard;
    QObject::connect(&page, &QWebSocket::textMessageReceived, &page, [&](const QString& text) {
        heard.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    page.open(QUrl(QString("ws://127.0.0.1:%1/api/v1/live").arg(port)));
    ASSERT_TRUE(WaitFor([&] { return page.state() == QAbstractSocket::ConnectedState; }));
    page.sendTextMessage(
        QString(R"({"token":"%1"})").arg(QString::fromUtf8(window.Server().Token())));
    ASSERT_TRUE(WaitFor([&] { return window.PagesLabel()->text() == "Pages connected: 1"; }));

    // The operator types into the program's editor: the page hears it as the program's.
    CGainPage* gain = OpenOutputGain(panel);
    ASSERT_NE(gain, nullptr);
    Type(gain->GainEdit(0), "-6.0");
    EXPECT_TRUE(WaitFor([&] {
        return std::any_of(heard.begin(), heard.end(), [](const QJsonObject& m) {
            return m.value("source") == "program" &&
                   m.value("values").toObject().value("CH1.gain") == "-6.0";
        });
    }));

    // A page's edit: the open editor shows it, and it is one step of the panel's history.
    panel.History().Commit();
    const int steps = panel.History().Stack().count();
    ASSERT_EQ(Patch(window, R"({"CH2.gain":"-3"})"), 200);
    EXPECT_EQ(gain->GainEdit(1)->text(), "-3.0");
    EXPECT_EQ(panel.History().Stack().count(), steps + 1);
    panel.History().Undo();
    EXPECT_EQ(gain->GainEdit(1)->text(), "0.0");
    EXPECT_TRUE(WaitFor([&] { return panel.Logic().IsSettled(); }));

    QTest::mouseClick(window.StartButton(), Qt::LeftButton);
    EXPECT_FALSE(window.Server().IsRunning());
    EXPECT_EQ(window.PagesLabel()->text(), "Pages connected: 0");
    EXPECT_TRUE(window.PageAddress().isEmpty());
    EXPECT_TRUE(window.QrLabel()->pixmap().isNull());
}

} // namespace

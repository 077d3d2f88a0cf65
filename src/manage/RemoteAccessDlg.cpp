/*
 * Shows a window that starts and stops the remote-control server for one panel and tells the user
 * how to reach it. Host adapts the panel to IRemoteHost. The server gets the panel logic through
 * it and calls RemoteEdited after a page edits something, which commits one history step and
 * refreshes the panel's views. Start builds the server options from the checkbox and port, then
 * forms the page address from the server's port and token. ShowState rebuilds the window from
 * whether the server runs, and ShowPages follows the server's page-count signal. ShowFor reuses
 * one window per panel.
 */
#include "manage/RemoteAccessDlg.h"

#include "app/DevicePanel.h"
#include "app/PanelHistory.h"
#include "remote/QrCode.h"
#include "remote/RemoteHost.h"
#include "remote/RemoteServer.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkInterface>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int kQrModulePixels = 4;
constexpr int kQrQuietModules = 4;

// Each module is drawn as a 4x4 pixel square inside a white border 4 modules wide. For example, 25
// modules give a side of (25+8)*4 = 132 pixels. An empty pixmap is returned if encoding yields no
// modules.
QPixmap QrPixmap(const QString& text)
{
    const QrModules modules = EncodeQr(text.toStdString());
    if (modules.size == 0) return {};
    const int side = (modules.size + 2 * kQrQuietModules) * kQrModulePixels;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < modules.size; ++y)
        for (int x = 0; x < modules.size; ++x)
            if (modules.IsDark(x, y))
                painter.fillRect((x + kQrQuietModules) * kQrModulePixels,
                                 (y + kQrQuietModules) * kQrModulePixels, kQrModulePixels,
                                 kQrModulePixels, Qt::black);
    return QPixmap::fromImage(image);
}

// The address a phone on the network reaches this machine by: its first IPv4 address that is
// not the loopback, else the loopback.
QString NetworkAddress()
{
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();
    return QStringLiteral("127.0.0.1");
}

} // namespace

// The panel behind the remote: an edit from a page is one step of the panel's history, and the
// strips, the curves and the open editors show it.
class CRemoteAccessDlg::Host : public IRemoteHost
{
public:
    explicit Host(CDevicePanel& panel) : m_panel(panel) {}
    CPanelLogic& Logic() override { return m_panel.Logic(); }
    void RemoteEdited() override
    {
        m_panel.History().Commit(QStringLiteral("Remote Edit"));
        m_panel.RefreshStrips();
        m_panel.RedrawGraph();
        m_panel.RefreshEditors();
    }

private:
    CDevicePanel& m_panel;
};

CRemoteAccessDlg::CRemoteAccessDlg(CDevicePanel& panel)
    : QWidget(&panel, Qt::Window), m_host(std::make_unique<Host>(panel)),
      m_server(std::make_unique<CRemoteServer>(*m_host))
{
    setWindowTitle(QStringLiteral("Remote Access - ") + panel.Title());
    m_pNetwork = new QCheckBox(QStringLiteral("Phones and tablets on this network may connect"));
    m_pPort = new QSpinBox;
    // Ports below 1024 are excluded.
    m_pPort->setRange(1024, 65535);
    m_pPort->setValue(CRemoteServer::kDefaultPort);
    m_pStart = new QPushButton(QStringLiteral("Start"));
    m_pAddress = new QLabel;
    m_pAddress->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pAddress->setWordWrap(true);
    m_pQr = new QLabel;
    m_pQr->setAlignment(Qt::AlignCenter);
    m_pPages = new QLabel;

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Port:"), m_pPort);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pStart);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pNetwork);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(m_pAddress);
    layout->addWidget(m_pQr);
    layout->addWidget(m_pPages);

    // The single button toggles the server, and ShowState relabels it to match.
    connect(m_pStart, &QPushButton::clicked, this, [this] {
        if (m_server->IsRunning())
            Stop();
        else
            Start();
    });
    connect(m_server.get(), &CRemoteServer::PagesChanged, this,
            [this](int count) { ShowPages(count); });
    connect(&panel, &CDevicePanel::TitleChanged, this, [this](const QString& title) {
        setWindowTitle(QStringLiteral("Remote Access - ") + title);
    });
    ShowState();
}

CRemoteAccessDlg::~CRemoteAccessDlg() = default;

CRemoteAccessDlg& CRemoteAccessDlg::ShowFor(CDevicePanel& panel)
{
    // The window is parented to the panel, so this finds the one an earlier call created and
    // reuses it.
    auto* window = panel.findChild<CRemoteAccessDlg*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) window = new CRemoteAccessDlg(panel);
    window->show();
    window->raise();
    window->activateWindow();
    return *window;
}

bool CRemoteAccessDlg::Start()
{
    CRemoteServer::Options options;
    const bool network = m_pNetwork->isChecked();
    // Unticked, the server listens on loopback only; ticked, it listens on every IPv4 interface.
    options.address = network ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress::LocalHost;
    options.port = static_cast<quint16>(m_pPort->value());
    QString problem;
    // On failure the server's problem text is shown in the address label, and no page address is
    // kept.
    if (!m_server->Start(options, &problem)) {
        ShowState(problem);
        return false;
    }
    const QString host = network ? NetworkAddress() : QStringLiteral("127.0.0.1");
    m_pageAddress = QString("http://%1:%2/#token=%3")
                        .arg(host)
                        .arg(m_server->Port())
                        .arg(QString::fromUtf8(m_server->Token()));
    ShowState();
    return true;
}

void CRemoteAccessDlg::Stop()
{
    m_server->Stop();
    // The address is cleared so a later ShowState shows no stale link.
    m_pageAddress.clear();
    ShowState();
}

void CRemoteAccessDlg::ShowState(const QString& problem)
{
    const bool running = m_server->IsRunning();
    m_pStart->setText(running ? QStringLiteral("Stop") : QStringLiteral("Start"));
    // The network and port controls are disabled while running because they take effect only at
    // Start.
    m_pNetwork->setEnabled(!running);
    m_pPort->setEnabled(!running);
    if (running) {
        // A page on this machine only is no use to a phone: say how to let phones in.
        const QString lead = m_pNetwork->isChecked()
                                 ? QStringLiteral("Open this address on the phone or tablet, or "
                                                  "scan the code:\n")
                                 : QStringLiteral("This machine only (stop and tick the box above "
                                                  "for phones and tablets):\n");
        m_pAddress->setText(lead + m_pageAddress);
        m_pQr->setPixmap(QrPixmap(m_pageAddress));
    } else {
        m_pAddress->setText(problem.isEmpty() ? QStringLiteral("Stopped.")
                                              : QStringLiteral("Cannot start: ") + problem);
        m_pQr->clear();
    }
    // The page count and window size are refreshed on every state change; adjustSize fits the
    // window to the code image appearing or going.
    ShowPages(m_server->PageCount());
    adjustSize();
}

void CRemoteAccessDlg::ShowPages(int count)
{
    m_pPages->setText(QStringLiteral("Pages connected: %1").arg(count));
}

#pragma once
#include <QWidget>

#include <memory>

class CDevicePanel;
class CRemoteServer;
class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

// "Remote Access": the panel's remote page and API for phones and tablets. Starts and stops the
// server, shows the page's address with its token as text and as a QR code, and how many pages
// are connected. It belongs to its panel and keeps serving while hidden.
class CRemoteAccessDlg : public QWidget
{
    Q_OBJECT
public:
    explicit CRemoteAccessDlg(CDevicePanel& panel);
    ~CRemoteAccessDlg() override;

    // The panel's window (made on first use), shown and raised.
    static CRemoteAccessDlg& ShowFor(CDevicePanel& panel);

    CRemoteServer& Server() { return *m_server; }
    // Starts with the choices made in the window; false (and the reason shown) when it cannot.
    bool Start();
    void Stop();
    // The page's address with its token, as the QR code holds it; empty while stopped.
    QString PageAddress() const { return m_pageAddress; }

    QCheckBox* NetworkChoice() const { return m_pNetwork; }
    QSpinBox* PortChoice() const { return m_pPort; }
    QPushButton* StartButton() const { return m_pStart; }
    QLabel* AddressLabel() const { return m_pAddress; }
    QLabel* QrLabel() const { return m_pQr; }
    QLabel* PagesLabel() const { return m_pPages; }

private:
    class Host;
    void ShowState(const QString& problem = {});
    void ShowPages(int count);

    std::unique_ptr<Host> m_host;
    std::unique_ptr<CRemoteServer> m_server;
    QString m_pageAddress;
    QCheckBox* m_pNetwork;
    QSpinBox* m_pPort;
    QPushButton* m_pStart;
    QLabel* m_pAddress;
    QLabel* m_pQr;
    QLabel* m_pPages;
};

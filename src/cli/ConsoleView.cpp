#include "cli/ConsoleView.h"

#include "device/PanelLogic.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

namespace {
// The transfer box has no time limit of its own: the link's wait limit ends a dead transfer.
// This is only a last guard against a hang.
constexpr int kTransferGuardMs = 30 * 60 * 1000;
constexpr int kCheckEveryMs = 2;
} // namespace

void CConsoleView::SetPort(std::string port, int deviceId)
{
    m_port.port = std::move(port);
    m_port.deviceId = deviceId;
}

std::optional<PortChoice> CConsoleView::ChoosePortAndId(const std::string& /*presetPort*/)
{
    return m_port;
}

void CConsoleView::WaitWhileBusy()
{
    if (!m_logic) return;
    WaitUntil(
        [this] {
            if (m_onWait) m_onWait();
            return !m_logic->IsBusy();
        },
        kTransferGuardMs);
}

void CConsoleView::ShowMessage(const std::string& text, MessageIcon /*icon*/)
{
    m_messages.push_back(text);
    m_err << text << '\n';
    m_err.flush();
}

std::optional<std::string> CConsoleView::ChooseFile(const FileRequest& /*request*/)
{
    if (m_file.empty()) return std::nullopt;
    return m_file;
}

bool CConsoleView::Said(const std::string& text) const
{
    return std::find(m_messages.begin(), m_messages.end(), text) != m_messages.end();
}

bool CConsoleView::WaitUntil(const std::function<bool()>& done, int limitMs)
{
    if (done()) return true;
    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || elapsed.elapsed() >= limitMs) loop.quit();
    });
    check.start(kCheckEveryMs);
    loop.exec();
    return done();
}

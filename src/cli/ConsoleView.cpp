#include "cli/ConsoleView.h"

#include "cli/Interrupt.h"
#include "cli/Tasks.h"
#include "device/PanelLogic.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace {
// The transfer box has no time limit of its own: the link's wait limit ends a dead transfer.
// This is only a last guard against a hang.
constexpr int kTransferGuardMs = 30 * 60 * 1000;
constexpr int kCheckEveryMs = 2;
bool g_rs485 = false;
} // namespace

CRs485Scope::CRs485Scope(bool on) : m_bPrevious(std::exchange(g_rs485, on)) {}

CRs485Scope::~CRs485Scope()
{
    g_rs485 = m_bPrevious;
}

bool CRs485Scope::Current()
{
    return g_rs485;
}

void CConsoleView::SetPort(std::string port, int deviceId)
{
    m_port.port = std::move(port);
    m_port.deviceId = deviceId;
}

std::optional<PortChoice> CConsoleView::ChoosePortAndId(const std::string& /*presetPort*/)
{
    PortChoice choice = m_port;
    choice.rs485 = CRs485Scope::Current();
    return choice;
}

void CConsoleView::WaitWhileBusy()
{
    if (!m_logic) return;
    WaitUntil(
        [this] {
            if (m_onWait) m_onWait();
            // Ctrl+C: the transfer stops after the message on the line.
            if (Interrupted()) m_logic->CancelTransfer();
            return !m_logic->IsBusy();
        },
        kTransferGuardMs);
}

void CConsoleView::ShowMessage(const std::string& text, MessageIcon /*icon*/)
{
    m_messages.push_back(text);
    if (m_beforeMessage) m_beforeMessage();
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
    // A message's first line is its text; the lines under it say why.
    return std::any_of(m_messages.begin(), m_messages.end(), [&text](const std::string& said) {
        return said.compare(0, said.find('\n'), text) == 0;
    });
}

bool CConsoleView::WaitUntil(const std::function<bool()>& done, int limitMs)
{
    if (done()) return true;
    QElapsedTimer elapsed;
    elapsed.start();
    // A command among several: the others go on while this one waits.
    if (Vrkctl::CTaskGroup::CurrentTask() >= 0) {
        while (!done() && elapsed.elapsed() < limitMs)
            Vrkctl::CTaskGroup::Yield();
        return done();
    }
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done() || elapsed.elapsed() >= limitMs) loop.quit();
    });
    check.start(kCheckEveryMs);
    loop.exec();
    return done();
}

#include "link/ui/DisplayDlg.h"

#include "controls/FontStatic.h"
#include "platform/DialogKeys.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>

namespace {

constexpr ControlSpec kControls[] = {
    {CDisplayDlg::IDC_TEXT, ControlKind::Custom, "", 8, 10, 170, 22},
    {CDisplayDlg::IDC_PROGRESS, ControlKind::Custom, "", 14, 40, 158, 12},
};
constexpr DialogTemplate kDisplay{CDisplayDlg::IDD, "Connecting", 186, 62, "MS Sans Serif", 8,
                                  kControls};

QWidget* MakeControl(const ControlSpec& spec, QWidget* form)
{
    if (spec.id == CDisplayDlg::IDC_TEXT) return new CFontStatic(QString(), form);
    auto* bar = new QProgressBar(form);
    bar->setTextVisible(true);
    bar->setAlignment(Qt::AlignCenter);
    return bar;
}

} // namespace

CDisplayDlg::CDisplayDlg(QWidget* parent)
    : CDialogBase(kDisplay, parent, MakeControl), m_pLabel(ControlAs<CFontStatic>(IDC_TEXT)),
      m_pProgress(ControlAs<QProgressBar>(IDC_PROGRESS))
{
    setModal(true);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(kTimerId); });
    m_pProgress->hide();
}

void CDisplayDlg::SetProgressSource(std::function<TransferProgress()> progress)
{
    m_progress = std::move(progress);
    m_pProgress->setVisible(bool(m_progress));
    ShowProgress();
}

void CDisplayDlg::showEvent(QShowEvent* event)
{
    m_pLabel->SetTextStyle(QStringLiteral("transmitting Data"), 20, kNavy, 0x21);
    m_nBlink = 1;
    m_nTicks = 0;
    ShowProgress();
    m_timer.start();
    CDialogBase::showEvent(event);
}

void CDisplayDlg::ShowProgress()
{
    if (!m_progress) return;
    const TransferProgress now = m_progress();
    m_pProgress->setRange(0, std::max(now.total, 1));
    m_pProgress->setValue(std::clamp(now.written, 0, std::max(now.total, 1)));
    m_pProgress->setFormat(QStringLiteral("%1 of %2 messages").arg(now.written).arg(now.total));
}

void CDisplayDlg::OnTimer(int timerId)
{
    if (timerId != kTimerId) return;
    ++m_nTicks;
    if (m_busy && m_busy()) {
        const int before = m_nBlink;
        m_nBlink = !m_nBlink;
        m_pLabel->SetTextColor(before ? kRed : kNavy);
        ShowProgress();
        return;
    }
    ShowProgress();
    m_timer.stop();
    done(QDialog::Accepted);
}

void CDisplayDlg::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape are swallowed: the box keeps the focus and stays open.
    if (!KeepOpenOnEnterOrEscape(*this, *event)) CDialogBase::keyPressEvent(event);
}

void CDisplayDlg::closeEvent(QCloseEvent* event)
{
    // The window's close command does nothing; only the busy flag ends the box.
    event->ignore();
}

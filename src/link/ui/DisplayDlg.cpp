/*
 * Shows a modal box while the panel transfers data, until the panel's busy flag is found clear.
 * The timer, started in showEvent, calls OnTimer every kTickMs. While the flag is set, each tick
 * swaps the label's colour, refreshes the progress bar and re-decides whether Cancel may be
 * pressed. The first tick that finds the flag clear, or finds no flag set, stops the timer and
 * accepts. Cancel calls the panel's cancel function at most once per showing; closing is left to
 * the flag.
 */
#include "link/ui/DisplayDlg.h"

#include "controls/FontStatic.h"
#include "platform/DialogKeys.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr ControlSpec kControls[] = {
    {CDisplayDlg::IDC_TEXT, ControlKind::Custom, "", 8, 10, 170, 22},
    {CDisplayDlg::IDC_PROGRESS, ControlKind::Custom, "", 14, 40, 158, 12},
    {CDisplayDlg::IDC_CANCEL, ControlKind::PushButton, "Cancel", 68, 58, 50, 14},
};
constexpr DialogTemplate kDisplay{CDisplayDlg::IDD, "Connecting", 186, 80, "MS Sans Serif", 8,
                                  kControls};

QWidget* MakeControl(const ControlSpec& spec, QWidget* form)
{
    // The text and the progress bar are built here; the Cancel button comes from its PushButton
    // row.
    if (spec.id == CDisplayDlg::IDC_TEXT) return new CFontStatic(QString(), form);
    if (spec.id != CDisplayDlg::IDC_PROGRESS) return nullptr;
    auto* bar = new QProgressBar(form);
    bar->setTextVisible(true);
    bar->setAlignment(Qt::AlignCenter);
    return bar;
}

} // namespace

CDisplayDlg::CDisplayDlg(QWidget* parent)
    : CDialogBase(kDisplay, parent, MakeControl), m_pLabel(ControlAs<CFontStatic>(IDC_TEXT)),
      m_pProgress(ControlAs<QProgressBar>(IDC_PROGRESS)),
      m_pCancel(ControlAs<QPushButton>(IDC_CANCEL))
{
    // Enter belongs to no button here: the box swallows it.
    m_pCancel->setAutoDefault(false);
    // Stays disabled until SetCancel hands in both functions and the allowed check passes.
    m_pCancel->setEnabled(false);
    setModal(true);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(kTimerId); });
    // Hidden until SetProgressSource gives a source.
    m_pProgress->hide();
}

void CDisplayDlg::SetProgressSource(std::function<TransferProgress()> progress)
{
    m_progress = std::move(progress);
    // An empty function hides the bar again.
    m_pProgress->setVisible(bool(m_progress));
    ShowProgress();
}

void CDisplayDlg::SetCancel(std::function<bool()> allowed, std::function<void()> cancel)
{
    m_cancelAllowed = std::move(allowed);
    m_cancel = std::move(cancel);
    EnableCancel();
}

void CDisplayDlg::EnableCancel()
{
    m_pCancel->setEnabled(!m_bCancelPressed && m_cancel && m_cancelAllowed && m_cancelAllowed());
}

void CDisplayDlg::OnCancel()
{
    // Only the button comes here: Escape and the window's close are swallowed before.
    EnableCancel();
    // Checked again at the press, since the allowed answer may have changed since the last tick.
    if (!m_pCancel->isEnabled()) return;
    m_bCancelPressed = true;
    m_pCancel->setEnabled(false);
    m_cancel();
}

void CDisplayDlg::showEvent(QShowEvent* event)
{
    // Every showing resets the blink, the tick count and the pressed state, so a box can be shown
    // again.
    m_pLabel->SetTextStyle(QStringLiteral("transmitting Data"), 20, kNavy, 0x21);
    m_nBlink = 1;
    m_nTicks = 0;
    m_bCancelPressed = false;
    ShowProgress();
    EnableCancel();
    m_timer.start();
    CDialogBase::showEvent(event);
}

void CDisplayDlg::ShowProgress()
{
    if (!m_progress) return;
    const TransferProgress now = m_progress();
    // The range is at least 0..1 because a 0..0 range draws a busy indicator. A total of 0 shows
    // an empty bar with "0 of 0 messages"; the text shows the counts unclamped.
    m_pProgress->setRange(0, std::max(now.total, 1));
    m_pProgress->setValue(std::clamp(now.written, 0, std::max(now.total, 1)));
    m_pProgress->setFormat(QStringLiteral("%1 of %2 messages").arg(now.written).arg(now.total));
}

void CDisplayDlg::OnTimer(int timerId)
{
    // A tick with any other id changes nothing.
    if (timerId != kTimerId) return;
    ++m_nTicks;
    if (m_busy && m_busy()) {
        const int before = m_nBlink;
        m_nBlink = !m_nBlink;
        // The colour follows the state before the swap: 1 gives red, the next tick navy.
        m_pLabel->SetTextColor(before ? kRed : kNavy);
        ShowProgress();
        EnableCancel();
        return;
    }
    // A last refresh shows the final counts before the box closes.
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

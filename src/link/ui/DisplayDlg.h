#pragma once
#include "platform/DialogTemplate.h"

#include <QTimer>

#include <functional>

class CFontStatic;
class QProgressBar;
class QPushButton;

// What a transfer has done so far: messages of the transfer written to the port, and how many
// it queued in all.
struct TransferProgress
{
    int written = 0;
    int total = 0;
};

// "Connecting": the transfer box. Shows a blinking "transmitting Data" and the transfer's
// progress until the panel's busy flag is found clear at a tick of its 200 ms timer; the
// operator cannot close it, but its Cancel asks the panel to stop the transfer (the box still
// closes only when the busy flag drops).
class CDisplayDlg : public CDialogBase
{
    Q_OBJECT
public:
    static constexpr int IDD = 157;
    static constexpr int IDC_TEXT = 1187;
    static constexpr int IDC_PROGRESS = 1188;
    static constexpr int IDC_CANCEL = IDCANCEL;
    static constexpr int kTimerId = 8;
    static constexpr int kTickMs = 200;

    explicit CDisplayDlg(QWidget* parent = nullptr);

    // The panel's busy flag, read at every tick.
    void SetBusyFlag(std::function<bool()> busy) { m_busy = std::move(busy); }
    void SetBusyFlag(const bool* busy)
    {
        m_busy = [busy] { return *busy; };
    }
    // Where the progress bar reads the transfer's counts; without one it shows no bar.
    void SetProgressSource(std::function<TransferProgress()> progress);
    // What the Cancel button asks, and whether it may (read at every tick); without them the
    // button stays disabled. It is pressed once: afterwards it stays disabled.
    void SetCancel(std::function<bool()> allowed, std::function<void()> cancel);

    // One tick of the box's timer (the timer calls it; tests may too).
    void OnTimer(int timerId);
    QTimer& Timer() { return m_timer; }
    int BlinkState() const { return m_nBlink; }
    int Ticks() const { return m_nTicks; }
    CFontStatic* Label() const { return m_pLabel; }
    QProgressBar* Progress() const { return m_pProgress; }
    QPushButton* CancelButton() const { return m_pCancel; }

    static constexpr QColor kNavy{0, 0, 128};
    static constexpr QColor kRed{255, 0, 0};

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void OnOK() override {}
    void OnCancel() override;

private:
    void ShowProgress();
    void EnableCancel();

    std::function<bool()> m_busy;
    std::function<TransferProgress()> m_progress;
    std::function<bool()> m_cancelAllowed;
    std::function<void()> m_cancel;
    bool m_bCancelPressed = false;
    QTimer m_timer;
    int m_nBlink = 1;
    int m_nTicks = 0;
    CFontStatic* m_pLabel;
    QProgressBar* m_pProgress;
    QPushButton* m_pCancel;
};

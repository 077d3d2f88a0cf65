/*
 * Builds the "PassWord" dialog, which both locks the program and changes the panel's password; the
 * panel logic makes every password check. OnOK checks the lock part's entry with OpensLock. When
 * unlocked, a correct entry asks whether to lock; when locked, it unlocks and closes. OnChangeOK
 * passes the three change fields to ChangePassword and reacts to each result. m_bLocked is the
 * shared state: SetLocked keeps it, the program lock and the group caption in step, and OnCancel
 * and the destructor read it. The event filter routes Enter to whichever button has the focus.
 */
#include "manage/PassWordDlg.h"

#include "app/DevicePanel.h"
#include "controls/SxGroupBox.h"
#include "device/ProgramLock.h"
#include "manage/ManagementDialogs.h"
#include "manage/PWEdit.h"
#include "platform/MessageBox.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

constexpr const char* kWrongText = "PassWord error";
constexpr const char* kLockQuestion = "Do you want to LockUp VRK?";
constexpr const char* kOldWrongText = "Old_PassWord is error";
constexpr const char* kConfirmWrongText = "Confirm_PassWord is error";
// The password could not be written: it holds in this session only.
constexpr const char* kNotWrittenText = "PassWord file write error";

using D = CPassWordDlg;
constexpr ControlSpec kControls[] = {
    {D::IDC_LOCK_GROUP, ControlKind::GroupBox, "LockUp", 7, 7, 130, 112},
    {kNoId, ControlKind::Label, "PassWord:", 14, 42, 40, 9},
    {D::IDC_PASSWORD, ControlKind::Custom, "", 56, 40, 74, 13},
    {IDOK, ControlKind::DefPushButton, "OK", 14, 84, 44, 15},
    {D::IDC_MODIFY, ControlKind::PushButton, "Modify_PassWord", 64, 84, 66, 15},
    {D::IDC_MODIFY_GROUP, ControlKind::GroupBox, "Modify_PassWord", 147, 7, 196, 112},
    {kNoId, ControlKind::Label, "Old_PassWord", 155, 28, 66, 9},
    {D::IDC_OLD, ControlKind::Custom, "", 224, 26, 110, 13},
    {kNoId, ControlKind::Label, "New_PassWord", 155, 48, 66, 9},
    {D::IDC_NEW, ControlKind::Custom, "", 224, 46, 110, 13},
    {kNoId, ControlKind::Label, "Confirm_PassWord", 155, 68, 66, 9},
    {D::IDC_CONFIRM, ControlKind::Custom, "", 224, 66, 110, 13},
    {D::IDC_CHANGE_OK, ControlKind::PushButton, "OK", 224, 90, 50, 15},
};
constexpr DialogTemplate kPassWord{D::IDD, "PassWord", 350, 126, "MS Sans Serif", 8, kControls};

// Each Custom control is a password edit capped at kMaxLength characters. Group boxes keep the
// default caption colour.
QWidget* MakeControl(const ControlSpec& spec, QWidget* form)
{
    if (spec.kind == ControlKind::Custom) {
        auto* edit = new CPWEdit(form);
        edit->setMaxLength(D::kMaxLength);
        return edit;
    }
    return MakeGroupBox(spec, form);
}

} // namespace

CPassWordDlg::CPassWordDlg(CDevicePanel& panel, QWidget* parent)
    : CDialogBase(kPassWord, parent, MakeControl), m_panel(panel),
      m_pPassword(ControlAs<CPWEdit>(IDC_PASSWORD)), m_pOld(ControlAs<CPWEdit>(IDC_OLD)),
      m_pNew(ControlAs<CPWEdit>(IDC_NEW)), m_pConfirm(ControlAs<CPWEdit>(IDC_CONFIRM)),
      m_pLockGroup(ControlAs<CSxGroupBox>(IDC_LOCK_GROUP))
{
    connect(ControlAs<QPushButton>(IDC_MODIFY), &QPushButton::clicked, this,
            [this] { ShowChangePart(true); });
    connect(ControlAs<QPushButton>(IDC_CHANGE_OK), &QPushButton::clicked, this,
            [this] { OnChangeOK(); });
    // The filter goes on the dialog and on each child that exists now, because key presses reach
    // the focused child first. Widgets created later are not filtered.
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    move(kPosition);
    // The dialog opens narrow; "Modify_PassWord" widens it.
    ShowChangePart(false);
}

void CPassWordDlg::ShowChangePart(bool shown)
{
    // Only the fixed window size changes; no control is shown or hidden.
    setFixedSize(shown ? kWide : kNarrow);
}

CPassWordDlg::~CPassWordDlg()
{
    // A dialog destroyed while locked releases the program lock, so the lock does not outlive the
    // lock screen.
    if (m_bLocked) ProgramLock::SetLocked(false);
}

void CPassWordDlg::SetLocked(bool locked)
{
    m_bLocked = locked;
    // A remote page is read-only while the lock screen is up.
    ProgramLock::SetLocked(locked);
    m_pLockGroup->SetText(locked ? QStringLiteral("UnLockUp") : QStringLiteral("LockUp"));
}

void CPassWordDlg::OnOK()
{
    const std::string entered = m_pPassword->text().toStdString();
    // One check serves both directions: the same entry that unlocks is the one that may lock.
    const bool opens = m_panel.Logic().OpensLock(entered);
    if (m_bLocked) {
        if (opens) {
            SetLocked(false);
            accept();
            return;
        }
        // A wrong entry keeps the lock screen up and leaves the typed text in place.
        ShowMessageBox(kWrongText, MB_OK, {}, this);
        return;
    }
    if (!opens) {
        ShowMessageBox(kWrongText, MB_OK, {}, this);
        return;
    }
    const int answer = ShowMessageBox(kLockQuestion, MB_OKCANCEL, {}, this);
    // The entry is cleared whatever the answer, so a lock screen never opens with the password
    // already typed.
    m_pPassword->clear();
    if (answer == IDANSWER_OK) SetLocked(true);
}

void CPassWordDlg::OnChangeOK()
{
    using Change = CPanelLogic::PasswordChange;
    const Change result =
        m_panel.Logic().ChangePassword(m_pOld->text().toStdString(), m_pNew->text().toStdString(),
                                       m_pConfirm->text().toStdString());
    // oldWrong and confirmWrong clear only the faulty field and keep the change part open for
    // correction. notWritten and done both clear all three fields and narrow the dialog; for
    // notWritten the message adds the logic's failure text on a second line.
    switch (result) {
    case Change::oldWrong:
        ShowMessageBox(kOldWrongText, MB_OK, {}, this);
        m_pOld->clear();
        return;
    case Change::confirmWrong:
        ShowMessageBox(kConfirmWrongText, MB_OK, {}, this);
        m_pConfirm->clear();
        return;
    case Change::notWritten:
        ShowMessageBox(std::string(kNotWrittenText) + "\n" + m_panel.Logic().PasswordWriteFailure(),
                       MB_OK, {}, this);
        break;
    case Change::done:
        break;
    }
    m_pOld->clear();
    m_pNew->clear();
    m_pConfirm->clear();
    ShowChangePart(false);
}

void CPassWordDlg::OnCancel()
{
    // While locked, the close command is ignored, so a correct password is the only way out.
    if (m_bLocked) return;
    CDialogBase::OnCancel();
}

bool CPassWordDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress) return CDialogBase::eventFilter(watched, event);
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Enter on the lock OK runs OnOK, and Enter on the change OK runs OnChangeOK. Anywhere
        // else it moves the focus on. Consuming the key keeps the default OK button from firing
        // while another field has the focus.
        const QWidget* focus = focusWidget();
        if (focus && focus == Control(IDOK))
            OnOK();
        else if (focus && focus == Control(IDC_CHANGE_OK))
            OnChangeOK();
        else
            focusNextPrevChild(true);
        return true;
    }
    // Escape, Tab and Backtab are consumed, so Escape cannot close the lock screen and the focus
    // moves only by Enter or the mouse.
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return true;
    default:
        return CDialogBase::eventFilter(watched, event);
    }
}

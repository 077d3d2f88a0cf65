#pragma once
#include "platform/DialogTemplate.h"

#include <QPoint>
#include <QSize>

class CDevicePanel;
class CPWEdit;
class CSxGroupBox;

// "PassWord": locks the program behind the panel's password and changes that password. While
// locked the dialog is a lock screen: only the stored or the master password closes it. The
// narrow form shows the lock part, the wide one the change part beside it.
class CPassWordDlg : public CDialogBase
{
    Q_OBJECT
public:
    static constexpr int IDD = 204;
    static constexpr int IDC_LOCK_GROUP = 1759;
    static constexpr int IDC_PASSWORD = 1369;
    static constexpr int IDC_MODIFY = 1761;
    static constexpr int IDC_MODIFY_GROUP = 1760;
    static constexpr int IDC_OLD = 1254;
    static constexpr int IDC_NEW = 1255;
    static constexpr int IDC_CONFIRM = 1256;
    static constexpr int IDC_CHANGE_OK = 1758;
    static constexpr int kMaxLength = 8;
    static constexpr QPoint kPosition{150, 450};
    static constexpr QSize kNarrow{252, 240};
    static constexpr QSize kWide{602, 240};

    explicit CPassWordDlg(CDevicePanel& panel, QWidget* parent = nullptr);
    ~CPassWordDlg() override;

    bool IsLocked() const { return m_bLocked; }
    // Narrow (lock part only) or wide (both parts).
    void ShowChangePart(bool shown);

protected:
    // "OK" of the lock part (also Enter on it): lock, or unlock and end.
    void OnOK() override;
    // The close command does nothing while locked.
    void OnCancel() override;
    // The dialog takes its keys itself: Enter runs the button that has the focus or moves the
    // focus on; Escape and Tab are no dialog keys.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnChangeOK();
    void SetLocked(bool locked);

    CDevicePanel& m_panel;
    bool m_bLocked = false;
    CPWEdit* m_pPassword;
    CPWEdit* m_pOld;
    CPWEdit* m_pNew;
    CPWEdit* m_pConfirm;
    CSxGroupBox* m_pLockGroup;
};

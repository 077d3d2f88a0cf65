/*
 * Registers the panel's bottom-button dialogs in the hooks table, each run modally with the panel
 * as its parent, and takes a picture of each management dialog as it opens. Also defines
 * MakeGroupBox, the control factory the management dialogs pass to CDialogBase.
 */
#include "manage/ManagementDialogs.h"

#include "app/DevicePanel.h"
#include "app/PanelHooks.h"
#include "controls/SxGroupBox.h"
#include "manage/AllProgramDlg.h"
#include "manage/CHSetupDlg.h"
#include "manage/CopyDlg.h"
#include "manage/DeviceDlg.h"
#include "manage/ModeDlg.h"
#include "manage/PWEdit.h"
#include "manage/PassWordDlg.h"
#include "manage/ProgramDlg.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageBox.h"

#include <QKeyEvent>
#include <QPushButton>

namespace {

template <class Dialog> void RunModal(CDevicePanel& panel)
{
    // The dialog lives on the stack until exec returns, so nothing outlives one opening.
    Dialog dialog(panel, &panel);
    dialog.exec();
}

struct Entry
{
    BottomButton button;
    void (*run)(CDevicePanel&);
};
// Seven entries; each button's enum value is the index of its slot in the hooks table, and
// signalGen opens CModeDlg.
constexpr Entry kDialogs[] = {
    {BottomButton::program, RunModal<CProgramDlg>},
    {BottomButton::chSetup, RunModal<CCHSetupDlg>},
    {BottomButton::signalGen, RunModal<CModeDlg>},
    {BottomButton::copy, RunModal<CCopyDlg>},
    {BottomButton::allProgram, RunModal<CAllProgramDlg>},
    {BottomButton::password, RunModal<CPassWordDlg>},
    {BottomButton::device, RunModal<CDeviceDlg>},
};

} // namespace

void InstallManagementDialogs()
{
    // Slots for buttons that are not in the table keep whatever they already held.
    for (const Entry& entry : kDialogs)
        Hooks().bottomDialogs[static_cast<size_t>(entry.button)] = entry.run;
}

namespace {

// A dialog of the panel as it opens, written to a picture.
template <class Dialog>
void ShootDialog(CDevicePanel& panel, const ShootWindow& shoot, const QString& name)
{
    Dialog dialog(panel, &panel);
    shoot(&dialog, name);
}

} // namespace

void ShootManagementDialogs(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot)
{
    // For example, with suffix "dark" the first picture is named "40-program-dark"; the number
    // prefixes set the order of the pictures.
    auto name = [&suffix](const char* what) { return QString::fromLatin1(what) + "-" + suffix; };
    ShootDialog<CProgramDlg>(panel, shoot, name("40-program"));
    ShootDialog<CAllProgramDlg>(panel, shoot, name("41-allprogram"));
    ShootDialog<CCopyDlg>(panel, shoot, name("42-copy"));
    ShootDialog<CCHSetupDlg>(panel, shoot, name("43-chsetup"));
    ShootDialog<CDeviceDlg>(panel, shoot, name("44-device"));
    ShootDialog<CModeDlg>(panel, shoot, name("45-signalgen"));
    {
        // A single password dialog is shot three times: first narrow, then wide with the change
        // part shown, then locked after the change part is hidden again.
        CPassWordDlg dialog(panel, &panel);
        shoot(&dialog, name("46-password-narrow"));
        dialog.ShowChangePart(true);
        shoot(&dialog, name("47-password-wide"));
        dialog.ShowChangePart(false);
        // Locked the way the operator locks it: the stored password and a yes to the question.
        CMessageBoxRecorder answers;
        ControlAs<CPWEdit>(&dialog, CPassWordDlg::IDC_PASSWORD)
            ->setText(QString::fromStdString(panel.Logic().Password()));
        ControlAs<QPushButton>(&dialog, IDOK)->click();
        shoot(&dialog, name("48-password-locked"));
    }
}

// Returns nullptr for anything that is not a group box. A null caption becomes an empty title, and
// an invalid colour leaves the box's text colour unchanged. Letting mouse events through means
// clicks reach the controls that the box overlaps.
QWidget* MakeGroupBox(const ControlSpec& spec, QWidget* parent, const QColor& caption)
{
    if (spec.kind != ControlKind::GroupBox) return nullptr;
    auto* box = new CSxGroupBox(QString::fromUtf8(spec.caption ? spec.caption : ""), parent);
    if (caption.isValid()) box->SetTextColor(caption);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    return box;
}

/*
 * Builds the channel-name dialog with four input edits and eight output edits, hiding every slot
 * beyond the panel family's input and output counts and loading the current names into the rest.
 * Each visible edit is watched by the dialog's event filter. A focus loss, or Enter or Escape
 * while the edit has the focus, leads to TakeName, which writes a modified name into the panel's
 * data and refreshes that channel's button. Slots 0 to 3 are inputs and slots 4 to 11 are outputs.
 */
#include "manage/CHSetupDlg.h"

#include "app/DevicePanel.h"
#include "manage/ManagementDialogs.h"
#include "model/Audio_Data.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace {

using D = CCHSetupDlg;
// Index 0 is the input column and index 1 the output column.
constexpr int kLabelX[2] = {14, 114};
constexpr int kEditX[2] = {40, 140};
// Row 0 starts at 24, and each row is 17 lower; row 7 is at 143, with its edit ending at 156,
// inside the group box that ends at 169.
constexpr int RowY(int row)
{
    return 24 + 17 * row;
}

// Labels sit 2 lower than their edits so that the texts line up.
constexpr ControlSpec kControls[] = {
    {kNoId, ControlKind::GroupBox, "Input", 7, 7, 92, 162},
    {kNoId, ControlKind::GroupBox, "Output", 107, 7, 92, 162},
    {D::IDC_INPUT_LABEL + 0, ControlKind::Label, "CHA", kLabelX[0], RowY(0) + 2, 24, 9},
    {D::IDC_INPUT_LABEL + 1, ControlKind::Label, "CHB", kLabelX[0], RowY(1) + 2, 24, 9},
    {D::IDC_INPUT_LABEL + 2, ControlKind::Label, "CHC", kLabelX[0], RowY(2) + 2, 24, 9},
    {D::IDC_INPUT_LABEL + 3, ControlKind::Label, "CHD", kLabelX[0], RowY(3) + 2, 24, 9},
    {D::IDC_INPUT_NAME + 0, ControlKind::Edit, "", kEditX[0], RowY(0), 50, 13},
    {D::IDC_INPUT_NAME + 1, ControlKind::Edit, "", kEditX[0], RowY(1), 50, 13},
    {D::IDC_INPUT_NAME + 2, ControlKind::Edit, "", kEditX[0], RowY(2), 50, 13},
    {D::IDC_INPUT_NAME + 3, ControlKind::Edit, "", kEditX[0], RowY(3), 50, 13},
    {D::IDC_OUTPUT_LABEL + 0, ControlKind::Label, "CH1", kLabelX[1], RowY(0) + 2, 24, 9},
    {D::IDC_OUTPUT_LABEL + 1, ControlKind::Label, "CH2", kLabelX[1], RowY(1) + 2, 24, 9},
    {D::IDC_OUTPUT_LABEL + 2, ControlKind::Label, "CH3", kLabelX[1], RowY(2) + 2, 24, 9},
    {D::IDC_OUTPUT_LABEL + 3, ControlKind::Label, "CH4", kLabelX[1], RowY(3) + 2, 24, 9},
    {D::IDC_OUTPUT_LABEL + 4, ControlKind::Label, "CH5", kLabelX[1], RowY(4) + 2, 24, 9},
    {D::IDC_OUTPUT_LABEL + 5, ControlKind::Label, "CH6", kLabelX[1], RowY(5) + 2, 24, 9},
    {D::IDC_OUTPUT_LABEL + 6, ControlKind::Label, "CH7", kLabelX[1], RowY(6) + 2, 24, 9},
    {D::IDC_OUTPUT_LABEL + 7, ControlKind::Label, "CH8", kLabelX[1], RowY(7) + 2, 24, 9},
    {D::IDC_OUTPUT_NAME + 0, ControlKind::Edit, "", kEditX[1], RowY(0), 50, 13},
    {D::IDC_OUTPUT_NAME + 1, ControlKind::Edit, "", kEditX[1], RowY(1), 50, 13},
    {D::IDC_OUTPUT_NAME + 2, ControlKind::Edit, "", kEditX[1], RowY(2), 50, 13},
    {D::IDC_OUTPUT_NAME + 3, ControlKind::Edit, "", kEditX[1], RowY(3), 50, 13},
    {D::IDC_OUTPUT_NAME + 4, ControlKind::Edit, "", kEditX[1], RowY(4), 50, 13},
    {D::IDC_OUTPUT_NAME + 5, ControlKind::Edit, "", kEditX[1], RowY(5), 50, 13},
    {D::IDC_OUTPUT_NAME + 6, ControlKind::Edit, "", kEditX[1], RowY(6), 50, 13},
    {D::IDC_OUTPUT_NAME + 7, ControlKind::Edit, "", kEditX[1], RowY(7), 50, 13},
};
constexpr DialogTemplate kChSetup{D::IDD, "Ch Setup", 206, 176, "MS Sans Serif", 8, kControls};

// Splits m_edits: slots below this value are inputs, and the rest are outputs offset by it.
constexpr int kInputSlots = 4;

} // namespace

CCHSetupDlg::CCHSetupDlg(CDevicePanel& panel, QWidget* parent)
    : CDialogBase(kChSetup, parent,
                  [](const ControlSpec& spec, QWidget* form) { return MakeGroupBox(spec, form); }),
      m_panel(panel)
{
    const PanelFamily& family = panel.Family();
    for (int slot = 0; slot < static_cast<int>(m_edits.size()); ++slot) {
        const bool input = slot < kInputSlots;
        // Example: slot 5 is output k=1, so it uses edit id 1156.
        const int k = input ? slot : slot - kInputSlots;
        QLineEdit* edit = ControlAs<QLineEdit>(input ? IDC_INPUT_NAME + k : IDC_OUTPUT_NAME + k);
        m_edits[static_cast<size_t>(slot)] = edit;
        edit->setMaxLength(kNameLength);
        const bool present = k < (input ? family.inputs : family.outputs);
        // Hidden slots get no text and no event filter, so TakeName never runs for them.
        if (!present) {
            edit->hide();
            Control(input ? IDC_INPUT_LABEL + k : IDC_OUTPUT_LABEL + k)->hide();
            continue;
        }
        const CAudio_Data& data = panel.Data();
        edit->setText(QString::fromStdString(input ? data.Input(k).Name() : data.Output(k).Name()));
        // Clears the modified flag so that the loaded name is not taken back as a change.
        edit->setModified(false);
        edit->installEventFilter(this);
    }
}

void CCHSetupDlg::TakeName(int slot)
{
    QLineEdit* edit = m_edits[static_cast<size_t>(slot)];
    // The edit stays "changed": every later focus loss sets the name again.
    if (!edit->isModified()) return;
    const std::string name = edit->text().toStdString();
    // Slot 6, for example, names output 2 and refreshes that output's button.
    if (slot < kInputSlots) {
        m_panel.Data().Input(slot).SetName(name);
        m_panel.ShowInputName(slot);
    } else {
        m_panel.Data().Output(slot - kInputSlots).SetName(name);
        m_panel.ShowOutputName(slot - kInputSlots);
    }
}

bool CCHSetupDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The event is passed on to the base afterwards, so the focus change itself still happens.
    if (event->type() == QEvent::FocusOut) {
        for (int slot = 0; slot < static_cast<int>(m_edits.size()); ++slot)
            if (watched == m_edits[static_cast<size_t>(slot)]) TakeName(slot);
    }
    return CDialogBase::eventFilter(watched, event);
}

void CCHSetupDlg::keyPressEvent(QKeyEvent* event)
{
    // Keys other than Enter and Escape keep their normal handling.
    if (!IsEnterOrEscape(*event)) {
        CDialogBase::keyPressEvent(event);
        return;
    }
    // The edit being typed in gives its name up even where the focus move is not delivered
    // (a window that is not active).
    for (int slot = 0; slot < static_cast<int>(m_edits.size()); ++slot)
        if (focusWidget() == m_edits[static_cast<size_t>(slot)]) TakeName(slot);
    // The key is not passed to the base, so the dialog's default Enter and Escape handling does
    // not run. Moving the focus here also causes a focus loss on the edit, and since its modified
    // flag stays set, the name is taken a second time.
    setFocus();
}

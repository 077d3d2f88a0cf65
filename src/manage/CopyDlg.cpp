/*
 * Fills the Copy dialog's four drop lists with channel names for the panel family's input and
 * output counts. Each OK button passes the current source index, the current destination index and
 * a kind (0 for inputs, 1 for outputs) to the panel logic's CopyChannel. Enter and Escape go first
 * to KeepOpenOnEnterOrEscape.
 */
#include "manage/CopyDlg.h"

#include "app/DevicePanel.h"
#include "manage/ManagementDialogs.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>

namespace {

using D = CCopyDlg;
constexpr ControlSpec kControls[] = {
    {kNoId, ControlKind::GroupBox, "Input", 7, 7, 196, 46},
    {D::IDC_INPUT_SOURCE, ControlKind::DropList, "", 15, 27, 48, 80},
    {kNoId, ControlKind::CentredPicture, "", 66, 24, 30, 18, D::kArrowBitmap},
    {D::IDC_INPUT_DESTINATION, ControlKind::DropList, "", 99, 27, 48, 80},
    {D::IDC_COPY_INPUT, ControlKind::PushButton, "OK", 155, 26, 40, 14},
    {kNoId, ControlKind::GroupBox, "Output", 7, 60, 196, 46},
    {D::IDC_OUTPUT_SOURCE, ControlKind::DropList, "", 15, 80, 48, 80},
    {kNoId, ControlKind::CentredPicture, "", 66, 77, 30, 18, D::kArrowBitmap},
    {D::IDC_OUTPUT_DESTINATION, ControlKind::DropList, "", 99, 80, 48, 80},
    {D::IDC_COPY_OUTPUT, ControlKind::PushButton, "OK", 155, 79, 40, 14},
};
constexpr DialogTemplate kCopy{D::IDD, "Copy", 210, 113, "MS Sans Serif", 8, kControls};

} // namespace

CCopyDlg::CCopyDlg(CDevicePanel& panel, QWidget* parent)
    : CDialogBase(kCopy, parent,
                  [](const ControlSpec& spec, QWidget* form) { return MakeGroupBox(spec, form); }),
      m_panel(panel)
{
    const PanelFamily& family = panel.Family();
    Fill(ControlAs<QComboBox>(IDC_INPUT_SOURCE), "CH", 'A', family.inputs, 0);
    // Destinations start at index 1 and sources at index 0, so the two lists open on different
    // channels.
    Fill(ControlAs<QComboBox>(IDC_INPUT_DESTINATION), "CH", 'A', family.inputs, 1);
    Fill(ControlAs<QComboBox>(IDC_OUTPUT_SOURCE), "CH", '1', family.outputs, 0);
    Fill(ControlAs<QComboBox>(IDC_OUTPUT_DESTINATION), "CH", '1', family.outputs, 1);
    connect(ControlAs<QPushButton>(IDC_COPY_INPUT), &QPushButton::clicked, this,
            [this] { Copy(IDC_INPUT_SOURCE, IDC_INPUT_DESTINATION, 0); });
    connect(ControlAs<QPushButton>(IDC_COPY_OUTPUT), &QPushButton::clicked, this,
            [this] { Copy(IDC_OUTPUT_SOURCE, IDC_OUTPUT_DESTINATION, 1); });
}

// Each label is the prefix plus the character first+k; for example, 'A' with k=2 gives "CHC" and
// '1' with k=3 gives "CH4". The box is cleared first so that refilling it does not add duplicates.
void CCopyDlg::Fill(QComboBox* box, const char* prefix, char first, int count, int selected)
{
    box->clear();
    for (int k = 0; k < count; ++k)
        box->addItem(QString::fromLatin1(prefix) + QChar(first + k));
    box->setCurrentIndex(selected);
}

void CCopyDlg::Copy(int sourceId, int destinationId, int kind)
{
    // Indexes are read when the button is clicked, so the copy uses whatever is selected at that
    // moment.
    m_panel.Logic().CopyChannel(ControlAs<QComboBox>(sourceId)->currentIndex(),
                                ControlAs<QComboBox>(destinationId)->currentIndex(), kind);
}

void CCopyDlg::keyPressEvent(QKeyEvent* event)
{
    // Only keys the helper does not claim reach the base's handling.
    if (!KeepOpenOnEnterOrEscape(*this, *event)) CDialogBase::keyPressEvent(event);
}

/*
 * Loads the Device dialog's delay-unit and LED-mode lists from the panel's data and fills eight
 * read-only text edits with the four information texts and the four interface texts. The two extra
 * interface edits and both OK buttons are hidden. A choice reaches the panel logic only through
 * each list's activated signal, so filling the lists here sends nothing.
 */
#include "manage/DeviceDlg.h"

#include "app/DevicePanel.h"
#include "manage/ManagementDialogs.h"
#include "model/Audio_Data.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

using D = CDeviceDlg;
constexpr ControlSpec kControls[] = {
    {kNoId, ControlKind::Label, "Delay_Type", 10, 12, 40, 9},
    {D::IDC_DELAY_TYPE, ControlKind::DropList, "", 52, 10, 48, 60},
    {kNoId, ControlKind::Label, "LED", 112, 12, 20, 9},
    {D::IDC_LED, ControlKind::DropList, "", 134, 10, 62, 60},
    {D::IDC_INFO_GROUP, ControlKind::GroupBox, "Information", 7, 30, 192, 76},
    {D::IDC_INFO + 0, ControlKind::Edit, "", 14, 42, 134, 12},
    {D::IDC_INFO + 1, ControlKind::Edit, "", 14, 57, 134, 12},
    {D::IDC_INFO + 2, ControlKind::Edit, "", 14, 72, 134, 12},
    {D::IDC_INFO + 3, ControlKind::Edit, "", 14, 87, 134, 12},
    {D::IDC_INFO_OK, ControlKind::PushButton, "OK", 152, 42, 40, 14},
    {D::IDC_INTERFACE_GROUP, ControlKind::GroupBox, "Interface", 7, 112, 192, 46},
    {D::IDC_INTERFACE + 0, ControlKind::Edit, "", 14, 124, 134, 12},
    {D::IDC_INTERFACE + 1, ControlKind::Edit, "", 14, 139, 134, 12},
    {D::IDC_INTERFACE_3 + 0, ControlKind::Edit, "", 14, 124, 134, 12},
    {D::IDC_INTERFACE_3 + 1, ControlKind::Edit, "", 14, 139, 134, 12},
    {D::IDC_INTERFACE_OK, ControlKind::PushButton, "OK", 152, 124, 40, 14},
};
constexpr DialogTemplate kDevice{D::IDD, "Device", 206, 165, "MS Sans Serif", 8, kControls};

} // namespace

CDeviceDlg::CDeviceDlg(CDevicePanel& panel, QWidget* parent)
    : CDialogBase(kDevice, parent,
                  [](const ControlSpec& spec, QWidget* form) { return MakeGroupBox(spec, form); }),
      m_panel(panel)
{
    const CAudio_Data& data = panel.Data();
    // The interface 3 and 4 edits share their positions with interface 1 and 2, so they would
    // cover those edits if shown.
    for (int id : {IDC_INTERFACE_3, IDC_INTERFACE_3 + 1, IDC_INFO_OK, IDC_INTERFACE_OK})
        Control(id)->hide();
    auto* delay = ControlAs<QComboBox>(IDC_DELAY_TYPE);
    delay->addItems({QStringLiteral("ms"), QStringLiteral("cm"), QStringLiteral("ft")});
    // List index and stored value are the same number: 0 ms, 1 cm, 2 ft; for the LED, 0 Light On
    // and 1 20ms.
    delay->setCurrentIndex(data.DelayUnit());
    auto* led = ControlAs<QComboBox>(IDC_LED);
    led->addItems({QStringLiteral("Light On"), QStringLiteral("20ms")});
    led->setCurrentIndex(data.LedMode());
    struct Text
    {
        int id;
        bool info;
        int k;
    };
    // Maps each edit id to its source text; the hidden interface edits are filled too.
    static constexpr Text kTexts[] = {
        {IDC_INFO, true, 0},         {IDC_INFO + 1, true, 1},         {IDC_INFO + 2, true, 2},
        {IDC_INFO + 3, true, 3},     {IDC_INTERFACE, false, 0},       {IDC_INTERFACE + 1, false, 1},
        {IDC_INTERFACE_3, false, 2}, {IDC_INTERFACE_3 + 1, false, 3},
    };
    for (const Text& t : kTexts) {
        auto* edit = ControlAs<QLineEdit>(t.id);
        edit->setMaxLength(kTextLength);
        edit->setText(QString::fromStdString(t.info ? data.Info(t.k) : data.Interface(t.k)));
        edit->setReadOnly(true);
    }
    // Only the operator's choice counts: filling the boxes above sent nothing.
    connect(delay, &QComboBox::activated, this,
            [this](int index) { m_panel.Logic().ChooseDelayUnit(index); });
    connect(led, &QComboBox::activated, this,
            [this](int index) { m_panel.Logic().ChooseLedMode(index); });
}

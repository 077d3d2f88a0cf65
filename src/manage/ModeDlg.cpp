/*
 * Builds the "Signal Gen" dialog from its control template, loads the panel's stored generator
 * type and frequency into it, and sends the user's choice to the panel logic. The three radio
 * buttons sit in one button group whose ids are the generator type codes, so the checked id is
 * passed to ApplyGenerator unchanged. The frequency field is read-only unless the tone id is
 * checked. Go and OK both run Apply, and OK then closes the dialog.
 */
#include "manage/ModeDlg.h"

#include "app/DevicePanel.h"
#include "controls/NumEdit.h"
#include "manage/ManagementDialogs.h"
#include "model/Audio_Data.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

namespace {

using D = CModeDlg;
constexpr ControlSpec kControls[] = {
    {kNoId, ControlKind::GroupBox, "Signal", 7, 4, 150, 60},
    {D::IDC_NORMAL, ControlKind::RadioButton, "Normal", 16, 16, 60, 10},
    {D::IDC_PINK, ControlKind::RadioButton, "Pink Noise", 16, 30, 60, 10},
    {D::IDC_TONE, ControlKind::RadioButton, "Tones：", 16, 44, 42, 10},
    {D::IDC_FREQUENCY, ControlKind::Custom, "", 62, 42, 54, 13},
    {kNoId, ControlKind::Label, "Hz", 120, 44, 20, 9},
    {D::IDC_GO, ControlKind::PushButton, "Go", 7, 72, 44, 14},
    {D::IDC_OK, ControlKind::PushButton, "OK", 60, 72, 44, 14},
    {D::IDC_CANCEL, ControlKind::PushButton, "Cancel", 113, 72, 44, 14},
};
constexpr DialogTemplate kMode{D::IDD, "Signal Gen", 164, 93, "MS Sans Serif", 8, kControls};

} // namespace

CModeDlg::CModeDlg(CDevicePanel& panel, QWidget* parent)
    : CDialogBase(kMode, parent,
                  [](const ControlSpec& spec, QWidget* form) -> QWidget* {
                      // The only Custom control is the frequency field, so it becomes a numeric
                      // edit. Every other control goes through MakeGroupBox, which leaves
                      // non-group controls to the template.
                      if (spec.kind == ControlKind::Custom) return new CNumEdit(form);
                      return MakeGroupBox(spec, form);
                  }),
      m_panel(panel), m_pFrequency(ControlAs<CNumEdit>(IDC_FREQUENCY)),
      m_pType(new QButtonGroup(this))
{
    m_pFrequency->SetKind(kFrequencyKind);
    m_pFrequency->SetRange(kFrequencyMin, kFrequencyMax);
    m_pType->addButton(ControlAs<QRadioButton>(IDC_NORMAL), 0);
    m_pType->addButton(ControlAs<QRadioButton>(IDC_PINK), 1);
    // The tone button's id is the model's tone constant, so button(GenType()) finds the button to
    // check and checkedId() matches what ApplyGenerator expects.
    m_pType->addButton(ControlAs<QRadioButton>(IDC_TONE), CAudio_Data::kGenTypeTone);
    const CAudio_Data& data = panel.Data();
    // If the stored type matches no button, none is checked, and Apply does nothing until the user
    // picks one.
    if (QAbstractButton* type = m_pType->button(data.GenType())) type->setChecked(true);
    m_pFrequency->setReadOnly(data.GenType() != CAudio_Data::kGenTypeTone);
    m_pFrequency->SetValue(data.GenFreq());
    m_pFrequency->setText(QString::number(data.GenFreq()));
    connect(m_pType, &QButtonGroup::idClicked, this,
            [this](int type) { m_pFrequency->setReadOnly(type != CAudio_Data::kGenTypeTone); });
    connect(ControlAs<QPushButton>(IDC_GO), &QPushButton::clicked, this, [this] { Apply(); });
    connect(ControlAs<QPushButton>(IDC_OK), &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    connect(ControlAs<QPushButton>(IDC_CANCEL), &QPushButton::clicked, this,
            [this] { QDialog::reject(); });
}

void CModeDlg::Apply()
{
    const int type = m_pType->checkedId();
    // checkedId() returns -1 when no button is checked, so nothing is sent.
    if (type < 0) return;
    m_panel.Logic().ApplyGenerator(type, m_pFrequency->GetValue());
}

void CModeDlg::keyPressEvent(QKeyEvent* event)
{
    // Swallowing Enter and Escape here means only the three buttons can close or apply.
    if (IsEnterOrEscape(*event)) return;
    CDialogBase::keyPressEvent(event);
}

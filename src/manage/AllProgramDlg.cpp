/*
 * Builds the AllProgram dialog from its template, with group boxes made by MakeGroupBox, and wires
 * its two buttons to the panel logic's all-program download and upload.
 */
#include "manage/AllProgramDlg.h"

#include "app/DevicePanel.h"
#include "manage/ManagementDialogs.h"

#include <QPushButton>

namespace {

using D = CAllProgramDlg;
constexpr ControlSpec kControls[] = {
    {D::IDC_DOWN_GROUP, ControlKind::GroupBox, "Down PC program files to Device ", 7, 7, 160, 40},
    {D::IDC_DOWNLOAD, ControlKind::PushButton, "Download", 57, 23, 60, 15},
    {D::IDC_UP_GROUP, ControlKind::GroupBox, "Upload Device program to PC ", 7, 54, 160, 40},
    {D::IDC_UPLOAD, ControlKind::PushButton, "Upload", 57, 70, 60, 15},
};
constexpr DialogTemplate kAllProgram{D::IDD, "AllProgram", 174, 101, "MS Sans Serif", 8, kControls};

} // namespace

CAllProgramDlg::CAllProgramDlg(CDevicePanel& panel, QWidget* parent)
    : CDialogBase(kAllProgram, parent,
                  [](const ControlSpec& spec, QWidget* form) { return MakeGroupBox(spec, form); }),
      m_panel(panel)
{
    // Neither handler closes the dialog, so the operator can run a download and an upload from one
    // opening.
    connect(ControlAs<QPushButton>(IDC_DOWNLOAD), &QPushButton::clicked, this,
            [this] { m_panel.Logic().DownloadAllPrograms(); });
    connect(ControlAs<QPushButton>(IDC_UPLOAD), &QPushButton::clicked, this,
            [this] { m_panel.Logic().UploadAllPrograms(); });
}

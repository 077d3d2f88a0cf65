#pragma once
#include "platform/DialogTemplate.h"

class CDevicePanel;

// "AllProgram": all 30 programs from a program-bank file into the processor, or out of it
// into a file. The dialog stays open after either.
class CAllProgramDlg : public CDialogBase
{
    Q_OBJECT
public:
    static constexpr int IDD = 175;
    static constexpr int IDC_DOWN_GROUP = 1361;
    static constexpr int IDC_UP_GROUP = 1362;
    static constexpr int IDC_DOWNLOAD = 1363;
    static constexpr int IDC_UPLOAD = 1364;

    explicit CAllProgramDlg(CDevicePanel& panel, QWidget* parent = nullptr);

private:
    CDevicePanel& m_panel;
};

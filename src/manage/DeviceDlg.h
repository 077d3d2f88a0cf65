#pragma once
#include "platform/DialogTemplate.h"

class CDevicePanel;

// "Device": the processor's delay unit and LED mode, and its identification texts (read
// only). A changed choice is sent at once while connected.
class CDeviceDlg : public CDialogBase
{
    Q_OBJECT
public:
    static constexpr int IDD = 153;
    static constexpr int IDC_DELAY_TYPE = 1173;
    static constexpr int IDC_LED = 1174;
    static constexpr int IDC_INFO = 1177;      // 1177 to 1180: information texts 1 to 4
    static constexpr int IDC_INTERFACE = 1181; // 1181, 1182: interface texts 1 and 2
    static constexpr int IDC_INFO_OK = 1183;
    static constexpr int IDC_INTERFACE_OK = 1184;
    static constexpr int IDC_INTERFACE_3 = 1185; // 1185, 1186: interface texts 3 and 4, hidden
    static constexpr int IDC_INTERFACE_GROUP = 1365;
    static constexpr int IDC_INFO_GROUP = 1366;
    static constexpr int kTextLength = 26;

    explicit CDeviceDlg(CDevicePanel& panel, QWidget* parent = nullptr);

private:
    CDevicePanel& m_panel;
};

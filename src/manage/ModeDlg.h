#pragma once
#include "platform/DialogTemplate.h"

class CDevicePanel;
class CNumEdit;
class QButtonGroup;

// "Signal Gen": the processor's generator off ("Normal"), pink noise, or a tone of a chosen
// frequency. "Go" applies and stays, "OK" applies and closes, "Cancel" closes without
// applying; Enter and Escape do nothing.
class CModeDlg : public CDialogBase
{
    Q_OBJECT
public:
    static constexpr int IDD = 160;
    static constexpr int IDC_NORMAL = 1233;
    static constexpr int IDC_PINK = 1235;
    static constexpr int IDC_TONE = 1236;
    static constexpr int IDC_FREQUENCY = 1237;
    static constexpr int IDC_GO = 1223;
    static constexpr int IDC_OK = 1238;
    static constexpr int IDC_CANCEL = 1239;
    static constexpr int kFrequencyKind = 4;
    static constexpr int kFrequencyMin = 20;
    static constexpr int kFrequencyMax = 20000;

    explicit CModeDlg(CDevicePanel& panel, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Apply();

    CDevicePanel& m_panel;
    CNumEdit* m_pFrequency;
    QButtonGroup* m_pType; // 0 normal, 1 pink noise, 2 tone
};

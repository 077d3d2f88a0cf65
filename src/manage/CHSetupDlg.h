#pragma once
#include "platform/DialogTemplate.h"

#include <array>

class CDevicePanel;
class QLineEdit;

// "Ch Setup": the channels' names. A changed name is taken when its edit loses the focus and
// shown on the channel's button; the link's change tracking sends it.
class CCHSetupDlg : public CDialogBase
{
    Q_OBJECT
public:
    static constexpr int IDD = 152;
    static constexpr int IDC_INPUT_NAME = 1151;   // 1151 to 1154: CHA to CHD
    static constexpr int IDC_OUTPUT_NAME = 1155;  // 1155 to 1162: CH1 to CH8
    static constexpr int IDC_INPUT_LABEL = 1171;  // 1171 to 1174
    static constexpr int IDC_OUTPUT_LABEL = 1163; // 1163 to 1170
    static constexpr int kNameLength = 6;

    explicit CCHSetupDlg(CDevicePanel& panel, QWidget* parent = nullptr);

protected:
    // Enter and Escape take the focus to the dialog (Enter so commits the name being typed);
    // neither closes it.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeName(int slot);

    CDevicePanel& m_panel;
    std::array<QLineEdit*, 12> m_edits{}; // inputs 0 to 3, outputs 4 to 11
};

#pragma once
#include "platform/DialogTemplate.h"

class CDevicePanel;
class QComboBox;

// "Copy": all settings of one input onto another, or of one output onto another; the copy is
// sent at once while connected. The dialog stays open.
class CCopyDlg : public CDialogBase
{
    Q_OBJECT
public:
    static constexpr int IDD = 151;
    static constexpr int IDC_INPUT_SOURCE = 1143;
    static constexpr int IDC_INPUT_DESTINATION = 1144;
    static constexpr int IDC_OUTPUT_SOURCE = 1145;
    static constexpr int IDC_OUTPUT_DESTINATION = 1146;
    static constexpr int IDC_COPY_OUTPUT = 1147;
    static constexpr int IDC_COPY_INPUT = 1148;
    static constexpr int kArrowBitmap = 211;

    explicit CCopyDlg(CDevicePanel& panel, QWidget* parent = nullptr);

protected:
    // Enter and Escape leave the dialog open; they take the focus to the dialog itself.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill(QComboBox* box, const char* prefix, char first, int count, int selected);
    void Copy(int sourceId, int destinationId, int kind);

    CDevicePanel& m_panel;
};

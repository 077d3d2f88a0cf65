#pragma once
#include "platform/DialogTemplate.h"

// "About VRK": the version and an OK button.
class CAboutDlg : public CDialogBase
{
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

#pragma once
#include "app/DevicePanel.h"

// The panel of the 4 in/8 out processor.
class CQZ4_8View : public CDevicePanel
{
    Q_OBJECT
public:
    static constexpr int kModel = 3;
    explicit CQZ4_8View(QWidget* parent = nullptr,
                        CPanelLogic::PumpMode pumpMode = CPanelLogic::PumpMode::timer)
        : CDevicePanel(kModel, parent, pumpMode)
    {}
};

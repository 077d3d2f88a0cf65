#pragma once
#include "app/DevicePanel.h"

// The panel of the 3 in/6 out processor.
class CQZ3_6View : public CDevicePanel
{
    Q_OBJECT
public:
    static constexpr int kModel = 2;
    explicit CQZ3_6View(QWidget* parent = nullptr,
                        CPanelLogic::PumpMode pumpMode = CPanelLogic::PumpMode::timer)
        : CDevicePanel(kModel, parent, pumpMode)
    {}
};

#pragma once
#include "app/DevicePanel.h"

// The panel of the 2 in/4 out processor.
class CQZ2_4View : public CDevicePanel
{
    Q_OBJECT
public:
    static constexpr int kModel = 0;
    explicit CQZ2_4View(QWidget* parent = nullptr,
                        CPanelLogic::PumpMode pumpMode = CPanelLogic::PumpMode::timer)
        : CDevicePanel(kModel, parent, pumpMode)
    {}
};

#pragma once
#include "app/DevicePanel.h"

// The panel of the 2 in/6 out processor.
class CQZ2_6View : public CDevicePanel
{
    Q_OBJECT
public:
    static constexpr int kModel = 1;
    explicit CQZ2_6View(QWidget* parent = nullptr,
                        CPanelLogic::PumpMode pumpMode = CPanelLogic::PumpMode::timer)
        : CDevicePanel(kModel, parent, pumpMode)
    {}
};

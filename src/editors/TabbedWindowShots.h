#pragma once
#include "app/PanelWindows.h"

// The input window on its "Gain" and "Delay" pages and the output window on each of its four
// pages, for a panel connected to a simulated processor.
void ShootTabbedEditorWindows(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot);

#pragma once
#include "app/PanelWindows.h"

// Plugs the editor windows into every panel (the panel's editor buttons open them).
void InstallEditorWindows();
// Renders this subsystem's windows of a panel connected to a simulated processor.
void ShootEditorWindows(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot);

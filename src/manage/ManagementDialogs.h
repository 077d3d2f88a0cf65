#pragma once
#include "app/PanelWindows.h"

// Plugs the management dialogs into the panel's bottom-row buttons.
void InstallManagementDialogs();
// Renders this subsystem's windows of a panel connected to a simulated processor.
void ShootManagementDialogs(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot);

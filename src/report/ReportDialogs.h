#pragma once
#include "app/PanelWindows.h"

// Plugs the parameter report into the panel's "Data Display" button.
void InstallReportDialogs();
// Renders this subsystem's windows of a panel connected to a simulated processor.
void ShootReportDialogs(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot);

#pragma once
#include <QString>

#include <functional>

class CDevicePanel;
class QWidget;

// Writes one window to a picture named `name`.
using ShootWindow = std::function<void(QWidget* window, const QString& name)>;

// Plugs every window a panel opens (editors, management dialogs, report) into the panel hooks,
// and fits every window the program shows to its screen; called once at start-up.
void InstallPanelWindows();
// Renders every window a connected panel opens; `suffix` names the panel ("2in4out").
void ShootPanelWindows(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot);

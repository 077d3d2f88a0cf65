#pragma once
#include "app/PanelWindows.h"
#include "platform/DialogKeys.h"

#include <QColor>

struct ControlSpec;
class QKeyEvent;

// Plugs the management dialogs into the panel's bottom-row buttons.
void InstallManagementDialogs();
// Renders this subsystem's windows of a panel connected to a simulated processor.
void ShootManagementDialogs(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot);

// The management dialogs' group boxes are skinned ones with a caption in `caption`; other
// controls are left to the template's defaults (nullptr).
QWidget* MakeGroupBox(const ControlSpec& spec, QWidget* parent, const QColor& caption = {});

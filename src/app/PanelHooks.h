#pragma once
#include "app/PanelEditor.h"
#include "app/PanelLayout.h"
#include "device/PanelView.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CDevicePanel;

// The windows a panel opens that are made elsewhere: the editor windows and the bottom row's
// dialogs, which the program plugs in at start-up (a hook left empty opens nothing); and, for
// tests, the connect dialog and the transfer box (empty: the real ones).
struct PanelHooks
{
    // The connect dialog preset with the port used last; nothing on Cancel.
    std::function<std::optional<PortChoice>(CDevicePanel&, const std::string& preset)> choosePort;
    // The transfer box: returns once the panel's busy flag has dropped.
    std::function<void(CDevicePanel&)> transferBox;
    // Makes the editor window of a slot on its first use.
    std::function<std::unique_ptr<IPanelEditor>(CDevicePanel&, EditorSlot)> makeEditor;
    // The modal dialog of a bottom-row button (the "Connection" entry is never used).
    std::array<std::function<void(CDevicePanel&)>, kBottomButtons> bottomDialogs;
};

PanelHooks& Hooks();

#pragma once
#include "device/PanelView.h"
#include "link/ui/DisplayDlg.h"

#include <functional>
#include <optional>
#include <string>

class QWidget;

// The connect dialog as a panel's face asks it: the port to open and the device id, nothing on
// Cancel. A port the machine's own list does not hold (a simulated processor) is answered with
// its device path, which the link opens as it is and the dialog finds again as the preset.
// `preferredPort`: the extra port that fits the panel, listed first (see CConnectDlg).
// `presetDeviceId`: the id offered first (1 to 250); otherwise the id chosen last.
std::optional<PortChoice> ChoosePortAndIdInDialog(const std::string& presetPort,
                                                  QWidget* parent = nullptr,
                                                  const std::string& preferredPort = {},
                                                  int presetDeviceId = 0);

// What the transfer box's Cancel may do: whether it may now, and the request itself.
struct TransferCancel
{
    std::function<bool()> allowed;
    std::function<void()> request;
};

// The transfer box run modally until `busy` is found false at one of its ticks.
void WaitInTransferBox(std::function<bool()> busy, std::function<TransferProgress()> progress,
                       QWidget* parent = nullptr, TransferCancel cancel = {});

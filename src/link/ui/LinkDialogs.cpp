#include "link/ui/LinkDialogs.h"

#include "link/ui/ConnectDlg.h"

std::optional<PortChoice> ChoosePortAndIdInDialog(const std::string& presetPort, QWidget* parent,
                                                  const std::string& preferredPort)
{
    CConnectDlg dlg(presetPort, parent, preferredPort);
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    const std::string port = dlg.PortForLink();
    return PortChoice{port, dlg.DeviceId(),
                      port == dlg.PortName() ? std::string() : dlg.PortName()};
}

void WaitInTransferBox(std::function<bool()> busy, std::function<TransferProgress()> progress,
                       QWidget* parent)
{
    CDisplayDlg box(parent);
    box.SetBusyFlag(std::move(busy));
    if (progress) box.SetProgressSource(std::move(progress));
    box.exec();
}

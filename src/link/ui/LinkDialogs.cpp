/*
 * Runs the link's two modal dialogs: the connect dialog, which returns the chosen port, device id
 * and RS-485 setting and stores them in the settings only on OK, and the transfer box, which waits
 * on a busy check.
 */
#include "link/ui/LinkDialogs.h"

#include "device/Settings.h"
#include "link/ui/ConnectDlg.h"

#include <QComboBox>

std::optional<PortChoice> ChoosePortAndIdInDialog(const std::string& presetPort, QWidget* parent,
                                                  const std::string& preferredPort,
                                                  int presetDeviceId)
{
    // The port used last in this session, else the port and id chosen in the last run.
    CSettings settings;
    CConnectDlg dlg(presetPort.empty() ? settings.Port() : presetPort, parent, preferredPort);
    // Ids 1 to 250 map to list indexes 0 to 249; for example, preset 0 falls back to the stored
    // id, and id 7 selects index 6.
    const bool ownId = presetDeviceId >= 1 && presetDeviceId <= 250;
    if (auto* ids = dlg.ControlAs<QComboBox>(CConnectDlg::IDC_DEVICE_ID))
        ids->setCurrentIndex((ownId ? presetDeviceId : settings.DeviceId()) - 1);
    dlg.SetRs485(settings.Rs485());
    if (dlg.exec() != QDialog::Accepted) return std::nullopt;
    const std::string port = dlg.PortForLink();
    // The third field stays empty when the port opened equals the port name shown; otherwise it
    // carries that name.
    const PortChoice choice{port, dlg.DeviceId(),
                            port == dlg.PortName() ? std::string() : dlg.PortName(), dlg.Rs485()};
    settings.SetPort(choice.port);
    settings.SetDeviceId(choice.deviceId);
    settings.SetRs485(choice.rs485);
    return choice;
}

void WaitInTransferBox(std::function<bool()> busy, std::function<TransferProgress()> progress,
                       QWidget* parent, TransferCancel cancel)
{
    CDisplayDlg box(parent);
    box.SetBusyFlag(std::move(busy));
    // Progress and Cancel are optional: Cancel is wired only when a request function is given.
    if (progress) box.SetProgressSource(std::move(progress));
    if (cancel.request) box.SetCancel(std::move(cancel.allowed), std::move(cancel.request));
    box.exec();
}

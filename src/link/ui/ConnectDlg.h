#pragma once
#include "link/ports/SerialPortEntry.h"
#include "platform/DialogTemplate.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CLineScanner;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;
struct ScanAnswer;
struct ScanResult;

// "Connect": the serial port and the processor's device id (1 to 250). The port's field also
// takes a typed name, such as a port on a device server (tcp://HOST:PORT, rfc2217://HOST:PORT).
// "RS-485" asks for the kernel's RS-485 mode on the device (a native UART that drives its bus
// transceiver from RTS); a network port has none, so OK refuses the two together.
// "Scan" asks every device id of a range on the chosen port and lists the processors that
// answer (an id open in another panel is listed as such); choosing one fills the id.
class CConnectDlg : public CDialogBase
{
    Q_OBJECT
public:
    static constexpr int IDD = 148;
    static constexpr int IDC_COM_SELECT = 1123;
    static constexpr int IDC_DEVICE_ID = 1124;
    static constexpr int IDC_PORT_DESCRIPTION = 1190;
    static constexpr int IDC_RS485 = 1191;
    static constexpr int IDC_SCAN = 1192;
    static constexpr int IDC_SCAN_FIRST = 1193;
    static constexpr int IDC_SCAN_LAST = 1194;
    static constexpr int IDC_SCAN_PROGRESS = 1195;
    static constexpr int IDC_SCAN_LIST = 1196;
    static constexpr int IDC_SCAN_STATUS = 1197;

    // How the dialog learns the machine's ports (tests hand in a list).
    using PortLister = std::function<bool(std::vector<SerialPortEntry>&, std::string* error)>;
    static PortLister SetPortLister(PortLister lister);
    // Ports offered before the machine's own (the simulated processors of `vrk --simulate`).
    static void SetExtraPorts(std::vector<SerialPortEntry> ports);
    static const std::vector<SerialPortEntry>& ExtraPorts();

    // `presetPort`: the port name used last, selected when the list holds it. `preferredPort`:
    // the list name of an extra port that fits the asking panel (the simulated processor of its
    // model); it is listed first and selected when the preset is not in the list.
    explicit CConnectDlg(const std::string& presetPort = {}, QWidget* parent = nullptr,
                         const std::string& preferredPort = {});
    ~CConnectDlg() override;

    std::string PortName() const { return m_strPortName; }
    int DeviceId() const { return m_nDeviceId; }
    bool Rs485() const;
    void SetRs485(bool on);
    // The entries the list was filled from (extra ports first).
    const std::vector<SerialPortEntry>& Entries() const { return m_entries; }
    // The path to open for the chosen port: the entry's open path, else the name's device path.
    std::string DevicePath() const;
    // What the link is given: the port name, or for an extra port (one the machine's list does
    // not hold) its device path.
    std::string PortForLink() const;

    // The combo-box search of the preset name: an item equal to it (ignoring case), else the
    // first item it begins, searching from item 2 and wrapping round; -1 when none.
    static int FindPreset(const std::vector<std::string>& items, const std::string& preset);

    // Whether the scans of dialogs made from now on end each id's wait on their own timer
    // (the default) or leave it to the caller (tests; see Scanner()).
    static void SetManualScanWait(bool manual);
    // The scan under way, nullptr when none runs.
    CLineScanner* Scanner() const;
    // What the list of the last scan holds, one line an id.
    std::vector<std::string> ScanLines() const;

protected:
    void OnOK() override;
    void OnCancel() override;

private:
    void OnScanButton();
    void StartScan();
    void StopScan();
    void ShowScanRunning(bool running);
    void ShowScanAnswers(const std::vector<ScanAnswer>& answers);
    void OnScanFinished(const ScanResult& result);
    void OnScanItemChosen(QListWidgetItem* item);
    void FillPortList(const std::string& presetPort, const std::string& preferredPort);
    void FillDeviceIds();
    void ShowDescription();

    std::vector<SerialPortEntry> m_entries;
    size_t m_nExtraPorts = 0; // the first entries: the extra ports
    std::string m_strPortName;
    int m_nDeviceId = 1;
    QComboBox* m_pPorts;
    QComboBox* m_pIds;
    QLabel* m_pDescription;
    QCheckBox* m_pRs485;
    QPushButton* m_pScan;
    QLineEdit* m_pScanFirst;
    QLineEdit* m_pScanLast;
    QProgressBar* m_pScanProgress;
    QListWidget* m_pScanList;
    QLabel* m_pScanStatus;
    std::unique_ptr<CLineScanner> m_scanner;
};

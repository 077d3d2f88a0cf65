#include "link/ui/ConnectDlg.h"

#include "link/NetworkPort.h"
#include "link/PortDiagnosis.h"
#include "link/Trace.h"
#include "link/ports/SerialPorts.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <algorithm>

namespace {

constexpr ControlSpec kControls[] = {
    {kNoId, ControlKind::Label, "Com Select:", 12, 14, 44, 9},
    {CConnectDlg::IDC_COM_SELECT, ControlKind::DropDown, "", 60, 12, 104, 100},
    {CConnectDlg::IDC_PORT_DESCRIPTION, ControlKind::Label, "", 60, 28, 104, 18},
    {kNoId, ControlKind::Label, "Device_id:", 12, 52, 44, 9},
    {CConnectDlg::IDC_DEVICE_ID, ControlKind::DropList, "", 60, 50, 104, 100},
    {CConnectDlg::IDC_RS485, ControlKind::CheckBox, "RS-485 (RTS on while sending)", 60, 66, 112,
     10},
    {IDOK, ControlKind::DefPushButton, "OK", 32, 84, 50, 14},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 96, 84, 50, 14},
};
constexpr DialogTemplate kConnect{CConnectDlg::IDD, "Connect", 178,      108,
                                  "MS Sans Serif",  8,         kControls};

CConnectDlg::PortLister& Lister()
{
    static CConnectDlg::PortLister lister;
    return lister;
}

std::vector<SerialPortEntry>& Extras()
{
    static std::vector<SerialPortEntry> extras;
    return extras;
}

// What the port list says of a network port.
std::string NetworkDescription(const std::string& name)
{
    const std::optional<NetworkPortName> parsed = ParseNetworkPortName(name);
    if (!parsed) return {};
    return parsed->kind == NetworkPortName::Kind::tcp ? "Device server, raw TCP"
                                                      : "Device server, Telnet COM-port option";
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

CConnectDlg::PortLister CConnectDlg::SetPortLister(PortLister lister)
{
    return std::exchange(Lister(), std::move(lister));
}

void CConnectDlg::SetExtraPorts(std::vector<SerialPortEntry> ports)
{
    Extras() = std::move(ports);
}

const std::vector<SerialPortEntry>& CConnectDlg::ExtraPorts()
{
    return Extras();
}

CConnectDlg::CConnectDlg(const std::string& presetPort, QWidget* parent,
                         const std::string& preferredPort)
    : CDialogBase(kConnect, parent), m_pPorts(ControlAs<QComboBox>(IDC_COM_SELECT)),
      m_pIds(ControlAs<QComboBox>(IDC_DEVICE_ID)),
      m_pDescription(ControlAs<QLabel>(IDC_PORT_DESCRIPTION)),
      m_pRs485(ControlAs<QCheckBox>(IDC_RS485))
{
    m_pRs485->setToolTip(
        QStringLiteral("Sets the kernel's RS-485 mode on a serial port of this machine whose "
                       "transceiver follows RTS. An adapter that switches direction by itself "
                       "needs nothing."));
    QFont small = m_pDescription->font();
    small.setItalic(true);
    m_pDescription->setFont(small);
    FillPortList(presetPort, preferredPort);
    FillDeviceIds();
    connect(m_pPorts, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) m_strPortName = m_pPorts->itemText(index).toStdString();
        ShowDescription();
    });
    // A name typed in place of a listed one (a port on a device server).
    connect(m_pPorts, &QComboBox::editTextChanged, this, [this](const QString& text) {
        m_strPortName = text.trimmed().toStdString();
        ShowDescription();
    });
    connect(m_pIds, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_nDeviceId = index + 1; });
}

int CConnectDlg::FindPreset(const std::vector<std::string>& items, const std::string& preset)
{
    const int count = int(items.size());
    if (count == 0 || preset.empty()) return -1;
    const std::string wanted = Lower(preset);
    // An exact name wins over a longer one it begins ("ttyS1" is not "ttyS10").
    for (int i = 0; i < count; ++i)
        if (Lower(items[i]) == wanted) return i;
    for (int n = 0; n < count; ++n) {
        const int i = (2 + n) % count;
        if (Lower(items[i]).rfind(wanted, 0) == 0) return i;
    }
    return -1;
}

void CConnectDlg::FillPortList(const std::string& presetPort, const std::string& preferredPort)
{
    std::vector<SerialPortEntry> found;
    std::string error;
    const auto& lister = Lister();
    const bool ok = lister ? lister(found, &error) : ListSerialPorts(found, false, &error);
    if (!ok) {
        Trace(error); // the list counts as empty
        found.clear();
    }
    m_entries = Extras();
    m_nExtraPorts = m_entries.size();
    const auto preferred = std::stable_partition(
        m_entries.begin(), m_entries.end(), [&](const SerialPortEntry& entry) {
            return !preferredPort.empty() && entry.m_strListName == preferredPort;
        });
    const bool hasPreferred = preferred != m_entries.begin();
    m_entries.insert(m_entries.end(), found.begin(), found.end());
    // A network port used last is offered again, as a serial port is.
    const bool listed = std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& entry) {
        return entry.m_strListName == presetPort;
    });
    if (IsNetworkPortName(presetPort) && !listed)
        m_entries.push_back({presetPort, "", presetPort, 0, NetworkDescription(presetPort)});

    std::vector<std::string> names;
    for (const SerialPortEntry& entry : m_entries) {
        if (entry.m_strListName.empty()) continue;
        names.push_back(entry.m_strListName);
        m_pPorts->addItem(QString::fromStdString(entry.m_strListName));
        m_pPorts->setItemData(m_pPorts->count() - 1, QString::fromStdString(entry.m_strDescription),
                              Qt::ToolTipRole);
    }
    if (names.empty()) {
        m_pPorts->addItem(QStringLiteral("NULL"));
        m_pPorts->setCurrentIndex(0);
        m_strPortName = "NULL";
        ShowDescription();
        return;
    }
    int selected = FindPreset(names, presetPort);
    // A preset that is a device path names the entry opened there (a simulated processor).
    for (const SerialPortEntry& entry : m_entries) {
        if (selected >= 0 || presetPort.empty() || entry.m_strOpenPath != presetPort) continue;
        selected = int(std::find(names.begin(), names.end(), entry.m_strListName) - names.begin());
    }
    // The port that fits the panel comes before the machine's own USB ports.
    if (selected < 0 && hasPreferred) selected = 0;
    if (selected < 0) {
        for (const SerialPortEntry& entry : m_entries) {
            if (!entry.m_bUsbPort || entry.m_strListName.empty()) continue;
            selected =
                int(std::find(names.begin(), names.end(), entry.m_strListName) - names.begin());
            break;
        }
    }
    if (selected < 0) selected = 0;
    m_pPorts->setCurrentIndex(selected);
    m_strPortName = names[selected];
    ShowDescription();
}

void CConnectDlg::FillDeviceIds()
{
    for (int id = 1; id <= 250; ++id)
        m_pIds->addItem(QString::number(id));
    m_pIds->setCurrentIndex(0);
    m_nDeviceId = 1;
}

void CConnectDlg::ShowDescription()
{
    for (const SerialPortEntry& entry : m_entries) {
        if (entry.m_strListName == m_strPortName) {
            m_pDescription->setText(QString::fromStdString(entry.m_strDescription));
            return;
        }
    }
    m_pDescription->setText(QString::fromStdString(NetworkDescription(m_strPortName)));
}

std::string CConnectDlg::DevicePath() const
{
    return DevicePathForPort(m_strPortName, m_entries);
}

std::string CConnectDlg::PortForLink() const
{
    for (size_t i = 0; i < m_nExtraPorts; ++i)
        if (m_entries[i].m_strListName == m_strPortName) return m_entries[i].m_strOpenPath;
    return m_strPortName;
}

bool CConnectDlg::Rs485() const
{
    return m_pRs485->isChecked();
}

void CConnectDlg::SetRs485(bool on)
{
    m_pRs485->setChecked(on);
}

void CConnectDlg::OnOK()
{
    if (m_strPortName == "NULL" || m_strPortName.empty()) {
        ShowMessageBox(WithAdvice("can't Open the Com", NoPortsAdvice()));
        return;
    }
    std::string problem;
    if (IsNetworkPortName(m_strPortName) && !ParseNetworkPortName(m_strPortName, &problem)) {
        ShowMessageBox(problem);
        return;
    }
    if (IsNetworkPortName(m_strPortName) && Rs485()) {
        ShowMessageBox(Rs485Advice(m_strPortName, 0));
        return;
    }
    accept();
}

/*
 * Builds the port list the connect dialog shows and turns a chosen name back into a path to open.
 * ListSerialPorts asks Qt for the available ports, makes an entry of each one that has a system
 * location, then hands the list to FinishPortEntries. FinishPortEntries drops busy ports on
 * request and fills empty list names and descriptions. DevicePathForPort later reads such a list
 * to map a shown name to its device path.
 */
#include "link/ports/SerialPorts.h"

#include "link/NetworkPort.h"
#include "link/Serial.h"

#include <QSerialPortInfo>

namespace {

// A port counts as USB when it reports a vendor id or its name starts with ttyUSB or ttyACM.
bool IsUsbPort(const QSerialPortInfo& info)
{
    const QString name = info.portName();
    return info.hasVendorIdentifier() || name.startsWith(QLatin1String("ttyUSB")) ||
           name.startsWith(QLatin1String("ttyACM"));
}

// The list name stays empty here; FinishPortEntries fills it from the simple name.
SerialPortEntry EntryOf(const QSerialPortInfo& info)
{
    SerialPortEntry entry;
    entry.m_strOpenPath = info.systemLocation().toStdString();
    entry.m_strComName = info.portName().toStdString();
    entry.m_bUsbPort = IsUsbPort(info) ? 1 : 0;
    entry.m_strDescription = info.description().toStdString();
    return entry;
}

// "Communications Port (COM1)" describes itself as "Communications Port": the part in
// parentheses is cut when it closes the text and is its only parenthesis.
std::string WithoutTrailingName(const std::string& text)
{
    // " (COM1)" stays whole because its parenthesis starts at 0, and "A (B) C" stays whole because
    // its first ')' is not the last byte.
    const size_t open = text.find(" (");
    if (open == std::string::npos || open == 0 || text.empty()) return text;
    if (text.find(')') != text.size() - 1) return text;
    return text.substr(0, open);
}

bool CanOpenExclusively(const std::string& path)
{
    CSerial port;
    if (port.Open(path) != SerialResult::kSuccess) return false;
    port.Close();
    return true;
}

} // namespace

void FinishPortEntries(std::vector<SerialPortEntry>& list, bool ignoreBusy,
                       const std::function<bool(const std::string& path)>& canOpen)
{
    std::vector<SerialPortEntry> kept;
    for (SerialPortEntry& entry : list) {
        // canOpen is called only with ignoreBusy set, so without it no port is opened while
        // listing.
        if (ignoreBusy && !canOpen(entry.m_strOpenPath)) continue;
        // The list name is set before the description because the description falls back on it.
        if (entry.m_strListName.empty()) entry.m_strListName = entry.m_strComName;
        if (entry.m_strDescription.empty())
            entry.m_strDescription = WithoutTrailingName(entry.m_strListName);
        kept.push_back(std::move(entry));
    }
    list = std::move(kept);
}

bool ListSerialPorts(std::vector<SerialPortEntry>& list, bool ignoreBusy, std::string* error)
{
    list.clear();
    if (error) error->clear();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortEntry entry = EntryOf(info);
        if (!entry.m_strOpenPath.empty()) list.push_back(std::move(entry));
    }
    FinishPortEntries(list, ignoreBusy, CanOpenExclusively);
    return true;
}

std::string DevicePathForPort(const std::string& name, const std::vector<SerialPortEntry>& list)
{
    // An empty name matches no entry and becomes "/dev/"; "ttyS3" absent from the list becomes
    // "/dev/ttyS3".
    if ((!name.empty() && name.front() == '/') || IsNetworkPortName(name)) return name;
    for (const SerialPortEntry& entry : list) {
        if (!name.empty() && (entry.m_strListName == name || entry.m_strComName == name))
            return entry.m_strOpenPath;
    }
    return "/dev/" + name;
}

#pragma once
#include "link/ports/SerialPortEntry.h"

#include <functional>
#include <string>
#include <vector>

// Empties list and fills it with the serial ports of the machine, each with its list name and
// description. With ignoreBusy, ports that cannot be opened exclusively (another program has
// them) are left out. Returns false with a text in error when the system cannot be asked.
bool ListSerialPorts(std::vector<SerialPortEntry>& list, bool ignoreBusy,
                     std::string* error = nullptr);

// The naming rules applied to every entry found, in list order; canOpen decides busy ports
// when ignoreBusy is set.
void FinishPortEntries(std::vector<SerialPortEntry>& list, bool ignoreBusy,
                       const std::function<bool(const std::string& path)>& canOpen);

// The device path of a port name: a name starting with "/" or a network port name as it is, a
// name a list entry carries (as list name or simple name) that entry's open path, any other
// name "/dev/" + name.
std::string DevicePathForPort(const std::string& name, const std::vector<SerialPortEntry>& list);

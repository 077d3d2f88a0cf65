#pragma once
#include <string>

// One serial port of the machine as the connect dialog lists it.
struct SerialPortEntry
{
    std::string m_strOpenPath;    // path for opening the device, "/dev/ttyUSB0"
    std::string m_strComName;     // simple port name, "ttyUSB0"
    std::string m_strListName;    // the name shown in the connect dialog's port list
    int m_bUsbPort = 0;           // non-zero when a USB device provides the port
    std::string m_strDescription; // description of the port
};

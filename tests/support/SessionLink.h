#pragma once
#include "link/ParameterMessages.h"
#include "link/SerialEx.h"

#include <cstdint>
#include <string>
#include <vector>

// The PC's end of a line to simulated processors on the real serial port: writes a message as
// the session does and hunts the next answer frame as the session does. Bytes after a frame
// are kept for the next answer.
class SessionLink
{
public:
    explicit SessionLink(const std::string& path);

    void Send(const MessagePtr& message);
    // The next whole frame (from its start byte), or empty when none comes within 3 s.
    std::vector<uint8_t> NextAnswer();
    std::vector<uint8_t> Ask(const MessagePtr& message)
    {
        Send(message);
        return NextAnswer();
    }

private:
    CSerialEx m_port;
    std::vector<uint8_t> m_rx;
};

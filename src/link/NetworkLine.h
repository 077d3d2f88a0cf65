#pragma once
#include "link/NetworkPort.h"
#include "link/TelnetCodec.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>
#include <vector>

// The network side of a port named tcp:// or rfc2217://: the connection, the line settings and
// the bytes both ways. Raw TCP carries the bytes as they are and keeps the line settings only to
// report them (the device server has its own). Over Telnet the settings go to the device server
// as COM-port commands and the data is escaped; what the server says besides data is consumed.
// Calls return errno values (0 for success); Receive and Send behave as read() and write() on a
// non-blocking descriptor.
class CNetworkLine
{
public:
    // The longest an open may take: connecting, then the server's answer to the COM-port option.
    static constexpr unsigned kOpenTimeoutMs = 3000;

    explicit CNetworkLine(NetworkPortName name) : m_name(std::move(name)) {}
    ~CNetworkLine();
    CNetworkLine(const CNetworkLine&) = delete;
    CNetworkLine& operator=(const CNetworkLine&) = delete;

    int Open(unsigned timeoutMs = kOpenTimeoutMs);
    void Close();
    int Handle() const { return m_fd; }
    bool IsTelnet() const { return m_name.kind == NetworkPortName::Kind::telnet; }

    // Line settings in the values of the COM-port commands (Telnet namespace).
    int SetLine(int baudRate, int dataBits, uint8_t parity, uint8_t stopSize);
    int SetControl(uint8_t control);
    int BaudRate() const { return m_nBaudRate; }
    int DataBits() const { return m_nDataBits; }
    uint8_t Parity() const { return m_nParity; }
    uint8_t StopSize() const { return m_nStopSize; }
    uint8_t FlowControl() const { return m_nControl; }

    // Data bytes received: > 0 their count, 0 when the server closed the connection, -1 with
    // errno (EAGAIN: none yet).
    ssize_t Receive(uint8_t* data, size_t size);
    // Data bytes taken for sending, as write(): a 0xFF whose escape went out only half is
    // counted by the call that finishes it.
    ssize_t Send(const uint8_t* data, size_t size);
    // Drops what has arrived and not been read. A Telnet server is asked to drop its buffers
    // too, and what it sent before its answer to that is dropped as well.
    int Purge();
    int Break();

private:
    int Negotiate(int64_t deadlineMs);
    int SendCommand(const std::vector<uint8_t>& wire);
    void SendReplies();
    int DropUntilPurgeAnswer(int64_t deadlineMs);

    NetworkPortName m_name;
    int m_fd = -1;
    CTelnetCodec m_codec{CTelnetCodec::Role::client};
    std::vector<uint8_t> m_pending; // data that came with the negotiation
    std::vector<uint8_t> m_unsent;  // the second half of an escaped 0xFF
    int m_nBaudRate = 9600;
    int m_nDataBits = 8;
    uint8_t m_nParity = Telnet::kParityNone;
    uint8_t m_nStopSize = Telnet::kStopOne;
    uint8_t m_nControl = Telnet::kControlNoFlow;
};

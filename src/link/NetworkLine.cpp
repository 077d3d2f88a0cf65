#include "link/NetworkLine.h"
#include "link/Deadline.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Telnet;

namespace {

// A command to the device server is a few bytes on an idle connection; this bounds the wait
// for room in the socket should the connection stall.
constexpr int kCommandWaitMs = 150;

// How long a purge waits for the device server to say it has dropped its buffers; a server that
// never says so holds the purge no longer than this.
constexpr int kPurgeAnswerWaitMs = 1000;

ssize_t SendNoSignal(int fd, const uint8_t* bytes, size_t size)
{
    // A connection the server closed must not end the program with SIGPIPE.
    return ::send(fd, bytes, size, MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace

CNetworkLine::~CNetworkLine()
{
    Close();
}

int CNetworkLine::Open(unsigned timeoutMs)
{
    Close();
    const int64_t deadline = NowMs() + timeoutMs;
    int error = 0;
    m_fd = ConnectTcp(m_name.host, m_name.port, timeoutMs, &error);
    if (m_fd < 0) return error;
    if (!IsTelnet()) return 0;
    error = Negotiate(deadline);
    if (error) Close();
    return error;
}

void CNetworkLine::Close()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    m_codec = CTelnetCodec(CTelnetCodec::Role::client);
    m_pending.clear();
    m_unsent.clear();
}

int CNetworkLine::Negotiate(int64_t deadlineMs)
{
    if (const int error = SendCommand(m_codec.Opening())) return error;
    uint8_t chunk[256];
    for (;;) {
        switch (m_codec.ComPortState()) {
        case CTelnetCodec::OptionState::on:
            return 0;
        case CTelnetCodec::OptionState::refused:
            return EPROTONOSUPPORT;
        default:
            break;
        }
        const int ready = PollUntil(m_fd, POLLIN, deadlineMs);
        if (ready < 0) return errno;
        if (ready == 0) return EPROTO;
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got == 0) return ECONNRESET;
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return errno;
        }
        const size_t data = m_codec.Decode(chunk, size_t(got));
        m_pending.insert(m_pending.end(), chunk, chunk + data);
        SendReplies();
    }
}

int CNetworkLine::SendCommand(const std::vector<uint8_t>& wire)
{
    if (m_fd < 0) return EBADF;
    const int64_t deadline = NowMs() + kCommandWaitMs;
    size_t done = 0;
    while (done < wire.size()) {
        const ssize_t n = SendNoSignal(m_fd, wire.data() + done, wire.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return errno;
        if (PollUntil(m_fd, POLLOUT, deadline) == 0) return ETIMEDOUT;
    }
    return 0;
}

void CNetworkLine::SendReplies()
{
    const std::vector<uint8_t> replies = m_codec.TakeReplies();
    if (!replies.empty()) SendCommand(replies);
}

int CNetworkLine::SetLine(int baudRate, int dataBits, uint8_t parity, uint8_t stopSize)
{
    m_nBaudRate = baudRate;
    m_nDataBits = dataBits;
    m_nParity = parity;
    m_nStopSize = stopSize;
    if (!IsTelnet()) return 0;
    const auto rate = uint32_t(baudRate);
    const uint8_t rateBytes[] = {uint8_t(rate >> 24), uint8_t(rate >> 16), uint8_t(rate >> 8),
                                 uint8_t(rate)};
    const uint8_t sizeByte[] = {uint8_t(dataBits)};
    const uint8_t parityByte[] = {parity};
    const uint8_t stopByte[] = {stopSize};
    std::vector<uint8_t> wire;
    for (const auto& command : {CTelnetCodec::ComPort(kSetBaudRate, rateBytes),
                                CTelnetCodec::ComPort(kSetDataSize, sizeByte),
                                CTelnetCodec::ComPort(kSetParity, parityByte),
                                CTelnetCodec::ComPort(kSetStopSize, stopByte)})
        wire.insert(wire.end(), command.begin(), command.end());
    return SendCommand(wire);
}

int CNetworkLine::SetControl(uint8_t control)
{
    m_nControl = control;
    if (!IsTelnet()) return 0;
    const uint8_t value[] = {control};
    return SendCommand(CTelnetCodec::ComPort(kSetControl, value));
}

ssize_t CNetworkLine::Receive(uint8_t* data, size_t size)
{
    if (!m_pending.empty()) {
        const size_t n = std::min(size, m_pending.size());
        std::copy_n(m_pending.begin(), n, data);
        m_pending.erase(m_pending.begin(), m_pending.begin() + long(n));
        return ssize_t(n);
    }
    for (;;) {
        const ssize_t got = ::recv(m_fd, data, size, 0);
        if (got <= 0 || !IsTelnet()) return got;
        const size_t n = m_codec.Decode(data, size_t(got));
        SendReplies();
        // The server's answers to the line settings confirm what was asked; nothing waits for
        // them here.
        m_codec.TakeComPortMessages();
        // Only commands arrived: look for more, so that "nothing" reads as EAGAIN, never as 0.
        if (n > 0) return ssize_t(n);
    }
}

ssize_t CNetworkLine::Send(const uint8_t* data, size_t size)
{
    if (!IsTelnet()) return SendNoSignal(m_fd, data, size);
    if (!m_unsent.empty()) {
        const ssize_t n = SendNoSignal(m_fd, m_unsent.data(), m_unsent.size());
        if (n <= 0) return -1;
        m_unsent.clear();
        return 1;
    }
    std::vector<uint8_t> wire;
    CTelnetCodec::Escape({data, size}, wire);
    const ssize_t sent = SendNoSignal(m_fd, wire.data(), wire.size());
    if (sent < 0) return -1;
    size_t taken = 0, at = 0;
    for (; taken < size; ++taken) {
        const size_t width = data[taken] == kIAC ? 2 : 1;
        if (at + width > size_t(sent)) {
            if (at < size_t(sent)) m_unsent = {kIAC};
            break;
        }
        at += width;
    }
    return ssize_t(taken);
}

int CNetworkLine::Purge()
{
    m_pending.clear();
    uint8_t chunk[256];
    while (Receive(chunk, sizeof chunk) > 0) {
    }
    if (!IsTelnet()) return 0;
    const uint8_t both[] = {kPurgeBoth};
    if (const int error = SendCommand(CTelnetCodec::ComPort(kPurgeData, both))) return error;
    return DropUntilPurgeAnswer(NowMs() + kPurgeAnswerWaitMs);
}

int CNetworkLine::DropUntilPurgeAnswer(int64_t deadlineMs)
{
    // What the server sent before it dropped its buffers is as stale as what they held: it is
    // still on its way when the purge goes out, and would otherwise be read as the answer to
    // the next request.
    uint8_t chunk[256];
    for (;;) {
        for (const auto& message : m_codec.TakeComPortMessages())
            if (message.command == kPurgeData + kServerReply) return 0;
        const int ready = PollUntil(m_fd, POLLIN, deadlineMs);
        if (ready < 0) return errno;
        if (ready == 0) return 0; // a server that does not answer purges: nothing to wait for
        const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
        if (got == 0) return ECONNRESET;
        if (got < 0) {
            if (errno == EAGAIN || errno == EINTR) continue;
            return errno;
        }
        m_codec.Decode(chunk, size_t(got));
        SendReplies();
    }
}

int CNetworkLine::Break()
{
    if (!IsTelnet()) return ENOTSUP;
    const uint8_t on[] = {kControlBreakOn};
    const uint8_t off[] = {kControlBreakOff};
    if (const int error = SendCommand(CTelnetCodec::ComPort(kSetControl, on))) return error;
    return SendCommand(CTelnetCodec::ComPort(kSetControl, off));
}

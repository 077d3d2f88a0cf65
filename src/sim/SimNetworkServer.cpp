/*
 * Runs a TCP device server on a worker thread. Start binds a listening socket; Run then polls the
 * wake pipe, either the listener or the current client, and the serial device. Each accepted
 * client gets the device opened raw, a fresh Telnet codec and the default line settings. Client
 * bytes go through the codec (Telnet mode) to the device, and device bytes go back escaped, or
 * unchanged in raw mode. COM-port commands are recorded under m_mutex for waiting callers and
 * answered from the kept settings; Stop and DropClient only set flags the thread reads after its
 * poll wakes.
 */
#include "sim/SimNetworkServer.h"

#include "link/NetworkPort.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

using namespace Telnet;

namespace {

constexpr int kBacklog = 4;
// Bounds WaitForComPortCommands so a caller never waits forever for commands that do not come.
constexpr auto kWaitLimit = std::chrono::seconds(10);
constexpr char kServerSignature[] = "VRK simulated device server";

// The line the simulated device server starts with: 9600 baud, 8N1, no flow control.
std::vector<uint8_t> DefaultSetting(uint8_t command)
{
    // The value a client hears when it queries a setting before it has set one; commands with no
    // kept setting get an empty value.
    switch (command) {
    case kSetBaudRate:
        return {0x00, 0x00, 0x25, 0x80};
    case kSetDataSize:
        return {8};
    case kSetParity:
        return {kParityNone};
    case kSetStopSize:
        return {kStopOne};
    case kSetControl:
        return {kControlNoFlow};
    default:
        return {};
    }
}

// A value made only of zero bytes, an empty one included, counts as a query: {0x00} asks, {0x07}
// sets.
bool IsQuery(const std::vector<uint8_t>& value)
{
    for (uint8_t byte : value)
        if (byte != 0) return false;
    return true;
}

} // namespace

CSimNetworkServer::CSimNetworkServer(std::string devicePath, Mode mode)
    : m_strDevicePath(std::move(devicePath)), m_mode(mode)
{}

CSimNetworkServer::~CSimNetworkServer()
{
    Stop();
}

// Uses the port actually bound, so a server started on port 0 reports the port the system chose.
std::string CSimNetworkServer::PortName() const
{
    NetworkPortName name;
    name.kind = m_mode == Mode::raw ? NetworkPortName::Kind::tcp : NetworkPortName::Kind::telnet;
    name.host = m_strAddress;
    name.port = m_nPort;
    return name.Text();
}

bool CSimNetworkServer::Start(const std::string& address, int port, std::string* error)
{
    // Stopping first lets a second Start release the previous listener and thread before opening
    // new ones.
    Stop();
    // Every failure writes the text and closes any listener already bound, so a failed Start
    // leaves no socket open.
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        CloseDescriptor(m_listen);
        return false;
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV keeps getaddrinfo from looking the port string up as a service name.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int resolved =
        ::getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (resolved != 0) return fail("cannot listen on " + address + ": " + ::gai_strerror(resolved));
    // Frees the address list on every return from here on.
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
    int lastError = 0;
    // Takes the first resolved address that both binds and listens; lastError keeps the errno of
    // the latest failure for the message.
    for (const addrinfo* at = found; at && m_listen < 0; at = at->ai_next) {
        const int fd = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                at->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, at->ai_addr, at->ai_addrlen) != 0 || ::listen(fd, kBacklog) != 0) {
            lastError = errno;
            ::close(fd);
            continue;
        }
        m_listen = fd;
    }
    if (m_listen < 0)
        return fail("cannot listen on " + address + " port " + std::to_string(port) + ": " +
                    std::strerror(lastError));
    // Reads the bound address back so port 0 yields the real port; the port sits in a different
    // structure for IPv6 and IPv4, hence the family check.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&bound), &length);
    m_nPort =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(bound).sin6_port
                                          : reinterpret_cast<const sockaddr_in&>(bound).sin_port);
    m_strAddress = address;
    // The wake pipe is what lets Stop and DropClient interrupt the blocking poll in Run.
    if (!m_worker.OpenPipe(error)) return fail(error ? *error : std::string());
    // Flags are reset before the thread starts, so a server stopped earlier can serve again.
    m_bStopping = false;
    m_bDropClient = false;
    m_worker.Start([this] { Run(); });
    return true;
}

void CSimNetworkServer::Stop()
{
    // Run checks m_bStopping each time its poll returns and then exits; the descriptors are closed
    // only after m_worker.Stop returns.
    m_worker.Stop([this] {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
    });
    EndClient();
    CloseDescriptor(m_listen);
}

void CSimNetworkServer::DropClient()
{
    {
        std::lock_guard lock(m_mutex);
        m_bDropClient = true;
    }
    // Wake makes the poll in Run return, so the request is seen without waiting for traffic.
    m_worker.Wake();
}

int CSimNetworkServer::ClientCount() const
{
    std::lock_guard lock(m_mutex);
    return m_nClients;
}

std::vector<CTelnetCodec::ComPortMessage> CSimNetworkServer::ComPortCommands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

bool CSimNetworkServer::WaitForComPortCommands(size_t count) const
{
    std::unique_lock lock(m_mutex);
    // count is compared with every command recorded so far, not with those arriving after the
    // call; false when the limit passes first.
    return m_cv.wait_for(lock, kWaitLimit, [&] { return m_commands.size() >= count; });
}

// ---- the server's thread ----

void CSimNetworkServer::Run()
{
    for (;;) {
        // Without a client, slot 1 watches the listener and the device slot is left out of the
        // poll (count 2); with one, slot 1 is the client and slot 2 the device.
        const bool serving = m_client >= 0;
        pollfd fds[3] = {{m_worker.WakeDescriptor(), POLLIN, 0},
                         {serving ? m_client : m_listen, short(POLLIN | POLLRDHUP), 0},
                         {m_device, POLLIN, 0}};
        // No timeout: only traffic or the wake pipe ends the wait. EINTR retries, and any other
        // poll error ends the thread.
        const int n = ::poll(fds, serving ? 3 : 2, -1);
        if (n < 0 && errno != EINTR) return;
        if (n < 0) continue;
        if (fds[0].revents) m_worker.Drain();
        {
            std::lock_guard lock(m_mutex);
            if (m_bStopping) return;
            // exchange clears the request as it is taken, so one DropClient ends at most one
            // connection; continue skips the revents of descriptors just closed.
            if (std::exchange(m_bDropClient, false)) {
                EndClient();
                continue;
            }
        }
        if (!serving) {
            // While a client is served the listener is not polled, so further connections wait in
            // the backlog.
            if (fds[1].revents & POLLIN) Accept();
            continue;
        }
        bool keep = true;
        // Device data is passed on before the hang-up check, so its last bytes still reach the
        // client before the connection ends.
        if (fds[2].revents & POLLIN) keep = FromDevice();
        if (keep && (fds[2].revents & (POLLHUP | POLLERR))) keep = false; // the device went away
        if (keep && (fds[1].revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)))
            keep = FromClient();
        if (!keep) EndClient();
    }
}

void CSimNetworkServer::Accept()
{
    // The accepted socket is non-blocking, so FromClient and WriteAll never stall the thread.
    const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (client < 0) return;
    // When the device cannot be opened the connection is closed and not counted.
    const int device = ::open(m_strDevicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (device < 0) {
        ::close(client); // no device behind the server: the client learns it at once
        return;
    }
    termios tio{};
    if (::tcgetattr(device, &tio) == 0) {
        ::cfmakeraw(&tio);
        // Raw mode with CLOCAL and CREAD: no echo or line editing, and reads do not depend on
        // modem-control lines.
        tio.c_cflag |= CLOCAL | CREAD;
        ::tcsetattr(device, TCSANOW, &tio);
    }
    // A new connection starts without what the device said to the last one.
    ::tcflush(device, TCIFLUSH);
    m_client = client;
    m_device = device;
    // Each connection negotiates anew and starts from the default line, not from what the previous
    // client set.
    m_codec = CTelnetCodec(CTelnetCodec::Role::server);
    // Covers every index 0 to kPurgeData, matching the size of m_settings.
    for (uint8_t command = 0; command <= kPurgeData; ++command)
        m_settings[command] = DefaultSetting(command);
    std::lock_guard lock(m_mutex);
    ++m_nClients;
}

void CSimNetworkServer::EndClient()
{
    CloseDescriptor(m_client);
    CloseDescriptor(m_device);
}

bool CSimNetworkServer::FromClient()
{
    uint8_t chunk[512];
    // recv of 0 means the client closed; EAGAIN or EINTR keep the connection with nothing to pass
    // on, and any other error ends it.
    const ssize_t got = ::recv(m_client, chunk, sizeof chunk, 0);
    if (got == 0) return false;
    if (got < 0) return errno == EAGAIN || errno == EINTR;
    size_t data = size_t(got);
    if (m_mode == Mode::telnet) {
        // Decode strips Telnet commands and escaping and returns how many data bytes remain at the
        // front of chunk; negotiation replies reach the client before the data reaches the device.
        data = m_codec.Decode(chunk, data);
        const std::vector<uint8_t> replies = m_codec.TakeReplies();
        if (!WriteAll(m_client, replies.data(), replies.size())) return false;
        for (const auto& command : m_codec.TakeComPortMessages())
            Answer(command);
    }
    return WriteAll(m_device, chunk, data);
}

bool CSimNetworkServer::FromDevice()
{
    uint8_t chunk[512];
    const ssize_t got = ::read(m_device, chunk, sizeof chunk);
    if (got == 0) return false;
    if (got < 0) return errno == EAGAIN || errno == EINTR;
    if (m_mode == Mode::raw) return WriteAll(m_client, chunk, size_t(got));
    std::vector<uint8_t> wire;
    CTelnetCodec::Escape({chunk, size_t(got)}, wire);
    return WriteAll(m_client, wire.data(), wire.size());
}

void CSimNetworkServer::Answer(const CTelnetCodec::ComPortMessage& command)
{
    {
        // Recorded and notified before any reply, so WaitForComPortCommands also counts commands
        // that get no answer.
        std::lock_guard lock(m_mutex);
        m_commands.push_back(command);
    }
    m_cv.notify_all();
    std::vector<uint8_t> value = command.value;
    switch (command.command) {
    case kSignature:
        // A client that asks (an empty value) hears who we are; its own signature needs no answer.
        if (!value.empty()) return;
        // sizeof minus one leaves out the terminating NUL.
        value.assign(kServerSignature, kServerSignature + sizeof kServerSignature - 1);
        break;
    case kSetBaudRate:
    case kSetDataSize:
    case kSetParity:
    case kSetStopSize:
        // A value of zero asks for the current setting; any other sets it.
        if (IsQuery(value))
            value = m_settings[command.command];
        else
            m_settings[command.command] = value;
        break;
    case kSetControl:
        // A query is answered with the kept value; only a single byte up to kControlHardware is
        // stored, other values are echoed without being kept.
        if (IsQuery(value)) value = m_settings[kSetControl];
        if (value.size() == 1 && value[0] <= kControlHardware) m_settings[kSetControl] = value;
        break;
    case kPurgeData:
        // Flushes both directions of the device's buffers; the reply echoes the client's value.
        if (m_device >= 0) ::tcflush(m_device, TCIOFLUSH);
        break;
    default:
        if (command.command > kPurgeData) return; // not a command of a client
        break;
    }
    const std::vector<uint8_t> reply =
        CTelnetCodec::ComPort(uint8_t(command.command + kServerReply), value);
    WriteAll(m_client, reply.data(), reply.size());
}

bool CSimNetworkServer::WriteAll(int fd, const uint8_t* bytes, size_t size)
{
    size_t done = 0;
    while (done < size) {
        // MSG_NOSIGNAL makes a closed client show as an error instead of raising SIGPIPE; the
        // device is a terminal and takes plain write.
        const ssize_t n = fd == m_client ? ::send(fd, bytes + done, size - done, MSG_NOSIGNAL)
                                         : ::write(fd, bytes + done, size - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return false;
        // On EAGAIN or a zero-byte write, waits up to 100 ms for room and then checks m_bStopping,
        // so a stop request ends the loop.
        pollfd pfd{fd, POLLOUT, 0};
        ::poll(&pfd, 1, 100);
        std::lock_guard lock(m_mutex);
        if (m_bStopping) return false;
    }
    return true;
}

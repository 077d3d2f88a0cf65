#include "link/NetworkPort.h"
#include "link/Deadline.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A text shorter than the prefix is false before strncasecmp is reached.
bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return text.size() >= n && ::strncasecmp(text.c_str(), prefix, n) == 0;
}

// Waits for a non-blocking connect to finish; 0 when it is connected, else an errno value.
int FinishConnect(int fd, int64_t deadlineMs)
{
    // POLLOUT means the connect has finished, well or badly; SO_ERROR then tells which, as 0 or
    // the connect's errno.
    const int ready = PollUntil(fd, POLLOUT, deadlineMs);
    if (ready < 0) return errno;
    if (ready == 0) return ETIMEDOUT;
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

} // namespace

std::string NetworkPortName::Text() const
{
    const bool v6 = host.find(':') != std::string::npos;
    return std::string(kind == Kind::tcp ? kTcpScheme : kTelnetScheme) +
           (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool IsNetworkPortName(const std::string& name)
{
    return StartsWithNoCase(name, kTcpScheme) || StartsWithNoCase(name, kTelnetScheme);
}

std::optional<NetworkPortName> ParseNetworkPortName(const std::string& name, std::string* problem)
{
    auto refuse = [&](const std::string& why) -> std::optional<NetworkPortName> {
        if (problem)
            *problem = "Not a network port: \"" + name + "\" " + why +
                       " (tcp://HOST:PORT or rfc2217://HOST:PORT, PORT 1 to 65535)";
        return std::nullopt;
    };
    NetworkPortName parsed;
    std::string rest;
    if (StartsWithNoCase(name, kTcpScheme)) {
        rest = name.substr(std::strlen(kTcpScheme));
    } else if (StartsWithNoCase(name, kTelnetScheme)) {
        parsed.kind = NetworkPortName::Kind::telnet;
        rest = name.substr(std::strlen(kTelnetScheme));
    } else {
        return refuse("starts with neither tcp:// nor rfc2217://");
    }
    size_t colon = std::string::npos;
    // Bracketed form: the host is what lies between the brackets, and the port colon counts only
    // directly after ']', so "[fe80::1]4001" is refused as naming no port.
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        if (close == std::string::npos) return refuse("has an unclosed [");
        parsed.host = rest.substr(1, close - 1);
        if (close + 1 < rest.size() && rest[close + 1] == ':') colon = close + 1;
    } else {
        // The last colon splits host from port. With no colon, substr takes all of rest as host
        // and the npos colon is refused below; "::1:4001" leaves host "::1", refused for lacking
        // brackets.
        colon = rest.rfind(':');
        parsed.host = rest.substr(0, colon);
        if (parsed.host.find(':') != std::string::npos)
            return refuse("needs an IPv6 address in brackets");
    }
    if (parsed.host.empty()) return refuse("names no host");
    if (parsed.host.find_first_of(" \t/@?#") != std::string::npos)
        return refuse("has a host that is no name or address");
    if (colon == std::string::npos) return refuse("names no port");
    const std::string port = rest.substr(colon + 1);
    // Five digits at most keeps stoi from overflowing; "70000" passes this test and fails the
    // range test.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != port.npos)
        return refuse("has a port that is not a number");
    parsed.port = std::stoi(port);
    if (parsed.port < 1 || parsed.port > 65535) return refuse("has a port out of range");
    return parsed;
}

int ConnectTcp(const std::string& host, int port, unsigned timeoutMs, int* error)
{
    const int64_t deadline = NowMs() + timeoutMs;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int resolved = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (resolved != 0) {
        *error = resolved == EAI_SYSTEM ? errno : ENXIO;
        return -1;
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);
    *error = ENXIO;
    for (const addrinfo* address = found; address; address = address->ai_next) {
        const int fd =
            ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                     address->ai_protocol);
        if (fd < 0) {
            *error = errno;
            continue;
        }
        int result = 0;
        if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0)
            result = errno == EINPROGRESS ? FinishConnect(fd, deadline) : errno;
        if (result == 0) {
            // Frames are short and each waits for its answer: no waiting to fill a segment.
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            *error = 0;
            return fd;
        }
        ::close(fd);
        *error = result;
        // Every address shares one deadline, so after a timeout no time is left for the rest.
        if (result == ETIMEDOUT) break; // the time is spent for all addresses
    }
    return -1;
}

std::string NetworkOpenAdvice(const std::string& name, int error)
{
    std::string problem;
    const std::optional<NetworkPortName> parsed = ParseNetworkPortName(name, &problem);
    // A name that does not parse gets the parser's sentence whatever the error; error 0 gives an
    // empty string.
    if (!parsed) return problem;
    const std::string where = parsed->host + " port " + std::to_string(parsed->port);
    switch (error) {
    case 0:
        return {};
    case ENXIO:
        return "Unknown host: " + parsed->host + " is no name this computer can find";
    case ECONNREFUSED:
        return "Connection refused: nothing listens on " + where +
               "; check the device server's address and port";
    case ETIMEDOUT:
        return "No answer from " + where +
               ": the device server is off, not on this network, or a firewall stops it";
    case ENETUNREACH:
    case EHOSTUNREACH:
        return "No route to " + parsed->host + ": check the network and the address";
    case EPROTO:
        return "No Telnet answer from " + where + ": is it a raw TCP port? Then name it tcp://" +
               parsed->host + ":" + std::to_string(parsed->port);
    case EPROTONOSUPPORT:
        return "The device server on " + where +
               " does not let the program set its serial line (the COM-port option)";
    case ECONNRESET:
    case EPIPE:
        return "The device server on " + where + " closed the connection";
    default:
        // Errors without a sentence of their own fall back to the name and the system's text.
        return name + ": " + std::strerror(error);
    }
}

#pragma once
#include <optional>
#include <string>

// Ports reached over the network: "tcp://HOST:PORT" is a raw byte stream (a serial device
// server in raw mode), "rfc2217://HOST:PORT" a Telnet connection that sets the serial line
// with the COM-port option. HOST is a name, an IPv4 address or an IPv6 address in brackets.
struct NetworkPortName
{
    enum class Kind { tcp, telnet };
    Kind kind = Kind::tcp;
    std::string host;
    int port = 0;

    // The name written back in its one form ("tcp://host:port").
    std::string Text() const;
};

inline constexpr const char* kTcpScheme = "tcp://";
inline constexpr const char* kTelnetScheme = "rfc2217://";

// Whether a port name is meant as a network port (it starts with one of the two schemes, in
// any case): such a name is never a device path.
bool IsNetworkPortName(const std::string& name);

// The parts of a network port name; nothing, with a sentence for the user in problem, when the
// name is not of the form (no host, a port that is not a number from 1 to 65535).
std::optional<NetworkPortName> ParseNetworkPortName(const std::string& name,
                                                    std::string* problem = nullptr);

// Connects a TCP socket to host:port within timeoutMs (name resolution, then each address in
// turn, never longer in all). Returns the non-blocking descriptor, or -1 with an errno value in
// error: ENXIO for a name that does not resolve, ETIMEDOUT when nothing answered in time.
int ConnectTcp(const std::string& host, int port, unsigned timeoutMs, int* error);

// Why a network port could not be opened, in one line a user acts on.
std::string NetworkOpenAdvice(const std::string& name, int error);

/*
 * Checks which port names count as network names, and how ParseNetworkPortName splits a name into
 * kind, host and port. A bad name in the network form is still recognised as a network name, so
 * that parsing can refuse it with a reason.
 */
#include "link/NetworkPort.h"

#include <gtest/gtest.h>

namespace {

TEST(NetworkPort, NamesOfTheFormAreTakenOthersRefusedWithTheReason)
{
    using K = NetworkPortName::Kind;
    struct Good
    {
        const char* name;
        K kind;
        const char* host;
        int port;
        const char* text;
    };
    // The scheme is matched without regard to case, and RFC2217 gives the telnet kind. Text
    // rebuilds the name in lower case and puts the brackets back around an IPv6 host.
    const Good good[] = {
        {"tcp://10.0.0.5:4001", K::tcp, "10.0.0.5", 4001, "tcp://10.0.0.5:4001"},
        {"RFC2217://rack-3.local:1", K::telnet, "rack-3.local", 1, "rfc2217://rack-3.local:1"},
        {"tcp://[::1]:65535", K::tcp, "::1", 65535, "tcp://[::1]:65535"},
    };
    for (const Good& g : good) {
        EXPECT_TRUE(IsNetworkPortName(g.name)) << g.name;
        const auto parsed = ParseNetworkPortName(g.name);
        ASSERT_TRUE(parsed) << g.name;
        EXPECT_EQ(parsed->kind, g.kind) << g.name;
        EXPECT_EQ(parsed->host, g.host) << g.name;
        EXPECT_EQ(parsed->port, g.port) << g.name;
        EXPECT_EQ(parsed->Text(), g.text) << g.name;
    }

    struct Bad
    {
        const char* name;
        const char* why;
    };
    const Bad bad[] = {
        {"tcp://10.0.0.5", "names no port"},
        {"tcp://:4001", "names no host"},
        {"rfc2217://host:0", "out of range"},
        {"rfc2217://host:65536", "out of range"},
        {"tcp://host:40x1", "not a number"},
        {"tcp://host:", "not a number"},
        {"tcp://::1:4001", "brackets"},
        {"tcp://[::1:4001", "unclosed"},
        {"tcp://user@host:4001", "no name or address"},
    };
    for (const Bad& b : bad) {
        std::string problem;
        EXPECT_TRUE(IsNetworkPortName(b.name)) << b.name;
        EXPECT_FALSE(ParseNetworkPortName(b.name, &problem)) << b.name;
        EXPECT_NE(problem.find(b.why), std::string::npos) << b.name << ": " << problem;
        // Every refusal also states the accepted port range.
        EXPECT_NE(problem.find("PORT 1 to 65535"), std::string::npos) << problem;
    }
    // A device path and a telnet scheme are not network names at all.
    for (const char* device : {"/dev/ttyUSB0", "ttyS0", "telnet://host:23"})
        EXPECT_FALSE(IsNetworkPortName(device)) << device;
}

} // namespace

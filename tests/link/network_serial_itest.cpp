// The serial port named as a port on a device server: the program's real port code over a
// loopback TCP connection to the simulated device server, which serves a pseudo-terminal whose
// master side the test plays.
#include "link/NetworkPort.h"
#include "link/PortDiagnosis.h"
#include "link/SerialWnd.h"
#include "sim/SimNetworkServer.h"
#include "support/PostedMessages.h"
#include "support/PtyPair.h"
#include "support/TraceCapture.h"

#include <cerrno>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace SerialResult;
using namespace Telnet;
using Bytes = std::vector<uint8_t>;
using Mode = CSimNetworkServer::Mode;

Bytes ReadPort(CSerial& port, size_t expected)
{
    Bytes got(expected);
    size_t n = 0;
    EXPECT_EQ(port.SetupReadTimeouts(CSerial::EReadTimeoutBlocking), kSuccess);
    EXPECT_EQ(port.Read(got.data(), expected, &n, 5000), kSuccess);
    got.resize(n);
    return got;
}

class NetworkPort : public ::testing::TestWithParam<Mode>
{
protected:
    NetworkPort() : server(pty.SlavePath(), GetParam())
    {
        std::string error;
        EXPECT_TRUE(server.Start("127.0.0.1", 0, &error)) << error;
    }

    PtyPair pty;
    CSimNetworkServer server;
    TraceCapture traces;
};

TEST_P(NetworkPort, SetsTheLineAndCarriesEveryByteUnchangedBothWays)
{
    CSerialEx port;
    ASSERT_EQ(port.Open(server.PortName(), 0, 0, true), kSuccess);
    EXPECT_TRUE(port.IsNetwork());
    EXPECT_EQ(port.Setup(9600, 8, CSerial::EParNone, CSerial::EStop1), kSuccess);
    EXPECT_EQ(port.SetupHandshaking(CSerial::EHandshakeOff), kSuccess);
    EXPECT_EQ(port.GetBaudrate(), 9600);
    EXPECT_EQ(port.GetDataBits(), 8);
    EXPECT_EQ(port.GetParity(), CSerial::EParNone);
    EXPECT_EQ(port.GetStopBits(), CSerial::EStop1);
    EXPECT_EQ(port.GetHandshaking(), CSerial::EHandshakeOff);

    // 0xFF among the data: doubled on the wire over Telnet, and undone on the other side.
    const Bytes all = AllByteValues();
    EXPECT_EQ(port.Write(all.data(), all.size(), nullptr, 150), kSuccess);
    EXPECT_EQ(pty.ReadMaster(all.size()), all);
    pty.WriteMaster(all);
    EXPECT_EQ(ReadPort(port, all.size()), all);

    if (GetParam() == Mode::telnet) {
        ASSERT_TRUE(server.WaitForComPortCommands(5));
        const std::vector<CTelnetCodec::ComPortMessage> expected = {
            {kSetBaudRate, {0x00, 0x00, 0x25, 0x80}}, // 9600
            {kSetDataSize, {8}},
            {kSetParity, {kParityNone}},
            {kSetStopSize, {kStopOne}},
            {kSetControl, {kControlNoFlow}},
        };
        EXPECT_EQ(server.ComPortCommands(), expected);
    } else {
        EXPECT_TRUE(server.ComPortCommands().empty());
    }
    port.Close();
}

TEST_P(NetworkPort, TheServerClosingTheConnectionIsAHangUp)
{
    PostedMessages owner;
    CSerialWnd port;
    ASSERT_EQ(port.Open(server.PortName(), &owner), kSuccess);
    ASSERT_EQ(port.SetMask(CSerial::EEventAll), kSuccess);
    // The server is serving this client before it is dropped.
    const Bytes hello = {0x01, 0xFF, 0x02};
    ASSERT_EQ(port.Write(hello.data(), hello.size(), nullptr, 150), kSuccess);
    ASSERT_EQ(pty.ReadMaster(hello.size()), hello);

    server.DropClient();
    ASSERT_TRUE(owner.WaitForPosted(1));
    const auto event = owner.Posted().back();
    EXPECT_TRUE(port.IsCurrentEvent(event.wParam));
    EXPECT_EQ(CSerialWnd::ErrorsOf(event.wParam) & CSerial::EErrorHangup, CSerial::EErrorHangup);
    uint8_t buffer[16];
    size_t count = 0;
    EXPECT_TRUE(IsOsError(port.Read(buffer, sizeof buffer, &count, 80)));
    EXPECT_EQ(count, 0u);
    // Writing to the closed connection fails (once the server's reset is back) and does not
    // end the program.
    long written = kSuccess;
    for (int attempt = 0; attempt < 1000 && written == kSuccess; ++attempt) {
        written = port.Write(hello.data(), hello.size(), nullptr, 150);
        if (written == kSuccess) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(IsOsError(written));
    port.Close();
}

TEST_P(NetworkPort, AfterAPurgeTheListenerHearsWhatComesNext)
{
    PostedMessages owner;
    CSerialWnd port;
    ASSERT_EQ(port.Open(server.PortName(), &owner), kSuccess);
    ASSERT_EQ(port.SetMask(CSerial::EEventAll), kSuccess);
    // The server is serving this client (it drops what came before).
    const Bytes request = {0xFF, 0xA5, 0xA2};
    ASSERT_EQ(port.Write(request.data(), request.size(), nullptr, 150), kSuccess);
    ASSERT_EQ(pty.ReadMaster(request.size()), request);
    // Bytes that come while the port is being set up wake the listener, which then waits for
    // them to be read; the purge drops them instead.
    pty.WriteMaster({0xA5, 0x53, 0x01});
    ASSERT_TRUE(owner.WaitForPosted(1));
    EXPECT_EQ(port.Purge(), kSuccess);

    const Bytes answer = {0xFF, 0xA5, 0x53, 0x02};
    pty.WriteMaster(answer);
    ASSERT_TRUE(owner.WaitForPosted(2)) << "the listener no longer watches the port";
    const auto event = owner.Posted().back();
    EXPECT_EQ(CSerialWnd::EventsOf(event.wParam) & CSerial::EEventRecv, CSerial::EEventRecv);
    EXPECT_EQ(ReadPort(port, answer.size()), answer);
    port.Close();
}

INSTANTIATE_TEST_SUITE_P(RawAndTelnet, NetworkPort, ::testing::Values(Mode::raw, Mode::telnet),
                         [](const auto& info) {
                             return info.param == Mode::raw ? "Raw" : "Telnet";
                         });

TEST(NetworkPortPurge, WhatTheServerSentBeforeAnsweringThePurgeIsDropped)
{
    TraceCapture traces;
    PtyPair pty;
    // The test plays the Telnet device server behind a raw one, so that it decides when its
    // bytes go out: an old answer still on its way when the purge was asked for, then the
    // answer to the purge.
    CSimNetworkServer raw(pty.SlavePath(), Mode::raw);
    ASSERT_TRUE(raw.Start("127.0.0.1", 0));
    const std::string name = std::string(kTelnetScheme) + "127.0.0.1:" + std::to_string(raw.Port());
    const uint8_t both[] = {kPurgeBoth};
    std::jthread deviceServer([&] {
        const Bytes opening = CTelnetCodec(CTelnetCodec::Role::client).Opening();
        if (pty.ReadMaster(opening.size()) != opening) return;
        pty.WriteMaster(CTelnetCodec::Negotiation(kDO, kOptionComPort));
        const Bytes purge = CTelnetCodec::ComPort(kPurgeData, both);
        if (pty.ReadMaster(purge.size()) != purge) return;
        Bytes late = {0xFF, 0xFF, 0xA5, 0x53, 0x01};
        const Bytes purged = CTelnetCodec::ComPort(kPurgeData + kServerReply, both);
        late.insert(late.end(), purged.begin(), purged.end());
        pty.WriteMaster(late);
    });
    CSerialEx port;
    ASSERT_EQ(port.Open(name, 0, 0, false), kSuccess);
    EXPECT_EQ(port.Purge(), kSuccess);
    deviceServer.join();

    pty.WriteMaster({0xFF, 0xFF, 0xA5, 0x53, 0x02});
    EXPECT_EQ(ReadPort(port, 3), (Bytes{0xFF, 0xA5, 0x53}));
    EXPECT_EQ(ReadPort(port, 1), Bytes{0x02});
    port.Close();
}

TEST(NetworkPortOpen, FailuresSayWhyInWordsAUserActsOn)
{
    TraceCapture traces;
    PtyPair pty;
    // A port nothing listens on: one the simulated server had and gave back.
    int freePort = 0;
    {
        CSimNetworkServer closed(pty.SlavePath(), Mode::raw);
        ASSERT_TRUE(closed.Start("127.0.0.1", 0));
        freePort = closed.Port();
    }
    // A device server that does not do the COM-port option: the test plays it on the other
    // side of a raw server and refuses.
    CSimNetworkServer raw(pty.SlavePath(), Mode::raw);
    ASSERT_TRUE(raw.Start("127.0.0.1", 0));
    std::thread refuser([&] {
        const Bytes opening = CTelnetCodec(CTelnetCodec::Role::client).Opening();
        if (pty.ReadMaster(opening.size()) == opening)
            pty.WriteMaster(CTelnetCodec::Negotiation(kDONT, kOptionComPort));
    });

    struct Case
    {
        std::string name;
        int error;
        const char* advice;
    };
    const std::string refusingServer = "rfc2217://127.0.0.1:" + std::to_string(raw.Port());
    const Case cases[] = {
        {"tcp://127.0.0.1:" + std::to_string(freePort), ECONNREFUSED, "nothing listens on"},
        {refusingServer, EPROTONOSUPPORT, "does not let the program set its serial line"},
        {"tcp://127.0.0.1:70000", EINVAL, "PORT 1 to 65535"},
    };
    for (const Case& c : cases) {
        CSerial port;
        const long result = port.Open(c.name, 0, 0, true);
        EXPECT_EQ(ToErrno(result), c.error) << c.name;
        EXPECT_FALSE(port.IsOpen()) << c.name;
        const std::string advice = PortOpenAdvice(c.name, ToErrno(result));
        EXPECT_NE(advice.find(c.advice), std::string::npos) << c.name << ": " << advice;
    }
    refuser.join();
}

} // namespace

/*
 * Checks CTelnetCodec: Escape doubles 0xFF for sending, and Decode takes Telnet commands and
 * negotiations out of received bytes, keeps the data in place, collects COM-port sub-negotiation
 * messages for TakeComPortMessages and queues negotiation answers for TakeReplies. Every decode
 * case is run on the whole input and again one byte per call, so a sequence cut anywhere must give
 * the same data and messages, which needs the codec to keep its parse state between calls. A
 * client and a server codec are also run against each other until neither has replies left, to
 * show the COM-port option settles in both without an endless loop.
 */
#include "link/TelnetCodec.h"

#include <gtest/gtest.h>

namespace {

using namespace Telnet;
using Bytes = std::vector<uint8_t>;

// Decode rewrites the buffer in place and returns how many data bytes remain at its front; the
// rest is cut off.
Bytes Decoded(CTelnetCodec& codec, Bytes wire)
{
    const size_t n = codec.Decode(wire.data(), wire.size());
    wire.resize(n);
    return wire;
}

// The same wire bytes give the same data whether they come at once or one byte per read.
Bytes DecodedByteByByte(CTelnetCodec& codec, const Bytes& wire)
{
    Bytes data;
    for (uint8_t byte : wire) {
        const Bytes one = Decoded(codec, {byte});
        data.insert(data.end(), one.begin(), one.end());
    }
    return data;
}

TEST(TelnetCodec, DataBytesPassWithTheirEscapesUndoneAndCommandsTakenOut)
{
    Bytes wire;
    // Each 0xFF is doubled: five bytes holding three 0xFF become eight.
    CTelnetCodec::Escape(Bytes{0x01, 0xFF, 0xA5, 0xFF, 0xFF}, wire);
    EXPECT_EQ(wire, (Bytes{0x01, 0xFF, 0xFF, 0xA5, 0xFF, 0xFF, 0xFF, 0xFF}));

    struct Case
    {
        const char* name;
        Bytes wire;
        Bytes data;
        std::vector<CTelnetCodec::ComPortMessage> comPort;
    };
    // Inside a sub-negotiation a doubled 0xFF becomes one value byte, so the COM-port message 101
    // carries the four bytes 00 00 FF 80, while data around it passes through.
    const Case cases[] = {
        {"escaped 0xFF", {0xFF, 0xFF, 0xA5, 0xA5}, {0xFF, 0xA5, 0xA5}, {}},
        {"a negotiation between data", {0x10, kIAC, kDO, kOptionBinary, 0x20}, {0x10, 0x20}, {}},
        {"NOP and go-ahead", {kIAC, 241, 0x30, kIAC, 249}, {0x30}, {}},
        {"a COM-port answer with an escaped value byte",
         {0x40, kIAC, kSB, kOptionComPort, 101, 0x00, 0x00, kIAC, kIAC, 0x80, kIAC, kSE, 0x41},
         {0x40, 0x41},
         {{101, {0x00, 0x00, 0xFF, 0x80}}}},
        {"a sub-negotiation of another option", {kIAC, kSB, 24, 0x01, kIAC, kSE, 0x50}, {0x50}, {}},
    };
    for (const Case& c : cases) {
        CTelnetCodec whole(CTelnetCodec::Role::client);
        EXPECT_EQ(Decoded(whole, c.wire), c.data) << c.name;
        EXPECT_EQ(whole.TakeComPortMessages(), c.comPort) << c.name;
        CTelnetCodec split(CTelnetCodec::Role::client);
        EXPECT_EQ(DecodedByteByByte(split, c.wire), c.data) << c.name;
        EXPECT_EQ(split.TakeComPortMessages(), c.comPort) << c.name;
    }
}

TEST(TelnetCodec, ClientAndServerAgreeOnTheComPortOptionWithoutEchoingForEver)
{
    CTelnetCodec client(CTelnetCodec::Role::client);
    CTelnetCodec server(CTelnetCodec::Role::server);
    // Opening gives the client's first request and marks the option as asked.
    Bytes toServer = client.Opening();
    EXPECT_EQ(client.ComPortState(), CTelnetCodec::OptionState::asked);
    // Until neither side has anything left to say; a negotiation loop would not end.
    int turns = 0;
    // At most 10 turns are allowed, so a loop fails the test instead of hanging; the check below
    // expects no more than 2.
    while (!toServer.empty() && turns++ < 10) {
        EXPECT_TRUE(Decoded(server, toServer).empty());
        Bytes toClient = server.TakeReplies();
        EXPECT_TRUE(Decoded(client, toClient).empty());
        toServer = client.TakeReplies();
    }
    EXPECT_LE(turns, 2);
    EXPECT_EQ(client.ComPortState(), CTelnetCodec::OptionState::on);
    EXPECT_EQ(server.ComPortState(), CTelnetCodec::OptionState::on);
}

TEST(TelnetCodec, NegotiationAnswers)
{
    struct Case
    {
        const char* name;
        CTelnetCodec::Role role;
        Bytes heard;
        Bytes replies;
        CTelnetCodec::OptionState comPort;
    };
    using R = CTelnetCodec::Role;
    using S = CTelnetCodec::OptionState;
    const Case cases[] = {
        {"the server refuses the option", R::client, {kIAC, kDONT, kOptionComPort}, {}, S::refused},
        {"the server accepts it", R::client, {kIAC, kDO, kOptionComPort}, {}, S::on},
        {"an option the client does not do",
         R::client,
         {kIAC, kDO, 24, kIAC, kWILL, 1},
         {kIAC, kWONT, 24, kIAC, kDONT, 1},
         S::asked},
        {"a client offering the option",
         R::server,
         {kIAC, kWILL, kOptionComPort},
         {kIAC, kDO, kOptionComPort},
         S::on},
        {"a client asking the server to speak it",
         R::server,
         {kIAC, kDO, kOptionComPort},
         {kIAC, kWONT, kOptionComPort},
         S::off},
    };
    for (const Case& c : cases) {
        CTelnetCodec codec(c.role);
        // A client codec first sends its opening, so answers are judged against an option already
        // asked; an option the client never asked for leaves that state as it is.
        if (c.role == R::client) codec.Opening();
        EXPECT_TRUE(Decoded(codec, c.heard).empty()) << c.name;
        EXPECT_EQ(codec.TakeReplies(), c.replies) << c.name;
        EXPECT_EQ(codec.ComPortState(), c.comPort) << c.name;
    }
}

} // namespace

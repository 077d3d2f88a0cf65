// The doctor's reading of what came back for a question, on byte sequences as a port delivers
// them: the processor's lead byte, echoes, noise and damaged frames.
#include "link/Frame.h"
#include "link/PortDoctor.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds an answer of the given processor id, system kind and item around the payload, then puts
// one 0xFF before the frame, as a port delivers it; a frame of N bytes comes back as N + 1 bytes
// with the frame starting at index 1.
Bytes AnswerFrom(int id, uint8_t item, Bytes payload)
{
    const auto message = BuildFrame({kTypeData, uint8_t(id), 0, kKindSystem, item, 0}, payload);
    const auto frame = message->Frame();
    Bytes wire(frame.size() + 1, 0xFF);
    std::copy(frame.begin(), frame.end(), wire.begin() + 1);
    return wire;
}

// Concatenates the parts in the order given, so a case can put noise or an echo ahead of an
// answer.
Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST(PortDoctor, SortsWhatCameBack)
{
    const Bytes sent = LevelPollBytes(3);
    const Bytes answer = AnswerFrom(3, 3, Bytes(12, 4));
    Bytes damaged = answer;
    // Flipping bits in the byte before the last spoils the frame so that, as the case below
    // expects, the doctor reads it as a bad check rather than as noise.
    damaged[damaged.size() - 2] ^= 0x5A;
    const struct
    {
        const char* name;
        Bytes received;
        ReplyKind kind;
        bool echoed;
    } cases[] = {
        {"nothing", {}, ReplyKind::silence, false},
        {"the answer", answer, ReplyKind::answer, false},
        {"noise, then the answer", Joined({{0x13, 0x00, 0xA5, 0x77}, answer}), ReplyKind::answer,
         false},
        {"the question echoed", sent, ReplyKind::echo, true},
        {"part of the question echoed", Bytes(sent.begin(), sent.begin() + 5), ReplyKind::echo,
         true},
        {"echo, then the answer", Joined({sent, answer}), ReplyKind::answer, true},
        {"noise only",
         {0x13, 0x98, 0x00, 0x41, 0x7F, 0x02, 0x11, 0x22, 0x33, 0x44},
         ReplyKind::garbage,
         false},
        {"a frame with a wrong check byte", damaged, ReplyKind::badCheck, false},
        {"an answer from another id", AnswerFrom(7, 3, Bytes(12, 0)), ReplyKind::otherId, false},
        {"a damaged frame, then a good one", Joined({damaged, answer}), ReplyKind::answer, false},
    };
    for (const auto& c : cases) {
        // Every case asks as id 3, so the answer built for id 7 is sorted as another id and not as
        // an answer.
        const Reply reply = ClassifyReply(sent, c.received, 3);
        EXPECT_EQ(reply.kind, c.kind) << c.name;
        EXPECT_EQ(reply.echoed, c.echoed) << c.name;
    }
    EXPECT_EQ(ClassifyReply(sent, AnswerFrom(7, 3, Bytes(12, 0)), 3).answeringId, 7);
    // For an answer from another id the description names that id as an --id option, so the user
    // is told which id to connect with.
    EXPECT_NE(DescribeReply(ClassifyReply(sent, AnswerFrom(7, 3, {}), 3), "level poll", 3)
                  .text.find("--id 7"),
              std::string::npos);
}

TEST(PortDoctor, IdentificationCarriesTheModelInside)
{
    const Bytes wire =
        AnswerFrom(1, 21, {'Q', 'Z', '_', 'P', '4', '8', '0', '0', '_', 'V', '1', '.', '0'});
    // IdentityOf takes the frame without its lead byte; the payload "QZ_P4800_V1.0" yields the
    // model "4800" and the ident with the model taken out, and a two-byte payload yields an empty
    // ident.
    const Identity identity = IdentityOf(Bytes(wire.begin() + 1, wire.end()));
    EXPECT_EQ(identity.ident, "QZ_P_V1.0");
    EXPECT_EQ(identity.model, "4800");
    const Bytes shortWire = AnswerFrom(1, 21, {'Q', 'Z'});
    EXPECT_EQ(IdentityOf(Bytes(shortWire.begin() + 1, shortWire.end())).ident, "");
}

TEST(PortDoctor, DeviceNodeThatIsMissingOrNotATerminal)
{
    // A missing path and a directory each give exactly one finding, marked not good, whose text
    // says why.
    const auto missing = CheckDeviceNode("/dev/ttyUSB_vrk_doctor_missing");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_FALSE(missing[0].good);
    EXPECT_NE(missing[0].text.find("is not there"), std::string::npos);
    const auto directory = CheckDeviceNode("/tmp");
    ASSERT_EQ(directory.size(), 1u);
    EXPECT_FALSE(directory[0].good);
    EXPECT_NE(directory[0].text.find("not a character device"), std::string::npos);
}

} // namespace

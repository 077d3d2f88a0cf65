/*
 * Checks the frame builder, checker and parser against hand-written bytes, and checks that the
 * send queue owns the messages built for it. IsGoodFrame and ParseFrame are given the same broken
 * inputs, and both must refuse each one. The queue tests queue a message subclass that counts its
 * own destructions, so each test can tell which call deleted which message.
 */
#include "link/Frame.h"
#include "link/SendDataQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes FrameBytes(const CSendData& message)
{
    return Bytes(message.Frame().begin(), message.Frame().end());
}

// This is the level poll to address 1: start byte A5, header bytes 1-7, length byte 8, eight zero
// payload bytes, check byte AB and end byte AA. The check byte is the XOR of bytes 1 to 16:
// A2^01^03^03^08 = AB, because the zero bytes drop out.
const Bytes kLevelPollId1 = {0xA5, 0xA2, 0x01, 0x00, 0x03, 0x03, 0x00, 0x00, 0x08, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xAB, 0xAA};

TEST(Frame, BuildsTheLevelPollByteForByte)
{
    const Bytes payload(8, 0);
    auto message = BuildFrame({kTypeRead, 1, 0, kKindSystem, 3, 0}, payload);
    ASSERT_TRUE(message);
    EXPECT_EQ(FrameBytes(*message), kLevelPollId1);
    // The frame is the payload plus eleven framing bytes: 11 + 8 = 19.
    EXPECT_EQ(message->Length(), 19);
    EXPECT_TRUE(message->IsUnsent());
    EXPECT_EQ(message->WaitTicks(), 0);
    EXPECT_FALSE(message->IsTracked());
}

TEST(Frame, BuildsAChannelParameterFrame)
{
    const Bytes payload = {0x01, 0x01, 0x00, 0x00, 0x90, 0x01, 0x00, 0x00};
    auto message = BuildFrame({kTypeWrite, 1, 0, kKindInput, 0, 6}, payload);
    ASSERT_TRUE(message);
    const Bytes expected = {0xA5, 0xA1, 0x01, 0x00, 0x01, 0x00, 0x06, 0x00, 0x08, 0x01,
                            0x01, 0x00, 0x00, 0x90, 0x01, 0x00, 0x00, 0x3E, 0xAA};
    EXPECT_EQ(FrameBytes(*message), expected);
}

TEST(Frame, EmptyAndLongestPayloads)
{
    auto empty = BuildFrame({kTypeData, 7, 2, kKindSystem, 2, 0}, {});
    ASSERT_TRUE(empty);
    // With no payload the length byte is 0, so the check byte is the XOR of the non-zero header
    // bytes only.
    const Bytes expected = {0xA5, 0x53, 0x07, 0x02, 0x03,
                            0x02, 0x00, 0x00, 0x00, 0x53 ^ 0x07 ^ 0x02 ^ 0x03 ^ 0x02,
                            0xAA};
    EXPECT_EQ(FrameBytes(*empty), expected);
    EXPECT_TRUE(IsGoodFrame(empty->Frame()));

    const Bytes longest(255, 0x5A);
    auto full = BuildFrame({kTypeWrite, 1, 0, kKindSystem, 0, 0}, longest);
    ASSERT_TRUE(full);
    // A 255-byte payload is the most the one-byte length can state, giving a frame of 11 + 255 =
    // 266 bytes.
    EXPECT_EQ(full->Length(), 266);
    EXPECT_TRUE(IsGoodFrame(full->Frame()));

    // One more payload byte cannot be framed, so no message is built.
    EXPECT_EQ(BuildFrame({kTypeWrite, 1, 0, kKindSystem, 0, 0}, Bytes(256, 0)), nullptr);
}

TEST(Frame, ParsesAGoodFrameAndIgnoresBytesAfterIt)
{
    Bytes bytes = {0xA5, 0x53, 0x01, 0x05, 0x03, 0x00, 0x00, 0x00, 0x03, 'a', 'b', 'c'};
    // Byte 8 announces three payload bytes, so the check byte goes at index 12 and the end byte at
    // index 13.
    bytes.push_back(FrameXor(bytes, 1, 11));
    bytes.push_back(0xAA);
    bytes.push_back(0x77); // trailing garbage of the same read
    auto frame = ParseFrame(bytes);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->header.type, kTypeData);
    EXPECT_EQ(frame->header.address, 1);
    EXPECT_EQ(frame->header.program, 5);
    EXPECT_EQ(frame->header.kind, kKindSystem);
    EXPECT_EQ(frame->header.item, 0);
    EXPECT_EQ(frame->header.code, 0);
    EXPECT_EQ(Bytes(frame->payload.begin(), frame->payload.end()), (Bytes{'a', 'b', 'c'}));
}

TEST(Frame, RejectsBrokenFrames)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    // Copies the good poll with one byte replaced, so each case breaks exactly one thing.
    auto with = [](size_t index, uint8_t value) {
        Bytes b = kLevelPollId1;
        b[index] = value;
        return b;
    };
    const Bytes truncated(kLevelPollId1.begin(), kLevelPollId1.end() - 1);
    Bytes longerThanSent = kLevelPollId1;
    longerThanSent[8] = 9; // announces a byte more than arrived
    // Indices refer to the 19-byte poll: 0 is the start byte, 2 the address, 12 a payload byte, 17
    // the check byte and 18 the end byte. Changing a header or payload byte leaves the old check
    // byte wrong.
    const Case cases[] = {
        {"end byte", with(18, 0xAB)},
        {"check byte", with(17, 0xAC)},
        {"payload byte flipped", with(12, 0x01)},
        {"header byte flipped", with(2, 0x02)},
        {"start byte", with(0, 0xA4)},
        {"truncated", truncated},
        {"length beyond the bytes", longerThanSent},
        {"too short for any frame", Bytes{0xA5, 0xA2, 0x01}},
        {"nothing", Bytes{}},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(IsGoodFrame(c.bytes)) << c.what;
        EXPECT_FALSE(ParseFrame(c.bytes)) << c.what;
    }
    // The unchanged frame passes, so each rejection above comes from its single change.
    EXPECT_TRUE(IsGoodFrame(kLevelPollId1));
}

// Counts its own destruction, to prove the queue deletes each message exactly once.
class CountedMessage : public CSendData
{
public:
    // Holds a reference to the test's counter, which must outlive every message.
    CountedMessage(int& deaths, int tag) : m_deaths(deaths), m_tag(tag) {}
    ~CountedMessage() override { ++m_deaths; }
    int Tag() const { return m_tag; }

private:
    int& m_deaths;
    int m_tag;
};

// The cast is valid only because every message this test queues is a CountedMessage.
int HeadTag(const CSendDataQueue& queue)
{
    return static_cast<const CountedMessage*>(queue.Head())->Tag();
}

TEST(SendDataQueue, KeepsOrderAndDeletesExactlyOnce)
{
    int deaths = 0;
    {
        CSendDataQueue queue;
        EXPECT_EQ(queue.Head(), nullptr);
        EXPECT_FALSE(queue.RemoveHead());
        for (int tag = 1; tag <= 3; ++tag)
            queue.Enqueue(std::make_unique<CountedMessage>(deaths, tag));
        // A null message is not queued, so the count stays at 3.
        queue.Enqueue(nullptr);
        EXPECT_EQ(queue.Count(), 3);
        EXPECT_EQ(HeadTag(queue), 1);

        // RemoveHead deletes the message it drops, and the counter shows this at once.
        EXPECT_TRUE(queue.RemoveHead());
        EXPECT_EQ(deaths, 1);
        EXPECT_EQ(queue.Count(), 2);
        EXPECT_EQ(HeadTag(queue), 2);

        queue.Clear();
        EXPECT_EQ(deaths, 3);
        EXPECT_EQ(queue.Count(), 0);
        EXPECT_EQ(queue.Head(), nullptr);

        // This message is left in the queue, so the queue's destructor must delete it.
        queue.Enqueue(std::make_unique<CountedMessage>(deaths, 4));
    }
    EXPECT_EQ(deaths, 4); // the last one goes with the queue, and nothing twice
}

TEST(SendDataQueue, HeadKeepsItsMarksWhileQueued)
{
    CSendDataQueue queue;
    auto message = BuildFrame({kTypeRead, 1, 0, kKindSystem, 3, 0}, Bytes(8, 0));
    message->SetTracked(true);
    message->SetEndOfRead(true);
    queue.Enqueue(std::move(message));
    // Head hands out the stored message itself, so marks set through it persist for later calls.
    CSendData* head = queue.Head();
    head->SetUnsent(false);
    head->SetWaitTicks(head->WaitTicks() + 1);
    EXPECT_FALSE(queue.Head()->IsUnsent());
    EXPECT_EQ(queue.Head()->WaitTicks(), 1);
    EXPECT_TRUE(queue.Head()->IsTracked());
    EXPECT_TRUE(queue.Head()->IsEndOfRead());
    EXPECT_FALSE(queue.Head()->IsEndOfWrite());
}

} // namespace

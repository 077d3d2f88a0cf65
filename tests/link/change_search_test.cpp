/*
 * Tests NextPendingMessage, which scans a CAudio_Data for change marks and returns the next frame
 * to send, or a level poll when nothing is pending, and ClearAllChanges, which clears the marks.
 * The frames are checked through their type, kind, item and code bytes and some payload fields.
 * Changes come out ordered by channel kind and index, not by the order they were made. Crossover
 * frequencies climb toward their target over several frames.
 */
#include "link/ChangeSearch.h"
#include "link/Frame.h"
#include "model/Audio_Data.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Four header fields of a frame, compared as a whole.
struct Sent
{
    int type, kind, item, code;
    bool operator==(const Sent&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Sent& s)
{
    return os << "{type " << s.type << " kind " << s.kind << " item " << s.item << " code "
              << s.code << "}";
}

// Reads type, kind, item and code from header bytes 1, 4, 5 and 6.
Sent Describe(const CSendData& message)
{
    const uint8_t* b = message.Bytes();
    return {b[1], b[4], b[5], b[6]};
}

// Fails the test if no message or a malformed frame comes back; the empty Sent then fails any
// comparison.
Sent Next(CAudio_Data& set)
{
    auto message = NextPendingMessage(set);
    EXPECT_TRUE(message);
    EXPECT_TRUE(message && IsGoodFrame(message->Frame()));
    return message ? Describe(*message) : Sent{};
}

// A read of system item 3, the item the decoder treats as levels.
const Sent kLevelPoll = {kTypeRead, kKindSystem, 3, 0};

Sent Write(int kind, int item, int code)
{
    return {kTypeWrite, kind, item, code};
}

// A fresh set is all marked: one write per input, three per output, then polls repeat once nothing
// is left.
TEST(ChangeSearch, FreshSetSendsNamesAndCrossoversThenPolls)
{
    CAudio_Data set;
    std::vector<Sent> expected;
    for (int i = 0; i < 4; ++i)
        expected.push_back(Write(kKindInput, i, 7));
    for (int i = 0; i < 8; ++i) {
        expected.push_back(Write(kKindOutput, i, 9));
        expected.push_back(Write(kKindOutput, i, 7));
        expected.push_back(Write(kKindOutput, i, 7));
    }
    expected.push_back(kLevelPoll);
    expected.push_back(kLevelPoll);
    std::vector<Sent> sent;
    for (size_t k = 0; k < expected.size(); ++k)
        sent.push_back(Next(set));
    EXPECT_EQ(sent, expected);
}

// Each frame doubles the sent high-pass (40, 80 … 640) until it reaches 1000. The low-pass goes
// out in payload bytes 4–5 of the same frame.
TEST(ChangeSearch, CrossoverClimbsAnOctaveAtATime)
{
    CAudio_Data set;
    ClearAllChanges(set);
    set.Output(2).HighPass().SetFreq(1000);
    std::vector<int> freqs;
    for (int k = 0; k < 7; ++k) {
        auto message = NextPendingMessage(set);
        ASSERT_TRUE(message);
        ASSERT_EQ(Describe(*message), Write(kKindOutput, 2, 7));
        const uint8_t* payload = message->Bytes() + kFrameHeaderSize;
        freqs.push_back(payload[0] | (payload[1] << 8));
        EXPECT_EQ(payload[4] | (payload[5] << 8), 20000); // the low-pass rides along
    }
    EXPECT_EQ(freqs, (std::vector<int>{40, 80, 160, 320, 640, 1000, 1000}));
    EXPECT_FALSE(set.Output(2).HighPass().Changed());
    EXPECT_EQ(Next(set), kLevelPoll);
}

// Input 3's delay and gain share one code-6 frame, with delay at payload bytes 2–3 and gain at
// 4–5.
TEST(ChangeSearch, SearchOrderAndCollapsedChanges)
{
    CAudio_Data set;
    ClearAllChanges(set);
    EXPECT_EQ(Next(set), kLevelPoll);

    set.Output(7).SetLimAttack(3);
    set.Output(0).Band(5).SetGainStep(320);
    set.Output(0).SetOn(0);
    set.Input(1).Band(2).SetFreq(500);
    set.Input(0).SetName("Vox");
    set.Input(3).SetGain(410);
    set.Input(3).SetDelay(12); // collapses with the gain into one message

    EXPECT_EQ(Next(set), Write(kKindInput, 0, 7));
    EXPECT_EQ(Next(set), Write(kKindInput, 1, 2));
    auto params = NextPendingMessage(set);
    ASSERT_TRUE(params);
    EXPECT_EQ(Describe(*params), Write(kKindInput, 3, 6));
    const uint8_t* p = params->Bytes() + kFrameHeaderSize;
    EXPECT_EQ(p[2] | (p[3] << 8), 12);
    EXPECT_EQ(p[4] | (p[5] << 8), 410);
    EXPECT_EQ(Next(set), Write(kKindOutput, 0, 6));
    EXPECT_EQ(Next(set), Write(kKindOutput, 0, 5));
    EXPECT_EQ(Next(set), Write(kKindOutput, 7, 8));
    EXPECT_EQ(Next(set), kLevelPoll);
}

// ClearAllChanges drops the other marks but steps a climbing crossover one more octave (40 to 80)
// and leaves it marked.
TEST(ChangeSearch, ClearAllChangesStepsAPendingCrossover)
{
    CAudio_Data set;
    ClearAllChanges(set);
    CFilter& high = set.Output(4).HighPass();
    high.SetFreq(1000);
    NextPendingMessage(set); // 40 Hz on its way
    ASSERT_EQ(high.SentFreq(), 40);

    set.Input(2).SetName("X");
    set.Input(2).Band(0).SetType(1);
    set.Output(1).SetLimThreshold(10);
    set.Output(1).SetSources(3);
    ClearAllChanges(set);
    EXPECT_EQ(high.SentFreq(), 80);
    EXPECT_TRUE(high.Changed());
    EXPECT_EQ(Next(set), Write(kKindOutput, 4, 7)); // the only mark left
}

// The poll carries the set's address in byte 2 and is 19 bytes long.
TEST(ChangeSearch, LevelPollCarriesTheAddress)
{
    CAudio_Data set;
    ClearAllChanges(set);
    set.SetAddress(250);
    auto poll = NextPendingMessage(set);
    ASSERT_TRUE(poll);
    EXPECT_EQ(poll->Bytes()[2], 250);
    EXPECT_EQ(poll->Length(), 19);
}

} // namespace

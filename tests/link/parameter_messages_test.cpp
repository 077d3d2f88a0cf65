/*
 * Checks each parameter message builder against frames assembled by hand, for a device set whose
 * address is 1. Expected rebuilds the framing on its own, Of unwraps a built message after
 * checking that it exists and is unsent, and Payload cuts the payload back out. Most tests
 * therefore spell out only header bytes 1-7 and the payload. Multi-byte values go low byte first,
 * and builders return null for items or channels that do not exist.
 */
#include "link/Frame.h"
#include "link/ParameterMessages.h"
#include "model/Audio_Data.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A whole frame from its header bytes and payload, computed here independently of the
// builders: A5, bytes 1-8, payload, XOR of bytes 1 to 8+L, AA.
Bytes Expected(const Bytes& header8, const Bytes& payload)
{
    Bytes frame;
    frame.reserve(11 + payload.size());
    frame.push_back(0xA5);
    for (uint8_t b : header8)
        frame.push_back(b);
    // The length byte comes from the payload size, so callers pass only the seven header bytes
    // before it.
    frame.push_back(static_cast<uint8_t>(payload.size()));
    for (uint8_t b : payload)
        frame.push_back(b);
    // The XOR starts at index 1, skipping the start byte, and runs before the check and end bytes
    // are appended.
    uint8_t x = 0;
    for (size_t i = 1; i < frame.size(); ++i)
        x ^= frame[i];
    frame.push_back(x);
    frame.push_back(0xAA);
    return frame;
}

Bytes Of(const MessagePtr& message)
{
    EXPECT_TRUE(message);
    // A null message yields an empty vector, so the comparison fails instead of dereferencing
    // null.
    if (!message) return {};
    EXPECT_TRUE(message->IsUnsent());
    return Bytes(message->Frame().begin(), message->Frame().end());
}

Bytes Payload(const Bytes& frame)
{
    // Skips the start byte, seven header bytes and length byte at the front, and the check and end
    // bytes at the back.
    return Bytes(frame.begin() + 9, frame.end() - 2);
}

class ParameterMessages : public ::testing::Test
{
protected:
    ParameterMessages() { set.SetAddress(1); }
    CAudio_Data set;
};

TEST_F(ParameterMessages, LevelPollAndInputParametersByteForByte)
{
    EXPECT_EQ(Of(BuildLevelPoll(set)),
              (Bytes{0xA5, 0xA2, 0x01, 0x00, 0x03, 0x03, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0xAB, 0xAA}));
    EXPECT_EQ(Of(BuildChannelParams(set, kChannelInput, 0)),
              (Bytes{0xA5, 0xA1, 0x01, 0x00, 0x01, 0x00, 0x06, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00,
                     0x90, 0x01, 0x00, 0x00, 0x3E, 0xAA}));
}

TEST_F(ParameterMessages, ProgramNameIsAFifteenByteField)
{
    // Program 7 lands in header byte 3, and the default name is padded with spaces to fifteen
    // bytes.
    EXPECT_EQ(Of(BuildProgramName(set, 7)), Expected({0xA1, 0x01, 0x07, 0x03, 0x00, 0x00, 0x00},
                                                     Bytes{'N', 'e', 'w', 'P', 'r', 'o', 'g', 'r',
                                                           'a', 'm', ' ', ' ', ' ', ' ', ' '}));
    set.SetName("ABCDEFGHIJKLMNO");
    // A fifteen-character name keeps only fourteen characters and ends in a space.
    EXPECT_EQ(Payload(Of(BuildProgramName(set, 0))),
              (Bytes{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', ' '}));
    set.SetName("Café");
    // The accented letter is sent as the single byte 0xE9.
    EXPECT_EQ(Payload(Of(BuildProgramName(set, 0))),
              (Bytes{'C', 'a', 'f', 0xE9, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '}));
    EXPECT_EQ(Of(BuildProgramErase(set, 30)),
              Expected({0xA1, 0x01, 0x1E, 0x03, 0x00, 0x00, 0x00}, Bytes(15, 0)));
}

TEST_F(ParameterMessages, ChannelNamesAsStored)
{
    set.Input(2).SetName("Mic");
    set.Output(7).SetName("Sub Left");
    // Channel names are padded to eight bytes with zero bytes, not spaces. Input 2 uses kind 1 and
    // code 7; output 7 uses kind 2 and code 9.
    EXPECT_EQ(
        Of(BuildChannelName(set, kChannelInput, 2)),
        Expected({0xA1, 0x01, 0x00, 0x01, 0x02, 0x07, 0x00}, Bytes{'M', 'i', 'c', 0, 0, 0, 0, 0}));
    EXPECT_EQ(Of(BuildChannelName(set, kChannelOutput, 7)),
              Expected({0xA1, 0x01, 0x00, 0x02, 0x07, 0x09, 0x00},
                       Bytes{'S', 'u', 'b', ' ', 'L', 'e', 'f', 't'}));
}

TEST_F(ParameterMessages, OutputParametersAndLimiter)
{
    auto& out = set.Output(3);
    out.SetOn(0);
    out.SetPolarity(0);
    out.SetDelay(1466);
    out.SetGain(520);
    out.SetSources(0x0B);
    out.SetLimThreshold(123);
    out.SetLimAttack(106);
    out.SetLimRelease(5);
    // Values go low byte first: delay 1466 = 0x05BA becomes BA 05, and gain 520 = 0x0208 becomes
    // 08 02.
    EXPECT_EQ(Of(BuildChannelParams(set, kChannelOutput, 3)),
              Expected({0xA1, 0x01, 0x00, 0x02, 0x03, 0x06, 0x00},
                       Bytes{0x00, 0x00, 0xBA, 0x05, 0x08, 0x02, 0x0B, 0x00}));
    // The limiter uses code 8: threshold 123 as two bytes, then attack 106 and release 5 as one
    // byte each.
    EXPECT_EQ(Of(BuildLimiter(set, 3)),
              Expected({0xA1, 0x01, 0x00, 0x02, 0x03, 0x08, 0x00},
                       Bytes{0x7B, 0x00, 0x6A, 0x05, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(ParameterMessages, FlatBandIsSentAsZeroDecibels)
{
    CFilter& band = set.Input(1).Band(4);
    band.SetGainStep(412);
    band.SetFreq(1000);
    band.SetBandwidthStep(0);
    band.SetBypass(1);
    // While bypassed, the band sends 0x012C instead of its gain step 412; its frequency 1000 =
    // 0x03E8 is sent unchanged.
    EXPECT_EQ(Of(BuildBand(set, kChannelInput, 1, 4)),
              Expected({0xA1, 0x01, 0x00, 0x01, 0x01, 0x04, 0x00},
                       Bytes{0x2C, 0x01, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x00}));
    band.SetBypass(0);
    band.SetType(CFilter::highShelf);
    band.SetSlope(1);
    band.SetBandwidthStep(295);
    // Once active again, gain step 412 = 0x019C and bandwidth step 295 = 0x0127 are sent as set.
    EXPECT_EQ(Payload(Of(BuildBand(set, kChannelInput, 1, 4))),
              (Bytes{0x9C, 0x01, 0xE8, 0x03, 0x27, 0x01, 0x01, 0x02}));
}

// The processor knows a flat crossover section only by its frequency: both the crossover message
// and the whole-channel block (put, store, restore, copy) send 20 Hz / 20000 Hz for it.
TEST_F(ParameterMessages, FlatCrossoverSentAsItsEndFrequencyInEveryMessage)
{
    auto& out = set.Output(5);
    out.HighPass().SetFreq(80);
    out.HighPass().SetBypass(1);
    out.HighPass().SetFamily(CFilter::bessel);
    out.HighPass().SetSlope(2);
    out.LowPass().SetFreq(12000);
    out.LowPass().SetBypass(1);
    out.LowPass().SetFamily(CFilter::linkwitzRiley);
    out.LowPass().SetSlope(3);
    // Both sections are bypassed, so the high pass sends 0x0014 = 20 instead of 80 and the low
    // pass sends 0x4E20 = 20000 instead of 12000. Each frequency is followed by that section's
    // family and slope bytes.
    EXPECT_EQ(Of(BuildCrossover(set, 5)),
              Expected({0xA1, 0x01, 0x00, 0x02, 0x05, 0x07, 0x00},
                       Bytes{0x14, 0x00, 0x01, 0x02, 0x20, 0x4E, 0x00, 0x03}));
    const Bytes block = Payload(Of(BuildChannelData(set, kChannelOutput, 0, 5)));
    // The block is ten eight-byte sections; the crossover occupies bytes 56 to 63, after the six
    // bands and the channel parameters.
    ASSERT_EQ(block.size(), 80u);
    EXPECT_EQ(Bytes(block.begin() + 56, block.begin() + 64),
              (Bytes{0x14, 0x00, 0x01, 0x02, 0x20, 0x4E, 0x00, 0x03}));

    // Switched on, the crossover message carries the frequency last handed on, not the target.
    out.HighPass().SetBypass(0);
    out.LowPass().SetBypass(0);
    EXPECT_EQ(Payload(Of(BuildCrossover(set, 5))),
              (Bytes{0x14, 0x00, 0x01, 0x02, 0x20, 0x4E, 0x00, 0x03}));
    // After one AdvanceSentFreq the message carries 0x0028 = 40 and 0x2EE0 = 12000.
    out.HighPass().AdvanceSentFreq(0);
    out.LowPass().AdvanceSentFreq(0);
    EXPECT_EQ(Payload(Of(BuildCrossover(set, 5))),
              (Bytes{0x28, 0x00, 0x01, 0x02, 0xE0, 0x2E, 0x00, 0x03}));
    // The block carries the target frequency of a section switched on.
    const Bytes on = Payload(Of(BuildChannelData(set, kChannelOutput, 0, 5)));
    // The block sends the target 0x0050 = 80 for the high pass, although the message sent 40.
    EXPECT_EQ(Bytes(on.begin() + 56, on.begin() + 64),
              (Bytes{0x50, 0x00, 0x01, 0x02, 0xE0, 0x2E, 0x00, 0x03}));
}

TEST_F(ParameterMessages, WholeOutputChannelBlock)
{
    auto& out = set.Output(1);
    // Band j gets frequency 100(j+1), gain step 310+j and bandwidth step j, which gives the rising
    // rows below; for example band 2 is 0x0138, 0x012C (300), 2.
    for (int j = 0; j < 6; ++j) {
        CFilter& band = out.Band(j);
        band.SetFreq(100 * (j + 1));
        band.SetGainStep(310 + j);
        band.SetBandwidthStep(j);
    }
    out.Band(0).SetType(CFilter::lowShelf);
    out.Band(0).SetSlope(1);
    out.SetDelay(0x0203);
    out.SetGain(0x0190);
    out.SetSources(0x05);
    out.HighPass().SetFreq(40);
    out.LowPass().SetFreq(20000);
    out.SetLimThreshold(80);
    out.SetLimAttack(3);
    out.SetLimRelease(1);
    out.SetName("Top");
    const Bytes expected = {
        0x36, 0x01, 0x64, 0x00, 0x00, 0x00, 0x01, 0x01, // band 0: low shelf, 12 dB
        0x37, 0x01, 0xC8, 0x00, 0x01, 0x00, 0x00, 0x00, //
        0x38, 0x01, 0x2C, 0x01, 0x02, 0x00, 0x00, 0x00, //
        0x39, 0x01, 0x90, 0x01, 0x03, 0x00, 0x00, 0x00, //
        0x3A, 0x01, 0xF4, 0x01, 0x04, 0x00, 0x00, 0x00, //
        0x3B, 0x01, 0x58, 0x02, 0x05, 0x00, 0x00, 0x00, //
        0x01, 0x01, 0x03, 0x02, 0x90, 0x01, 0x05, 0x00, // on, polarity, delay, gain, sources
        0x28, 0x00, 0x02, 0x00, 0x20, 0x4E, 0x02, 0x00, // crossover as stored
        0x50, 0x00, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, // limiter
        'T',  'o',  'p',  0x00, 0x00, 0x00, 0x00, 0x00,
    };
    // Program 12 goes in header byte 3 as 0x0C, and the whole-channel block has code 0.
    EXPECT_EQ(Of(BuildChannelData(set, kChannelOutput, 12, 1)),
              Expected({0xA1, 0x01, 0x0C, 0x02, 0x01, 0x00, 0x00}, expected));
}

TEST_F(ParameterMessages, WholeInputChannelBlock)
{
    auto& in = set.Input(3);
    in.Band(5).SetFreq(20000);
    in.Band(5).SetGainStep(0);
    in.SetOn(0);
    in.SetDelay(7);
    in.SetGain(0);
    in.SetEcho(1);
    in.SetEchoValue(0x55); // kept, never sent
    in.SetName("ABCDEFGHIJ");
    // An input block has no crossover or limiter section: six bands, the channel parameters and
    // the name make 64 bytes.
    Bytes expected(48, 0);
    // Untouched bands carry 0x012C and 1000 Hz (0x03E8) followed by zeros. Band 5 is overwritten
    // below with gain step 0 and 20000 = 0x4E20.
    for (int j = 0; j < 6; ++j) {
        expected[static_cast<size_t>(j * 8)] = 0x2C;
        expected[static_cast<size_t>(j * 8 + 1)] = 0x01;
        expected[static_cast<size_t>(j * 8 + 2)] = 0xE8;
        expected[static_cast<size_t>(j * 8 + 3)] = 0x03;
    }
    expected[40] = 0x00;
    expected[41] = 0x00;
    expected[42] = 0x20;
    expected[43] = 0x4E;
    // The parameters are on 0, polarity 1, delay 7, gain 0 and echo 1; the ten-character name is
    // cut to its first eight characters.
    const Bytes rest = {0x00, 0x01, 0x07, 0x00, 0x00, 0x00, 0x01, 0x00,
                        'A',  'B',  'C',  'D',  'E',  'F',  'G',  'H'};
    for (uint8_t b : rest)
        expected.push_back(b);
    EXPECT_EQ(Of(BuildChannelData(set, kChannelInput, 0, 3)),
              Expected({0xA1, 0x01, 0x00, 0x01, 0x03, 0x00, 0x00}, expected));
}

TEST_F(ParameterMessages, ValuesTooWideForTheirFieldKeepTheirLowBits)
{
    set.SetAddress(0x1FE);
    auto& out = set.Output(0);
    out.SetGain(0x12345);
    out.SetDelay(-1);
    out.SetSources(0x1F0);
    set.SetTemperature(300);
    set.SetDelayUnit(258);
    // The address 0x1FE keeps 0xFE, gain 0x12345 keeps 45 23, delay -1 becomes FF FF, and sources
    // 0x1F0 keeps F0.
    EXPECT_EQ(Of(BuildChannelParams(set, kChannelOutput, 0)),
              Expected({0xA1, 0xFE, 0x00, 0x02, 0x00, 0x06, 0x00},
                       Bytes{0x01, 0x01, 0xFF, 0xFF, 0x45, 0x23, 0xF0, 0x00}));
    // Delay unit 258 = 0x102 keeps 0x02, and temperature 300 = 0x12C keeps 0x2C.
    EXPECT_EQ(Of(BuildSystem(set, kSystemDelayUnit)),
              Expected({0xA1, 0xFE, 0x00, 0x03, 0x14, 0x00, 0x00}, Bytes{0x02, 0x2C}));
}

TEST_F(ParameterMessages, DeviceSettingsAndReadRequests)
{
    set.SetGenType(2);
    set.SetGenFreq(12345);
    set.SetLedMode(1);
    // The generator is item 1: type 2, then frequency 12345 = 0x3039 as 39 30, padded with zeros
    // to eight bytes.
    EXPECT_EQ(Of(BuildSystem(set, kSystemGenerator)),
              Expected({0xA1, 0x01, 0x00, 0x03, 0x01, 0x00, 0x00},
                       Bytes{0x02, 0x39, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Of(BuildSystem(set, kSystemLedMode)),
              Expected({0xA1, 0x01, 0x00, 0x03, 0x13, 0x00, 0x00}, Bytes{0x01}));
    EXPECT_EQ(Of(BuildSystem(set, kSystemProgramName)), Of(BuildProgramName(set, 0)));
    for (int item : {2, 3, 4, 16, 17, 18, 21, 99})
        EXPECT_EQ(BuildSystem(set, item), nullptr) << item;

    // Read requests use type 0xA2 and an eight-byte zero payload, so only the header says what is
    // asked for.
    EXPECT_EQ(Of(BuildSystemRead(set, kSystemInformation, 0)),
              Expected({0xA2, 0x01, 0x00, 0x03, 0x11, 0x00, 0x00}, Bytes(8, 0)));
    EXPECT_EQ(Of(BuildSystemRead(set, kSystemProgramName, 30)),
              Expected({0xA2, 0x01, 0x1E, 0x03, 0x00, 0x00, 0x00}, Bytes(8, 0)));
    // Program 17, the output kind, channel 6 and code 119 = 0x77 fill header bytes 3 to 6.
    EXPECT_EQ(Of(BuildChannelRead(set, 17, kChannelOutput, 6, 119)),
              Expected({0xA2, 0x01, 0x11, 0x02, 0x06, 0x77, 0x00}, Bytes(8, 0)));
}

TEST_F(ParameterMessages, NothingForChannelsThatDoNotExist)
{
    // There are four inputs (0-3), eight outputs (0-7) and six bands (0-5), and kind 3 is not a
    // channel kind. Each index out of range gives null.
    EXPECT_EQ(BuildChannelName(set, kChannelInput, 4), nullptr);
    EXPECT_EQ(BuildChannelParams(set, kChannelOutput, 8), nullptr);
    EXPECT_EQ(BuildChannelParams(set, 3, 0), nullptr);
    EXPECT_EQ(BuildBand(set, kChannelInput, 0, 6), nullptr);
    EXPECT_EQ(BuildBand(set, kChannelOutput, -1, 0), nullptr);
    EXPECT_EQ(BuildCrossover(set, 8), nullptr);
    EXPECT_EQ(BuildLimiter(set, -1), nullptr);
    EXPECT_EQ(BuildChannelData(set, kChannelInput, 0, 4), nullptr);
}

} // namespace

/*
 * Tests that ReadInputBlock and ReadOutputBlock limit each received field to its range, that
 * StoreBlock copies a read block into a PackedOutChannel, and that a short payload reads as zeros.
 * It also tests how FixedWidthText pads or cuts outgoing texts and how FilterReceivedText and
 * UnfilteredReceivedText clean received ones. Payloads start as zeroed vectors of the block
 * length, and 16-bit values go in little-endian through Put16, so only the fields a test writes
 * carry data.
 */
#include "link/ChannelBlock.h"
#include "link/WireText.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes v little-endian, low byte first: 451 (0x01C3) becomes C3 at `at` and 01 at at+1. Both
// indexes must lie inside the payload.
void Put16(Bytes& b, int at, int v)
{
    b[static_cast<size_t>(at)] = static_cast<uint8_t>(v & 0xFF);
    b[static_cast<size_t>(at + 1)] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Every receipt limit, for an input block and an output block; offsets are payload offsets.
TEST(ChannelBlock, LimitsEveryValueOnReceipt)
{
    // One received field: the block it belongs to, its payload offset and width, the value put
    // there, the value expected after reading, and an accessor for that field in the read block.
    struct Case
    {
        const char* what;
        bool output;
        int offset;
        int width; // 1 or 2 bytes
        int sent;
        int taken;
        // Lets one table cover block-level fields and fields inside a band.
        std::function<int(const ChannelBlock&)> field;
    };
    // Wraps a per-band getter so it reads bands[2]. Bands take 8 bytes each, so band 2's fields
    // sit at 16, 18, 20, 22 and 23.
    const auto band2 = [](auto get) {
        return [get](const ChannelBlock& b) { return get(b.bands[2]); };
    };
    // Some limits differ by block. Gain 600 passes on an input but becomes 520 on an output. Byte
    // 54 is the echo flag on an input but the sources byte, kept whole, on an output.
    const Case cases[] = {
        {"band gain above 450", false, 16, 2, 451, 450, band2([](auto& x) { return x.gain; })},
        {"band gain 450 stays", true, 16, 2, 450, 450, band2([](auto& x) { return x.gain; })},
        {"band freq below 20", false, 18, 2, 19, 20, band2([](auto& x) { return x.freq; })},
        {"band freq above 20000", true, 18, 2, 20001, 20000, band2([](auto& x) { return x.freq; })},
        {"band freq 65535", true, 18, 2, 65535, 20000, band2([](auto& x) { return x.freq; })},
        {"bandwidth above 295", false, 20, 2, 296, 295, band2([](auto& x) { return x.bandwidth; })},
        {"band slope above 1", false, 22, 1, 2, 1, band2([](auto& x) { return x.slope; })},
        {"band type above 2", true, 23, 1, 3, 2, band2([](auto& x) { return x.type; })},
        {"on: any non-zero", false, 48, 1, 0x80, 1, [](auto& b) { return b.on; }},
        {"off stays off", true, 48, 1, 0, 0, [](auto& b) { return b.on; }},
        {"polarity: any non-zero", true, 49, 1, 7, 1, [](auto& b) { return b.polarity; }},
        {"delay above 1466", false, 50, 2, 1467, 1466, [](auto& b) { return b.delay; }},
        {"input gain 600 unchanged", false, 52, 2, 600, 600, [](auto& b) { return b.gain; }},
        {"output gain 600 -> 520", true, 52, 2, 600, 520, [](auto& b) { return b.gain; }},
        {"input echo flag", false, 54, 1, 9, 1, [](auto& b) { return b.echo; }},
        {"input echo value as is", false, 55, 1, 0xC3, 0xC3, [](auto& b) { return b.echoValue; }},
        {"output sources as is", true, 54, 1, 0xFF, 0xFF, [](auto& b) { return b.sources; }},
        {"high-pass below 20", true, 56, 2, 5, 20, [](auto& b) { return b.highPassFreq; }},
        {"high-pass family above 2", true, 58, 1, 9, 2, [](auto& b) { return b.highPassFamily; }},
        {"high-pass slope above 3", true, 59, 1, 4, 3, [](auto& b) { return b.highPassSlope; }},
        {"low-pass above 20000", true, 60, 2, 30000, 20000, [](auto& b) { return b.lowPassFreq; }},
        {"low-pass family above 2", true, 62, 1, 3, 2, [](auto& b) { return b.lowPassFamily; }},
        {"low-pass slope above 3", true, 63, 1, 200, 3, [](auto& b) { return b.lowPassSlope; }},
        {"threshold above 400", true, 64, 2, 401, 400, [](auto& b) { return b.limThreshold; }},
        {"attack above 106", true, 66, 1, 107, 106, [](auto& b) { return b.limAttack; }},
        {"release above 5", true, 67, 1, 6, 5, [](auto& b) { return b.limRelease; }},
    };
    // Each case gets a fresh zeroed payload. Other fields may be limited from zero too, for
    // example a zero frequency read as 20, but only the tested field is checked.
    for (const auto& c : cases) {
        Bytes payload(c.output ? kOutputBlockLength : kInputBlockLength, 0);
        if (c.width == 2)
            Put16(payload, c.offset, c.sent);
        else
            payload[static_cast<size_t>(c.offset)] = static_cast<uint8_t>(c.sent);
        const ChannelBlock block = c.output ? ReadOutputBlock(payload) : ReadInputBlock(payload);
        EXPECT_EQ(c.field(block), c.taken) << c.what;
    }
}

TEST(ChannelBlock, OutputBlockIntoThePackedRecord)
{
    Bytes payload(kOutputBlockLength, 0);
    // Band j gets gain 300+j, frequency 100*(j+1) and bandwidth 10+j, so band 5 should read 305,
    // 600 and 15.
    for (int j = 0; j < kBlockBands; ++j) {
        Put16(payload, j * 8, 300 + j);
        Put16(payload, j * 8 + 2, 100 * (j + 1));
        Put16(payload, j * 8 + 4, 10 + j);
        payload[static_cast<size_t>(j * 8 + 6)] = 1;
        payload[static_cast<size_t>(j * 8 + 7)] = 2;
    }
    payload[48] = 1;
    Put16(payload, 50, 1000);
    Put16(payload, 52, 700); // above the output limit
    payload[54] = 0x0A;
    Put16(payload, 56, 80);
    payload[58] = 1;
    payload[59] = 2;
    Put16(payload, 60, 12000);
    payload[62] = 0;
    payload[63] = 3;
    Put16(payload, 64, 250);
    payload[66] = 50;
    payload[67] = 4;
    // The 0x07 byte should come out as a space and the trailing spaces trimmed, which gives "Sub
    // L".
    const char name[8] = {'S', 'u', 'b', '\x07', 'L', ' ', ' ', ' '};
    std::copy(name, name + 8, payload.begin() + 72);

    PackedOutChannel record;
    // StoreBlock receives the block after ReadOutputBlock has limited it, so the stored gain is
    // 520, not 700.
    StoreBlock(ReadOutputBlock(payload), record);
    EXPECT_EQ(record.m_bands[5].m_nGain, 305);
    EXPECT_EQ(record.m_bands[5].m_nFreq, 600);
    EXPECT_EQ(record.m_bands[5].m_nBandwidth, 15);
    EXPECT_EQ(record.m_bands[5].m_nSlope, 1);
    EXPECT_EQ(record.m_bands[5].m_nType, 2);
    EXPECT_EQ(record.m_bOn, 1);
    // Byte 49 was left zero.
    EXPECT_EQ(record.m_bPolarity, 0);
    EXPECT_EQ(record.m_nDelay, 1000);
    EXPECT_EQ(record.m_nGain, 520);
    EXPECT_EQ(record.m_nSources, 0x0A);
    EXPECT_EQ(record.m_nHighPassFreq, 80);
    EXPECT_EQ(record.m_nHighPassFamily, 1);
    EXPECT_EQ(record.m_nHighPassSlope, 2);
    EXPECT_EQ(record.m_nLowPassFreq, 12000);
    EXPECT_EQ(record.m_nLowPassFamily, 0);
    EXPECT_EQ(record.m_nLowPassSlope, 3);
    EXPECT_EQ(record.m_nLimThreshold, 250);
    EXPECT_EQ(record.m_nLimAttack, 50);
    EXPECT_EQ(record.m_nLimRelease, 4);
    EXPECT_EQ(record.m_strName, "Sub L");
}

// 2C 01 read little-endian is 300. The missing frequency and low-pass bytes read as 0 and are
// raised to 20.
TEST(ChannelBlock, ShortPayloadReadsNothingPastItsEnd)
{
    // Only the first band's gain arrived; the rest reads as zeros (then limited).
    const Bytes payload = {0x2C, 0x01};
    const ChannelBlock block = ReadOutputBlock(payload);
    EXPECT_EQ(block.bands[0].gain, 300);
    EXPECT_EQ(block.bands[0].freq, 20);
    EXPECT_EQ(block.lowPassFreq, 20);
    EXPECT_EQ(block.name, "");
}

TEST(WireText, FixedWidthFields)
{
    // With a limit of 14, only 14 characters are kept and the field is still padded to 15. Without
    // one, the text is cut to the width, so "Zone 12" becomes "Zone".
    EXPECT_EQ(FixedWidthText("NewProgram", 15, 14), "NewProgram     ");
    EXPECT_EQ(FixedWidthText("ABCDEFGHIJKLMNO", 15, 14), "ABCDEFGHIJKLMN ");
    EXPECT_EQ(FixedWidthText("", 4), "    ");
    EXPECT_EQ(FixedWidthText("Zone 12", 4), "Zone");
    // One byte per character in Latin-1; outside it a question mark.
    EXPECT_EQ(FixedWidthText("Café", 6), "Caf\xE9  ");
    // Each of the two characters outside Latin-1 becomes '?', then one space pads to width 3.
    EXPECT_EQ(FixedWidthText("前台", 3), "?? ");
}

// The cases show that control bytes and bytes of 0x80 and above count as replaced, while 0x7F and
// trailing zeros do not. An inner zero becomes a space and counts as replaced. Leading spaces stay
// unless trimLeading is set.
TEST(WireText, ReceivedTextsAreFilteredAndTrimmed)
{
    struct Case
    {
        Bytes bytes;
        bool trimLeading;
        std::string text;
        bool replaced;
    };
    const Case cases[] = {
        {{'H', 'a', 'l', 'l', 0x07, 'A', ' ', ' '}, false, "Hall A", true},
        {{' ', ' ', 'L', 'o', 'b', 'b', 'y', ' '}, false, "  Lobby", false},
        {{' ', ' ', 'L', 'o', 'b', 'b', 'y', ' '}, true, "Lobby", false},
        {{0x00, 0x01, 0x1F, 0x80, 0xFF, 0x0A}, false, "", true},
        {{'~', 0x7F}, false, "~\x7F", false},
        {{}, true, "", false},
        {{'A', 'B', 0, 0, 0, 0, 0, 0}, false, "AB", false},
        {{'A', 0, 'B', 0, 0, 0, 0, 0}, false, "A B", true},
    };
    for (const auto& c : cases) {
        // The flag starts opposite to the expected value, so the check proves the function writes
        // it both ways.
        bool replaced = !c.replaced;
        EXPECT_EQ(FilterReceivedText(c.bytes, c.trimLeading, &replaced), c.text);
        EXPECT_EQ(replaced, c.replaced) << c.text;
    }
    const Bytes latin = {'Q', 'Z', 0xE9, ' ', ' '};
    // Byte 0xE9 is read as é without filtering, and the trailing spaces are still dropped.
    EXPECT_EQ(UnfilteredReceivedText(latin), "QZé");
}

} // namespace

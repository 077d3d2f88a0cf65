/*
 * Decodes the fixed-layout input and output channel payloads into ChannelBlock values, limiting
 * fields as they are read, and copies a block into the packed records of an upload image.
 * ReadCommon handles the layout both blocks share. Each reader then adds its own fields from
 * offset 54 on and places the name. The StoreBlock overloads narrow the block's ints into the
 * packed field types.
 */
#include "link/ChannelBlock.h"

#include "link/PayloadReader.h"
#include "link/WireText.h"

#include <algorithm>

namespace {

// Highest values a received field may carry; anything above becomes the limit.
constexpr int kMaxBandGain = 450;
constexpr int kMinFreq = 20;
constexpr int kMaxFreq = 20000;
constexpr int kMaxBandwidth = 295;
constexpr int kMaxBandSlope = 1;
constexpr int kMaxBandType = 2;
constexpr int kMaxDelay = 1466;
constexpr int kMaxOutputGain = 520;
constexpr int kMaxFamily = 2;
constexpr int kMaxCrossoverSlope = 3;
constexpr int kMaxLimThreshold = 400;
constexpr int kMaxLimAttack = 106;
constexpr int kMaxLimRelease = 5;

// Upper limit only: 300 against 295 gives 295, while anything at or below the limit passes
// unchanged.
int AtMost(int value, int limit)
{
    return std::min(value, limit);
}

int Freq(int value)
{
    // Both ends are limited: 5 becomes 20 and 25000 becomes 20000.
    return std::clamp(value, kMinFreq, kMaxFreq);
}

int Flag(int value)
{
    // Any nonzero byte counts as on: 0x80 gives 1.
    return value != 0 ? 1 : 0;
}

// Bands, channel parameters and name sit at the same offsets in both blocks.
void ReadCommon(const PayloadReader& in, int nameOffset, ChannelBlock& block)
{
    for (int j = 0; j < kBlockBands; ++j) {
        // Each band entry holds the gain word at +0, the frequency word at +2, the bandwidth word
        // at +4, the slope byte at +6 and the type byte at +7.
        const int at = j * kBandEntryLength;
        auto& band = block.bands[static_cast<size_t>(j)];
        band.gain = AtMost(in.Word(at), kMaxBandGain);
        band.freq = Freq(in.Word(at + 2));
        band.bandwidth = AtMost(in.Word(at + 4), kMaxBandwidth);
        band.slope = AtMost(in.Byte(at + 6), kMaxBandSlope);
        band.type = AtMost(in.Byte(at + 7), kMaxBandType);
    }
    block.on = Flag(in.Byte(48));
    block.polarity = Flag(in.Byte(49));
    block.delay = AtMost(in.Word(50), kMaxDelay);
    // Gain is not limited here; the output reader limits it to 520, and the input block keeps it
    // as read.
    block.gain = in.Word(52);
    // The name sits at 56 in an input block and at 72 in an output block; nameFiltered records
    // whether any byte was replaced.
    block.name =
        FilterReceivedText(in.Span(nameOffset, kChannelNameLength), false, &block.nameFiltered);
}

void StoreBands(const ChannelBlock& block, std::array<PackedBand, kPackedBands>& bands)
{
    for (size_t j = 0; j < bands.size(); ++j) {
        const auto& from = block.bands[j];
        bands[j].m_nGain = static_cast<int16_t>(from.gain);
        bands[j].m_nFreq = static_cast<int16_t>(from.freq);
        bands[j].m_nBandwidth = static_cast<int16_t>(from.bandwidth);
        bands[j].m_nSlope = static_cast<uint8_t>(from.slope);
        bands[j].m_nType = static_cast<uint8_t>(from.type);
    }
}

} // namespace

ChannelBlock ReadInputBlock(std::span<const uint8_t> payload)
{
    const PayloadReader in(payload);
    ChannelBlock block;
    ReadCommon(in, 56, block);
    block.echo = Flag(in.Byte(54));
    // The echo value is taken as read, without a limit.
    block.echoValue = in.Byte(55);
    return block;
}

ChannelBlock ReadOutputBlock(std::span<const uint8_t> payload)
{
    const PayloadReader in(payload);
    ChannelBlock block;
    ReadCommon(in, 72, block);
    block.gain = AtMost(block.gain, kMaxOutputGain);
    // Stored without a limit; bit k matches input k's box on the mixer page.
    block.sources = in.Byte(54);
    // High-pass fields occupy 56 to 59, low-pass 60 to 63 and the limiter 64 to 67, ahead of the
    // name at 72.
    block.highPassFreq = Freq(in.Word(56));
    block.highPassFamily = AtMost(in.Byte(58), kMaxFamily);
    block.highPassSlope = AtMost(in.Byte(59), kMaxCrossoverSlope);
    block.lowPassFreq = Freq(in.Word(60));
    block.lowPassFamily = AtMost(in.Byte(62), kMaxFamily);
    block.lowPassSlope = AtMost(in.Byte(63), kMaxCrossoverSlope);
    block.limThreshold = AtMost(in.Word(64), kMaxLimThreshold);
    block.limAttack = AtMost(in.Byte(66), kMaxLimAttack);
    block.limRelease = AtMost(in.Byte(67), kMaxLimRelease);
    return block;
}

void StoreBlock(const ChannelBlock& block, PackedInChannel& record)
{
    // Values are narrowed by static_cast to the packed field widths; the name is copied as
    // filtered.
    StoreBands(block, record.m_bands);
    record.m_bOn = static_cast<uint8_t>(block.on);
    record.m_bPolarity = static_cast<uint8_t>(block.polarity);
    record.m_nDelay = static_cast<int16_t>(block.delay);
    record.m_nGain = static_cast<int16_t>(block.gain);
    record.m_nEcho = static_cast<uint8_t>(block.echo);
    record.m_nEchoValue = static_cast<uint8_t>(block.echoValue);
    record.m_strName = block.name;
}

void StoreBlock(const ChannelBlock& block, PackedOutChannel& record)
{
    StoreBands(block, record.m_bands);
    record.m_bOn = static_cast<uint8_t>(block.on);
    record.m_bPolarity = static_cast<uint8_t>(block.polarity);
    record.m_nDelay = static_cast<int16_t>(block.delay);
    record.m_nGain = static_cast<int16_t>(block.gain);
    record.m_nSources = static_cast<uint8_t>(block.sources);
    record.m_nHighPassFreq = static_cast<int16_t>(block.highPassFreq);
    record.m_nHighPassFamily = static_cast<uint8_t>(block.highPassFamily);
    record.m_nHighPassSlope = static_cast<uint8_t>(block.highPassSlope);
    record.m_nLowPassFreq = static_cast<int16_t>(block.lowPassFreq);
    record.m_nLowPassFamily = static_cast<uint8_t>(block.lowPassFamily);
    record.m_nLowPassSlope = static_cast<uint8_t>(block.lowPassSlope);
    record.m_nLimThreshold = static_cast<int16_t>(block.limThreshold);
    record.m_nLimAttack = static_cast<uint8_t>(block.limAttack);
    record.m_nLimRelease = static_cast<uint8_t>(block.limRelease);
    record.m_strName = block.name;
}

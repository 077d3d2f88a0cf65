/*
 * Decodes channel blocks and single-parameter writes from little-endian payload bytes into a
 * packed channel image. Input and output blocks share their first 54 bytes (six 8-byte bands, on,
 * polarity, delay, gain) through GetCommon, then differ in their tails; an 8-byte write changes
 * only the part its code selects. A wrong length or unknown code returns false before anything is
 * stored. TakeChannelBlocks builds each channel's block message from a set and runs it through the
 * same block decoders.
 */
#include "link/HeldChannel.h"

#include "link/ChannelBlock.h"
#include "link/Frame.h"
#include "link/ParameterMessages.h"
#include "link/SendData.h"
#include "model/Latin1.h"

namespace {

// Little-endian signed 16 bits: bytes 0x34 0x12 give 0x1234, bytes 0xFF 0xFF give -1.
int16_t Get16(std::span<const uint8_t> in, size_t at)
{
    return int16_t(uint16_t(in[at] | (in[at + 1] << 8)));
}

// An 8-byte band: gain, frequency and bandwidth as 16-bit values, then slope and type bytes.
PackedBand GetBand(std::span<const uint8_t> in, size_t at)
{
    PackedBand band;
    band.m_nGain = Get16(in, at);
    band.m_nFreq = Get16(in, at + 2);
    band.m_nBandwidth = Get16(in, at + 4);
    band.m_nSlope = in[at + 6];
    band.m_nType = in[at + 7];
    return band;
}

template <class Channel> void GetCommon(std::span<const uint8_t> in, Channel& channel)
{
    // Band j sits at offset j*8, so the six bands fill bytes 0-47 before the on flag at 48.
    for (int j = 0; j < kPackedBands; ++j)
        channel.m_bands[size_t(j)] = GetBand(in, size_t(j) * 8);
    channel.m_bOn = in[48];
    channel.m_bPolarity = in[49];
    channel.m_nDelay = Get16(in, 50);
    channel.m_nGain = Get16(in, 52);
}

// The 8-byte channel-parameter write: on, polarity, delay, gain and one more byte.
template <class Channel> uint8_t ApplyChannelParams(std::span<const uint8_t> in, Channel& channel)
{
    channel.m_bOn = in[0];
    channel.m_bPolarity = in[1];
    channel.m_nDelay = Get16(in, 2);
    channel.m_nGain = Get16(in, 4);
    // The seventh byte is handed back for the caller to store: echo for an input, sources for an
    // output.
    return in[6];
}

} // namespace

// Copying stops at the first zero byte, so bytes 'K','i','c','k',' ',0,'x' give "Kick" once the
// trailing space is cut; the result then goes through FromLatin1.
std::string FieldText(std::span<const uint8_t> bytes)
{
    std::string text;
    for (uint8_t b : bytes) {
        if (b == 0) break;
        text.push_back(char(b));
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return FromLatin1(text);
}

bool DecodeInputData(std::span<const uint8_t> in, PackedInChannel& channel)
{
    // The block must be exactly 64 bytes for an input; any other length leaves the channel
    // unchanged.
    if (in.size() != size_t(kInputBlockLength)) return false;
    GetCommon(in, channel);
    channel.m_nEcho = in[54];
    channel.m_nEchoValue = in[55];
    channel.m_strName = FieldText(in.subspan(56, kChannelNameLength));
    return true;
}

bool DecodeOutputData(std::span<const uint8_t> in, PackedOutChannel& channel)
{
    // The block must be exactly 80 bytes for an output; the name starts at byte 72.
    if (in.size() != size_t(kOutputBlockLength)) return false;
    GetCommon(in, channel);
    channel.m_nSources = in[54];
    channel.m_nHighPassFreq = Get16(in, 56);
    channel.m_nHighPassFamily = in[58];
    channel.m_nHighPassSlope = in[59];
    channel.m_nLowPassFreq = Get16(in, 60);
    channel.m_nLowPassFamily = in[62];
    channel.m_nLowPassSlope = in[63];
    channel.m_nLimThreshold = Get16(in, 64);
    channel.m_nLimAttack = in[66];
    channel.m_nLimRelease = in[67];
    channel.m_strName = FieldText(in.subspan(72, kChannelNameLength));
    return true;
}

bool ApplyInputParam(int code, std::span<const uint8_t> in, PackedInChannel& channel)
{
    // Every single-parameter write is exactly 8 bytes, so a name written this way holds at most 8
    // characters.
    if (in.size() != size_t(kParamLength)) return false;
    if (code >= 0 && code < kPackedBands) {
        channel.m_bands[size_t(code)] = GetBand(in, 0);
    } else if (code == 6) {
        channel.m_nEcho = ApplyChannelParams(in, channel);
    } else if (code == 7) {
        channel.m_strName = FieldText(in);
    } else {
        return false;
    }
    return true;
}

bool ApplyOutputParam(int code, std::span<const uint8_t> in, PackedOutChannel& channel)
{
    if (in.size() != size_t(kParamLength)) return false;
    if (code >= 0 && code < kPackedBands) {
        channel.m_bands[size_t(code)] = GetBand(in, 0);
    } else if (code == 6) {
        channel.m_nSources = ApplyChannelParams(in, channel);
    } else if (code == 7) {
        // The crossover write carries the high-pass section in bytes 0-3 and the low-pass section
        // in bytes 4-7.
        channel.m_nHighPassFreq = Get16(in, 0);
        channel.m_nHighPassFamily = in[2];
        channel.m_nHighPassSlope = in[3];
        channel.m_nLowPassFreq = Get16(in, 4);
        channel.m_nLowPassFamily = in[6];
        channel.m_nLowPassSlope = in[7];
    } else if (code == 8) {
        channel.m_nLimThreshold = Get16(in, 0);
        channel.m_nLimAttack = in[2];
        channel.m_nLimRelease = in[3];
    } else if (code == 9) {
        channel.m_strName = FieldText(in);
    } else {
        return false;
    }
    return true;
}

void TakeChannelBlocks(const CAudio_Data& set, int inputs, int outputs, PackedProgram& held)
{
    // The message owns the bytes the payload points into: decode while it lives.
    auto take = [&](int kind, int k, auto& channel, auto decode) {
        const auto message = BuildChannelData(set, kind, 0, k);
        // A channel the set cannot build stays as held already had it.
        if (!message) return;
        const auto frame = ParseFrame(std::span(message->Bytes(), size_t(message->Length())));
        // A frame that fails to parse, or a payload of the wrong length, also leaves the channel
        // untouched.
        if (frame) decode(frame->payload, channel);
    };
    // inputs and outputs index the held image directly, so they must not exceed its channel
    // counts.
    for (int i = 0; i < inputs; ++i)
        take(kChannelInput, i, held.m_inputs[size_t(i)], DecodeInputData);
    for (int k = 0; k < outputs; ++k)
        take(kChannelOutput, k, held.m_outputs[size_t(k)], DecodeOutputData);
}

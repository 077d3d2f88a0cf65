/*
 * Writes packed channel records into zero-filled byte blocks in the processor's layout. Each band
 * takes 8 bytes from offset 0: gain, frequency and bandwidth as 16-bit values, then slope and
 * type. The fields shared by inputs and outputs follow at 48, then each kind's own fields, then
 * the name as a zero-padded fixed-width field.
 */
#include "sim/ChannelPayload.h"

#include "model/Latin1.h"

#include <algorithm>

namespace {

void Put16(std::vector<uint8_t>& out, size_t at, int value)
{
    // Low byte first: 1000 (0x03E8) is written E8 03, and -1 is written FF FF.
    out[at] = uint8_t(value & 0xFF);
    out[at + 1] = uint8_t((value >> 8) & 0xFF);
}

void PutBand(std::vector<uint8_t>& out, size_t at, const PackedBand& band)
{
    Put16(out, at, band.m_nGain);
    Put16(out, at + 2, band.m_nFreq);
    Put16(out, at + 4, band.m_nBandwidth);
    out[at + 6] = band.m_nSlope;
    out[at + 7] = band.m_nType;
}

template <class Channel> void PutCommon(std::vector<uint8_t>& out, const Channel& channel)
{
    for (int j = 0; j < kPackedBands; ++j)
        PutBand(out, size_t(j) * 8, channel.m_bands[size_t(j)]);
    out[48] = channel.m_bOn;
    out[49] = channel.m_bPolarity;
    Put16(out, 50, channel.m_nDelay);
    Put16(out, 52, channel.m_nGain);
}

void PutName(std::vector<uint8_t>& out, size_t at, const std::string& name)
{
    // The name is cut or padded with zeros to exactly kChannelNameLength bytes, so it never runs
    // past its field.
    const auto field = TextField(name, kChannelNameLength, 0);
    std::copy(field.begin(), field.end(), out.begin() + long(at));
}

} // namespace

std::vector<uint8_t> TextField(const std::string& text, size_t width, uint8_t pad)
{
    std::string bytes = ToLatin1(text);
    // The cut comes after the conversion, so the width counts Latin-1 bytes, not the input's
    // bytes.
    if (bytes.size() > width) bytes.resize(width);
    std::vector<uint8_t> field(width, pad);
    std::copy(bytes.begin(), bytes.end(), field.begin());
    return field;
}

std::vector<uint8_t> EncodeInputData(const PackedInChannel& channel)
{
    // Bytes no field writes, such as 68 to 71 of an output, stay 0.
    std::vector<uint8_t> out(kInputBlockLength, 0);
    PutCommon(out, channel);
    out[54] = channel.m_nEcho;
    out[55] = channel.m_nEchoValue;
    PutName(out, 56, channel.m_strName);
    return out;
}

std::vector<uint8_t> EncodeOutputData(const PackedOutChannel& channel)
{
    std::vector<uint8_t> out(kOutputBlockLength, 0);
    PutCommon(out, channel);
    out[54] = channel.m_nSources;
    Put16(out, 56, channel.m_nHighPassFreq);
    out[58] = channel.m_nHighPassFamily;
    out[59] = channel.m_nHighPassSlope;
    Put16(out, 60, channel.m_nLowPassFreq);
    out[62] = channel.m_nLowPassFamily;
    out[63] = channel.m_nLowPassSlope;
    Put16(out, 64, channel.m_nLimThreshold);
    out[66] = channel.m_nLimAttack;
    out[67] = channel.m_nLimRelease;
    PutName(out, 72, channel.m_strName);
    return out;
}

/*
 * Builds the request frames sent to the processor from the settings in a CAudio_Data. Each builder
 * checks its channel or band index, writes the payload fields in wire order through a fixed-size
 * PayloadWriter, puts the set's address into the header and returns what BuildFrame makes of them.
 * A bad index or an unknown system item gives nullptr. Single-setting writes go to the set's
 * ProgramSlot; whole-channel blocks, reads and program names take the program p the caller passes.
 */
#include "link/ParameterMessages.h"

#include "link/ChannelBlock.h"
#include "link/Frame.h"
#include "link/PayloadWriter.h"
#include "link/WireText.h"
#include "model/Audio_Data.h"

namespace {

// The payload size of single-setting writes and of every read; unused bytes are padded with zeros.
constexpr int kSettingPayload = 8;
// A flat band is sent as 0 dB, whatever gain it keeps for when it is switched back on.
constexpr int kFlatBandGainStep = 300;
// Crossover frequencies that tell the processor a section is off.
constexpr int kFlatHighPassFreq = 20;
constexpr int kFlatLowPassFreq = 20000;

bool ValidInput(const CAudio_Data& set, int i)
{
    return i >= 0 && i < set.InputCount();
}

bool ValidOutput(const CAudio_Data& set, int i)
{
    return i >= 0 && i < set.OutputCount();
}

// Any kind other than input or output is invalid, whatever the index.
bool ValidChannel(const CAudio_Data& set, int kind, int i)
{
    return (kind == kChannelInput && ValidInput(set, i)) ||
           (kind == kChannelOutput && ValidOutput(set, i));
}

// Each value is cast to one byte, so only values up to 255 survive unchanged. Order: type,
// address, program, kind, item, code.
FrameHeader Header(const CAudio_Data& set, uint8_t type, int program, int kind, int item, int code)
{
    return {type,
            static_cast<uint8_t>(set.Address()),
            static_cast<uint8_t>(program),
            static_cast<uint8_t>(kind),
            static_cast<uint8_t>(item),
            static_cast<uint8_t>(code)};
}

// A setting write goes to the program slot the set currently holds, with the channel id as item.
FrameHeader ChannelWrite(const CAudio_Data& set, int kind, int id, int code)
{
    return Header(set, kTypeWrite, set.ProgramSlot(), kind, id, code);
}

// Entry order: gain word, frequency word, bandwidth word, slope byte, type byte. A bypassed band
// sends the 0 dB step in place of its kept gain.
template <size_t N> void WriteBandEntry(PayloadWriter<N>& out, const CFilter& band)
{
    out.Word(band.Bypass() ? kFlatBandGainStep : band.GainCode());
    out.Word(band.Freq());
    out.Word(band.BandwidthCode());
    out.Byte(band.Slope());
    out.Byte(band.Type());
}

template <size_t N, class Record> void WriteBandEntries(PayloadWriter<N>& out, const Record& rec)
{
    // Bands go in index order, 0 to kBlockBands - 1.
    for (int j = 0; j < kBlockBands; ++j)
        WriteBandEntry(out, rec.Band(j));
}

// Both whole-channel blocks open with the bands, on, polarity, delay and gain.
template <size_t N, class Record> void WriteChannelHead(PayloadWriter<N>& out, const Record& rec)
{
    WriteBandEntries(out, rec);
    out.Byte(rec.On());
    out.Byte(rec.Polarity());
    out.Word(rec.Delay());
    out.Word(rec.Gain());
}

template <size_t N, class Record> void WriteName(PayloadWriter<N>& out, const Record& rec)
{
    const auto& name = rec.NameBytes();
    out.Text({name.data(), name.size()});
}

template <size_t N> void WriteCrossoverSection(PayloadWriter<N>& out, const CFilter& s, int freq)
{
    out.Word(freq);
    out.Byte(s.Family());
    out.Byte(s.Slope());
}

// A read carries kSettingPayload zero bytes.
MessagePtr EmptyRequest(const FrameHeader& header)
{
    PayloadWriter<kSettingPayload> out;
    out.Zeros(kSettingPayload);
    return BuildFrame(header, out.Payload());
}

} // namespace

MessagePtr BuildChannelName(const CAudio_Data& set, int kind, int i)
{
    if (!ValidChannel(set, kind, i)) return nullptr;
    // Input and output records are distinct types, hence the two equal-looking branches.
    PayloadWriter<kChannelNameLength> out;
    if (kind == kChannelInput) {
        const auto& rec = set.Input(i);
        WriteName(out, rec);
        return BuildFrame(ChannelWrite(set, kind, rec.Id(), rec.NameCode()), out.Payload());
    }
    const auto& rec = set.Output(i);
    WriteName(out, rec);
    return BuildFrame(ChannelWrite(set, kind, rec.Id(), rec.NameCode()), out.Payload());
}

MessagePtr BuildChannelParams(const CAudio_Data& set, int kind, int i)
{
    if (!ValidChannel(set, kind, i)) return nullptr;
    PayloadWriter<kSettingPayload> out;
    if (kind == kChannelInput) {
        const auto& rec = set.Input(i);
        out.Byte(rec.On());
        out.Byte(rec.Polarity());
        out.Word(rec.Delay());
        out.Word(rec.Gain());
        // After on, polarity, delay and gain, an input sends its echo byte and an output its
        // sources byte, then one zero byte.
        out.Byte(rec.Echo());
        out.Zeros(1);
        return BuildFrame(ChannelWrite(set, kind, rec.Id(), rec.ParamCode()), out.Payload());
    }
    const auto& rec = set.Output(i);
    out.Byte(rec.On());
    out.Byte(rec.Polarity());
    out.Word(rec.Delay());
    out.Word(rec.Gain());
    out.Byte(rec.Sources());
    out.Zeros(1);
    return BuildFrame(ChannelWrite(set, kind, rec.Id(), rec.ParamCode()), out.Payload());
}

MessagePtr BuildBand(const CAudio_Data& set, int kind, int i, int j)
{
    // j must lie within 0 to kBlockBands - 1; the header code, however, is the band's own Index(),
    // not j.
    if (!ValidChannel(set, kind, i) || j < 0 || j >= kBlockBands) return nullptr;
    PayloadWriter<kBandEntryLength> out;
    const CFilter& band = kind == kChannelInput ? set.Input(i).Band(j) : set.Output(i).Band(j);
    const int id = kind == kChannelInput ? set.Input(i).Id() : set.Output(i).Id();
    WriteBandEntry(out, band);
    return BuildFrame(ChannelWrite(set, kind, id, band.Index()), out.Payload());
}

MessagePtr BuildCrossover(const CAudio_Data& set, int i)
{
    if (!ValidOutput(set, i)) return nullptr;
    const auto& rec = set.Output(i);
    const CFilter& high = rec.HighPass();
    const CFilter& low = rec.LowPass();
    PayloadWriter<kSettingPayload> out;
    // A non-bypassed section sends SentFreq here, whereas the whole-channel block sends Freq.
    WriteCrossoverSection(out, high, high.Bypass() ? kFlatHighPassFreq : high.SentFreq());
    WriteCrossoverSection(out, low, low.Bypass() ? kFlatLowPassFreq : low.SentFreq());
    return BuildFrame(ChannelWrite(set, kChannelOutput, rec.Id(), rec.CrossoverCode()),
                      out.Payload());
}

MessagePtr BuildLimiter(const CAudio_Data& set, int i)
{
    if (!ValidOutput(set, i)) return nullptr;
    const auto& rec = set.Output(i);
    PayloadWriter<kSettingPayload> out;
    // Threshold word, attack byte and release byte, then four zero bytes.
    out.Word(rec.LimThreshold());
    out.Byte(rec.LimAttack());
    out.Byte(rec.LimRelease());
    out.Zeros(4);
    return BuildFrame(ChannelWrite(set, kChannelOutput, rec.Id(), rec.LimCode()), out.Payload());
}

MessagePtr BuildChannelData(const CAudio_Data& set, int kind, int p, int i)
{
    if (!ValidChannel(set, kind, i)) return nullptr;
    if (kind == kChannelInput) {
        const auto& rec = set.Input(i);
        PayloadWriter<kInputBlockLength> out;
        WriteChannelHead(out, rec);
        out.Byte(rec.Echo());
        out.Zeros(1);
        WriteName(out, rec);
        // A whole-block write carries code 0 and goes to program p, not to ProgramSlot.
        return BuildFrame(Header(set, kTypeWrite, p, kind, rec.Id(), 0), out.Payload());
    }
    const auto& rec = set.Output(i);
    PayloadWriter<kOutputBlockLength> out;
    WriteChannelHead(out, rec);
    out.Byte(rec.Sources());
    out.Zeros(1);
    // A flat section goes as 20 Hz / 20000 Hz here too: the processor has no bypass flag, and
    // its target frequency would make it run a filter the panel shows switched off (and read
    // back as switched on).
    WriteCrossoverSection(out, rec.HighPass(),
                          rec.HighPass().Bypass() ? kFlatHighPassFreq : rec.HighPass().Freq());
    WriteCrossoverSection(out, rec.LowPass(),
                          rec.LowPass().Bypass() ? kFlatLowPassFreq : rec.LowPass().Freq());
    out.Word(rec.LimThreshold());
    out.Byte(rec.LimAttack());
    out.Byte(rec.LimRelease());
    out.Zeros(4);
    WriteName(out, rec);
    return BuildFrame(Header(set, kTypeWrite, p, kind, rec.Id(), 0), out.Payload());
}

// The parameters come as program, kind, id, code; Header takes them in that order, after the type.
MessagePtr BuildChannelRead(const CAudio_Data& set, int p, int kind, int id, int code)
{
    return EmptyRequest(Header(set, kTypeRead, p, kind, id, code));
}

MessagePtr BuildProgramName(const CAudio_Data& set, int p)
{
    PayloadWriter<kProgramNameField> out;
    // FixedWidthText fits the set's name to the field using kProgramNameField and
    // kProgramNameLength.
    out.Text(FixedWidthText(set.Name(), kProgramNameField, kProgramNameLength));
    return BuildFrame(Header(set, kTypeWrite, p, kKindSystem, kSystemProgramName, 0),
                      out.Payload());
}

MessagePtr BuildProgramErase(const CAudio_Data& set, int p)
{
    PayloadWriter<kProgramNameField> out;
    // Erasing writes the program-name item with an all-zero name field.
    out.Zeros(kProgramNameField);
    return BuildFrame(Header(set, kTypeWrite, p, kKindSystem, kSystemProgramName, 0),
                      out.Payload());
}

MessagePtr BuildSystemRead(const CAudio_Data& set, int item, int p)
{
    return EmptyRequest(Header(set, kTypeRead, p, kKindSystem, item, 0));
}

MessagePtr BuildLevelPoll(const CAudio_Data& set)
{
    // A level poll is a system read of the levels item in program 0.
    return BuildSystemRead(set, kSystemLevels, 0);
}

MessagePtr BuildSystem(const CAudio_Data& set, int item)
{
    // Every system write goes to program 0. Any item without a case here yields nullptr, so
    // callers must handle a missing frame.
    switch (item) {
    case kSystemProgramName:
        return BuildProgramName(set, 0);
    case kSystemGenerator: {
        PayloadWriter<kSettingPayload> out;
        out.Byte(set.GenType());
        out.Word(set.GenFreq());
        out.Zeros(5);
        return BuildFrame(Header(set, kTypeWrite, 0, kKindSystem, item, 0), out.Payload());
    }
    case kSystemLedMode: {
        PayloadWriter<1> out;
        out.Byte(set.LedMode());
        return BuildFrame(Header(set, kTypeWrite, 0, kKindSystem, item, 0), out.Payload());
    }
    case kSystemDelayUnit: {
        PayloadWriter<2> out;
        out.Byte(set.DelayUnit());
        out.Byte(set.Temperature());
        return BuildFrame(Header(set, kTypeWrite, 0, kKindSystem, item, 0), out.Payload());
    }
    default:
        return nullptr;
    }
}

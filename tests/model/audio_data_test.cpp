/*
 * Tests the channel model. CAudio_Data holds four input and eight output channel records, each
 * with filter sections. The tests cover defaults, which setter raises which change mark, name
 * trimming, the plotted curve, copying, loading from a PackedProgram, and the byte layout written
 * through CArchive. The Stored overloads wrap Serialize for each record type. The layout tests
 * compare fixed offsets in those bytes, and the round trip reads them into a fresh CAudio_Data and
 * stores it again.
 */
#include "model/Archive.h"
#include "model/Audio_Data.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const PlotRect kPlot{0, 0, 600, 300};

// Each Stored overload fails the test if Serialize reports an error, then returns whatever bytes
// were written.
std::vector<uint8_t> Stored(CAudio_InData& record)
{
    CArchive ar;
    EXPECT_TRUE(record.Serialize(ar));
    return ar.Bytes();
}

std::vector<uint8_t> Stored(CAudio_OutData& record)
{
    CArchive ar;
    EXPECT_TRUE(record.Serialize(ar));
    return ar.Bytes();
}

std::vector<uint8_t> Stored(CAudio_Data& data)
{
    CArchive ar;
    EXPECT_TRUE(data.Serialize(ar));
    return ar.Bytes();
}

// A freshly built parameter set must have inputs A to D and outputs 1 to 8, ids equal to the
// index, and the name mark raised on every channel while the other marks are clear.
TEST(ChannelCollections, NamesIdsColoursAndRaisedNameMarks)
{
    const CAudio_Data data;
    const char* inputNames[] = {"A", "B", "C", "D"};
    const CurveColour inputColours[] = {{255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {34, 188, 211}};
    ASSERT_EQ(data.InputCount(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto& in = data.Input(i);
        EXPECT_EQ(in.Name(), inputNames[i]);
        EXPECT_EQ(in.Id(), i);
        EXPECT_EQ(in.CurveColourOf(), inputColours[i]) << i;
        EXPECT_EQ(in.NameChanged(), 1);
        EXPECT_EQ(in.ParamsChanged(), 0);
        EXPECT_EQ(in.BandCount(), 6);
        EXPECT_EQ(in.NameCode(), 7);
        EXPECT_EQ(in.ParamCode(), 6);
        EXPECT_EQ(in.On(), 1);
        EXPECT_EQ(in.Polarity(), 1);
        EXPECT_EQ(in.Gain(), 400);
        EXPECT_EQ(in.Delay(), 0);
        EXPECT_EQ(in.Temperature(), 71);
        EXPECT_EQ(in.Echo(), 0);
        EXPECT_EQ(in.EchoValue(), 0);
    }
    const CurveColour outputColours[] = {{0, 0, 255},     {255, 0, 255},   {255, 255, 196},
                                         {255, 128, 128}, {128, 255, 255}, {128, 128, 255},
                                         {255, 128, 192}, {255, 128, 64}};
    ASSERT_EQ(data.OutputCount(), 8);
    for (int i = 0; i < 8; ++i) {
        const auto& out = data.Output(i);
        EXPECT_EQ(out.Name(), std::to_string(i + 1));
        EXPECT_EQ(out.Id(), i);
        EXPECT_EQ(out.CurveColourOf(), outputColours[i]) << i;
        EXPECT_EQ(out.NameChanged(), 1);
        EXPECT_EQ(out.ParamsChanged(), 0);
        EXPECT_EQ(out.LimiterChanged(), 0);
        EXPECT_EQ(out.BandCount(), 8);
        EXPECT_EQ(out.HighPass().Type(), CFilter::highPass);
        EXPECT_EQ(out.LowPass().Type(), CFilter::lowPass);
        EXPECT_EQ(out.CrossoverCode(), 7);
        EXPECT_EQ(out.NameCode(), 9);
        EXPECT_EQ(out.LimCode(), 8);
        EXPECT_EQ(out.Sources(), 1);
        EXPECT_EQ(out.LimThreshold(), 400);
    }
    EXPECT_EQ(data.Name(), "NewProgram");
    EXPECT_EQ(data.GenFreq(), 1000);
    EXPECT_EQ(data.UserPrograms(), 20);
    EXPECT_EQ(data.Temperature(), 71);
}

TEST(ChannelRecords, EachSetterRaisesItsOwnMark)
{
    // Which change mark a setter is expected to raise; none means all three must stay clear.
    enum Mark { none, name, params, limiter };
    struct Case
    {
        const char* what;
        std::function<void(CAudio_OutData&)> set;
        Mark mark;
    };
    // The setters fall into groups: the name raises the name mark, channel values raise the params
    // mark, and limiter values raise the limiter mark. Codes, id, shown, colour and overlay raise
    // nothing.
    const Case cases[] = {
        {"name", [](auto& r) { r.SetName("Sub"); }, name},
        {"on", [](auto& r) { r.SetOn(0); }, params},
        {"polarity", [](auto& r) { r.SetPolarity(0); }, params},
        {"sources", [](auto& r) { r.SetSources(5); }, params},
        {"delay", [](auto& r) { r.SetDelay(10); }, params},
        {"gain", [](auto& r) { r.SetGain(410); }, params},
        {"temperature", [](auto& r) { r.SetTemperature(80); }, params},
        {"threshold", [](auto& r) { r.SetLimThreshold(10); }, limiter},
        {"attack", [](auto& r) { r.SetLimAttack(10); }, limiter},
        {"release", [](auto& r) { r.SetLimRelease(3); }, limiter},
        {"name code", [](auto& r) { r.SetNameCode(1); }, none},
        {"param code", [](auto& r) { r.SetParamCode(1); }, none},
        {"limiter code", [](auto& r) { r.SetLimCode(1); }, none},
        {"id", [](auto& r) { r.SetId(3); }, none},
        {"shown", [](auto& r) { r.SetShown(1); }, none},
        {"colour",
         [](auto& r) {
             r.SetCurveColour({1, 2, 3});
         },
         none},
        {"overlay", [](auto& r) { r.SetOverlay(11, 1); }, none},
    };
    for (const auto& c : cases) {
        CAudio_OutData record;
        c.set(record);
        // A record built on its own starts with all three marks clear, so only the case's own mark
        // may read 1, unlike the channels inside CAudio_Data, whose name marks start raised.
        EXPECT_EQ(record.NameChanged(), c.mark == name) << c.what;
        EXPECT_EQ(record.ParamsChanged(), c.mark == params) << c.what;
        EXPECT_EQ(record.LimiterChanged(), c.mark == limiter) << c.what;
        // Sections keep the marks they were built with (crossover sections start marked).
        for (int j = 0; j < record.BandCount(); ++j) {
            // Comparing with a fresh record's section marks shows that no channel setter touches
            // them, whatever their starting values are.
            EXPECT_EQ(record.Band(j).Changed(), CAudio_OutData().Band(j).Changed()) << c.what;
        }
    }

    CAudio_InData input;
    // Only the low byte of the echo value is kept, so 0x1234 reads back as 0x34, and setting it
    // raises no mark, while SetEcho does.
    input.SetEchoValue(0x1234);
    EXPECT_EQ(input.EchoValue(), 0x34);
    EXPECT_EQ(input.ParamsChanged(), 0);
    input.SetEcho(1);
    EXPECT_EQ(input.ParamsChanged(), 1);
}

TEST(ChannelRecords, NameIsCutToEightLatin1Characters)
{
    CAudio_InData record;
    // Ten characters are cut to the first eight.
    record.SetName("Subwoofer1");
    EXPECT_EQ(record.Name(), "Subwoofe");
    record.SetName("Mäin");
    EXPECT_EQ(record.Name(), "Mäin");
    // ä is stored as the single byte 0xE4 and the byte after the last character is zero, while
    // Name gives back the same text that was set.
    EXPECT_EQ(record.NameBytes()[1], '\xE4');
    EXPECT_EQ(record.NameBytes()[4], '\0');
    record.SetName("中");
    // A character outside Latin-1 is stored as a question mark.
    EXPECT_EQ(record.Name(), "?");
}

TEST(ChannelRecords, CurveIsTheSectionSumMovedToTheGainLine)
{
    CAudio_OutData record;
    // The rectangle sets the plot width and height that the x and y positions below are computed
    // from.
    record.SetPlotRect(kPlot);
    record.Band(0).SetGainStep(360); // +6 dB at 1000 Hz
    // Each point's x is its grid frequency placed across the 600-pixel width plus kPlotLeft, and
    // its y comes from the summed section curve; at the default gain the base is the 0 dB line.
    record.CalcCurve();
    const auto& sum = record.Eq().Curve();
    for (int i = 0; i < kGridCount; ++i) {
        ASSERT_EQ(record.CurvePoints()[i].y, sum[i].y) << i;
        ASSERT_EQ(record.CurvePoints()[i].x, FreqToX(kGridFreqs[i], 600) + kPlotLeft) << i;
    }
    EXPECT_EQ(record.CurveBase(), DbToY(0.0, 300) + kPlotTop);

    record.SetGain(520); // +12 dB: the setter recomputes the curve at once
    // The gain moves every point by the pixel distance between the 12 dB and 0 dB lines, so the
    // curve's shape is kept.
    const int shift = DbToY(12.0, 300) - DbToY(0.0, 300);
    EXPECT_EQ(record.CurveBase(), DbToY(12.0, 300) + kPlotTop);
    for (int i = 0; i < kGridCount; ++i) {
        ASSERT_EQ(record.CurvePoints()[i].y, sum[i].y + shift) << i;
    }
    // Smaller y is higher on the plot, so the +6 dB band at index 136 lies above the first grid
    // point.
    EXPECT_LT(record.CurvePoints()[136].y, record.CurvePoints()[0].y); // the band's peak
}

TEST(ChannelRecords, SetPlotRectReachesEveryChannelAndSection)
{
    CAudio_Data data;
    // One call on the parameter set passes the rectangle to each channel and to each of its
    // sections, crossover filters and input bands included.
    data.SetPlotRect(kPlot);
    EXPECT_EQ(data.PlotWidth(), 600);
    EXPECT_EQ(data.PlotHeight(), 300);
    for (int i = 0; i < data.OutputCount(); ++i) {
        EXPECT_EQ(data.Output(i).PlotWidth(), 600);
        EXPECT_EQ(data.Output(i).LowPass().PlotHeight(), 300);
        // All flat at 0 dB: the curve lies on the 0 dB line.
        EXPECT_EQ(data.Output(i).CurvePoints()[100].y, DbToY(0.0, 300) + kPlotTop);
    }
    EXPECT_EQ(data.Input(3).Band(5).PlotWidth(), 600);
}

TEST(ChannelRecords, OutputCopyTakesValuesButNotIdentityCodesOrMarks)
{
    CAudio_OutData source;
    source.SetName("Top");
    source.SetOn(0);
    source.SetPolarity(0);
    source.SetDelay(500);
    source.SetGain(350);
    source.SetSources(6);
    source.SetLimThreshold(120);
    source.SetLimAttack(9);
    source.SetLimRelease(4);
    source.Band(2).SetFreq(250);
    source.HighPass().SetFreq(80);
    // Identity, display colour and code are set on the source, and the checks below show that the
    // target keeps its own.
    source.SetId(5);
    source.SetCurveColour({1, 2, 3});
    source.SetParamCode(99);

    CAudio_OutData target;
    target.SetId(2);
    target.SetNameChanged(0);
    // CopyFrom takes the name, on, polarity, delay, gain, sources, limiter settings and section
    // values, including the high pass's sent frequency. It keeps the target's id, colour, codes
    // and change marks.
    target.CopyFrom(source);
    EXPECT_EQ(target.Name(), "Top");
    EXPECT_EQ(target.On(), 0);
    EXPECT_EQ(target.Polarity(), 0);
    EXPECT_EQ(target.Delay(), 500);
    EXPECT_EQ(target.Gain(), 350);
    EXPECT_EQ(target.Sources(), 6);
    EXPECT_EQ(target.LimThreshold(), 120);
    EXPECT_EQ(target.LimAttack(), 9);
    EXPECT_EQ(target.LimRelease(), 4);
    EXPECT_EQ(target.Band(2).Freq(), 250);
    EXPECT_EQ(target.HighPass().Freq(), 80);
    EXPECT_EQ(target.HighPass().SentFreq(), 80);
    EXPECT_EQ(target.Id(), 2);
    EXPECT_EQ(target.CurveColourOf(), (CurveColour{0, 0, 0}));
    // The parameter code stays at the default 6, not the source's 99.
    EXPECT_EQ(target.ParamCode(), 6);
    EXPECT_EQ(target.NameChanged(), 0);
    EXPECT_EQ(target.ParamsChanged(), 0);
    EXPECT_EQ(target.LimiterChanged(), 0);
    for (int j = 0; j < target.BandCount(); ++j)
        EXPECT_EQ(target.Band(j).Changed(), CAudio_OutData().Band(j).Changed()) << j;
}

TEST(ChannelRecords, InputCopyTakesEchoAndSections)
{
    CAudio_InData source;
    source.SetEcho(1);
    source.SetEchoValue(77);
    source.SetTemperature(90);
    source.Band(5).SetGainStep(400);
    CAudio_InData target;
    // The temperature is not copied, so the target keeps its default 71, and the copy raises no
    // params mark.
    target.CopyFrom(source);
    EXPECT_EQ(target.Echo(), 1);
    EXPECT_EQ(target.EchoValue(), 77);
    EXPECT_EQ(target.Temperature(), 71);
    EXPECT_EQ(target.Band(5).GainCode(), 400);
    EXPECT_EQ(target.ParamsChanged(), 0);
}

TEST(ChannelRecords, LoadPackedProgram)
{
    PackedProgram packed;
    packed.m_strName = "Stage";
    packed.m_inputs[1].m_strName = "Vocal mic";
    packed.m_inputs[1].m_nGain = 420;
    packed.m_inputs[1].m_nEchoValue = 9;
    // Band fields in order: gain code, frequency, bandwidth code, slope and a type value, where 2
    // loads as CFilter::highShelf.
    packed.m_inputs[1].m_bands[3] = {330, 2500, 40, 1, 2};
    auto& out = packed.m_outputs[7];
    out.m_strName = "Fill";
    out.m_bPolarity = 0;
    out.m_nSources = 0x0F;
    out.m_nHighPassFreq = 100;
    out.m_nHighPassFamily = 0;
    out.m_nHighPassSlope = 3;
    // After loading, the low pass at 20000 must read as bypassed and the high pass at 100 must
    // not.
    out.m_nLowPassFreq = 20000;
    out.m_nLowPassFamily = 1;
    out.m_nLimThreshold = 80;
    out.m_nLimRelease = 5;

    CAudio_Data data;
    // Clearing the name mark first shows that loading leaves the channel's name and params marks
    // clear, while the loaded band reads its own mark raised.
    data.Input(1).SetNameChanged(0);
    data.LoadPacked(packed);
    EXPECT_EQ(data.Name(), "Stage");
    const auto& in = data.Input(1);
    // The packed name is cut to eight characters, as SetName does.
    EXPECT_EQ(in.Name(), "Vocal mi");
    EXPECT_EQ(in.NameChanged(), 0);
    EXPECT_EQ(in.ParamsChanged(), 0);
    EXPECT_EQ(in.Gain(), 420);
    EXPECT_EQ(in.EchoValue(), 9);
    EXPECT_EQ(in.Band(3).GainCode(), 330);
    EXPECT_EQ(in.Band(3).Freq(), 2500);
    EXPECT_EQ(in.Band(3).BandwidthCode(), 40);
    EXPECT_EQ(in.Band(3).Slope(), 1);
    EXPECT_EQ(in.Band(3).Type(), CFilter::highShelf);
    EXPECT_EQ(in.Band(3).Changed(), 1);

    const auto& o = data.Output(7);
    EXPECT_EQ(o.Name(), "Fill");
    EXPECT_EQ(o.Polarity(), 0);
    EXPECT_EQ(o.Sources(), 0x0F);
    EXPECT_EQ(o.HighPass().Freq(), 100);
    EXPECT_EQ(o.HighPass().Family(), 0);
    EXPECT_EQ(o.HighPass().Slope(), 3);
    EXPECT_EQ(o.HighPass().Bypass(), 0);
    EXPECT_EQ(o.LowPass().Bypass(), 1);
    EXPECT_EQ(o.LowPass().Family(), 1);
    EXPECT_EQ(o.LimThreshold(), 80);
    EXPECT_EQ(o.LimRelease(), 5);
    EXPECT_EQ(o.LimiterChanged(), 0);
    EXPECT_EQ(data.Input(0).Name(), ""); // the image's empty names are taken too
}

TEST(ChannelArchive, InputRecordLayout)
{
    CAudio_InData record;
    record.SetName("A");
    record.SetOn(0); // on and polarity differ, so that their order shows
    record.SetDelay(0x0102);
    record.SetEcho(1);
    record.SetEchoValue(0xAB);
    record.SetId(3);
    const auto bytes = Stored(record);
    // The record size is 282 bytes plus the name's length.
    ASSERT_EQ(bytes.size(), 282u + 1u);
    // The name comes first with its one-byte prefix, then on before polarity, delay 0x0102 as 02
    // 01 00 00, gain 400 as 90 01 00 00, echo and its value, and id 3 last, all little endian.
    const std::vector<uint8_t> head = {1, 'A', 0, 1,    0x02, 0x01, 0, 0, 0x90, 0x01,
                                       0, 0,   1, 0xAB, 0,    0,    0, 6, 3};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 19), head);
    // The first section record follows: type 0, frequency 1000.
    EXPECT_EQ(bytes[19], 0);
    // Frequency 1000 is stored as E8 03, four bytes into the section record.
    EXPECT_EQ(bytes[23], 0xE8);
    EXPECT_EQ(bytes[24], 0x03);
}

TEST(ChannelArchive, OutputRecordLayout)
{
    CAudio_OutData record;
    record.SetName("12345678");
    record.SetPolarity(0); // on and polarity differ, so that their order shows
    record.SetSources(0x0A);
    record.SetLimThreshold(0x0150);
    record.SetLimAttack(7);
    record.SetLimRelease(2);
    record.SetId(7);
    const auto bytes = Stored(record);
    ASSERT_EQ(bytes.size(), 382u + 8u);
    const std::vector<uint8_t> fields = {
        0,    0,    0, 0, // first reserved word
        9,                // name code
        1,                // on
        0x90, 0x01, 0, 0, // gain 400
        0,                // polarity
        0x0A,             // sources
        0,    0,    0, 0, // delay
        6,                // parameter code
        0,    0,    0, 0, // second reserved word
        0x50, 0x01, 0, 0, // threshold
        7,    2,    8,    // attack, release, limiter code
        7,                // id
    };
    // The fields start after the nine bytes of the eight-character name and its prefix.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 9, bytes.begin() + 9 + 29), fields);
    // The high-pass record: type 3, frequency 20.
    const size_t highPass = 9 + 29 + 6 * 44;
    EXPECT_EQ(bytes[highPass], 3);
    EXPECT_EQ(bytes[highPass + 4], 20);
}

TEST(ChannelArchive, ParameterSetSizeAndRoundTrip)
{
    CAudio_Data data;
    data.SetName("Hall1");
    EXPECT_EQ(Stored(data).size(), 4185u + 5u + 12u);

    data.Input(0).SetName("12345678");
    // Ten characters are cut to eight before storing, so input 1 loads with the same name as input
    // 0.
    data.Input(1).SetName("1234567890");
    data.Input(2).SetGain(123);
    data.Input(3).SetEchoValue(200);
    data.Input(3).Band(1).SetType(CFilter::lowShelf);
    data.Input(3).Band(1).SetGainStep(200);
    data.Output(4).SetLimAttack(50);
    data.Output(5).LowPass().SetFreq(3000);
    data.Output(5).LowPass().SetFamily(CFilter::bessel);
    data.Output(5).LowPass().SetSlope(3);
    data.Output(6).SetSources(0x0C);
    data.Output(7).SetPolarity(0);
    const auto bytes = Stored(data);

    CAudio_Data loaded;
    // These settings are made before loading and must still hold after it.
    loaded.SetGenType(2);
    loaded.SetLedMode(1);
    loaded.SetUserPrograms(25);
    loaded.SetInfo(0, "kept");
    CArchive in(bytes);
    // Serialize on an archive built from bytes reads into the set and must consume exactly the
    // stored bytes.
    ASSERT_TRUE(loaded.Serialize(in));
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(loaded.Name(), "Hall1");
    EXPECT_EQ(loaded.Input(0).Name(), "12345678");
    EXPECT_EQ(loaded.Input(1).Name(), "12345678");
    EXPECT_EQ(loaded.Input(2).Gain(), 123);
    EXPECT_EQ(loaded.Input(3).EchoValue(), 200);
    EXPECT_EQ(loaded.Input(3).Band(1).Type(), CFilter::lowShelf);
    EXPECT_EQ(loaded.Output(4).LimAttack(), 50);
    EXPECT_EQ(loaded.Output(5).LowPass().Freq(), 3000);
    // The low pass's computed response must match as well, not only its stored fields.
    EXPECT_EQ(loaded.Output(5).LowPass().ResponseDb(), data.Output(5).LowPass().ResponseDb());
    EXPECT_EQ(loaded.Output(6).Sources(), 0x0C);
    EXPECT_EQ(loaded.Output(7).Polarity(), 0);
    // Loading raises no mark and keeps the processor-wide settings.
    EXPECT_EQ(loaded.Input(2).ParamsChanged(), 0);
    EXPECT_EQ(loaded.Output(4).LimiterChanged(), 0);
    EXPECT_EQ(loaded.GenType(), 2);
    EXPECT_EQ(loaded.LedMode(), 1);
    EXPECT_EQ(loaded.UserPrograms(), 25);
    EXPECT_EQ(loaded.Info(0), "kept");
    // Storing the loaded set again must give identical bytes, so nothing is lost or reordered in
    // the round trip.
    EXPECT_EQ(Stored(loaded), bytes);
}

TEST(ParameterSet, GeneratorSettings)
{
    CAudio_Data data;
    // Generator types 2 and 5 both give tone 1; type 0 gives tone 0.
    data.SetGenType(2);
    EXPECT_EQ(data.GenTone(), 1);
    data.SetGenType(5);
    EXPECT_EQ(data.GenTone(), 1);
    data.SetGenType(0);
    EXPECT_EQ(data.GenTone(), 0);
    // The generator frequency is clamped to 20 through 20000: 10 becomes 20 and 30000 becomes
    // 20000.
    const std::pair<int, int> freqs[] = {{10, 20}, {30000, 20000}, {440, 440}, {20, 20}};
    for (const auto& [set, stored] : freqs) {
        data.SetGenFreq(set);
        EXPECT_EQ(data.GenFreq(), stored) << set;
    }
    // Index 4 is out of range, so setting it is ignored and reading it gives empty text.
    data.SetInfo(4, "ignored");
    EXPECT_EQ(data.Info(4), "");
}

TEST(ChannelRecords, ReportTexts)
{
    CAudio_OutData record;
    record.SetName("Main L");
    record.SetGain(0);
    record.SetPolarity(0);
    record.SetDelay(476);
    record.SetSources(5);
    record.SetLimThreshold(200);
    record.SetLimAttack(6);
    record.SetLimRelease(4);
    EXPECT_EQ(record.NameText(), "Main L");
    EXPECT_EQ(record.GainText(), "-40.0");
    EXPECT_EQ(record.PolarityText(), "Pol-");
    EXPECT_EQ(record.DelayText(), "10.0");
    // Sources 5 sets bits 0 and 2, so those bits read On and bits 1 and 3 read Off.
    const char* sources[] = {"On", "Off", "On", "Off"};
    for (int bit = 0; bit < 4; ++bit)
        EXPECT_EQ(record.SourceText(bit), sources[bit]) << bit;
    EXPECT_EQ(record.ThresholdText(), "0");
    EXPECT_EQ(record.AttackText(), "0.9");
    EXPECT_EQ(record.ReleaseText(), "16X");
}

} // namespace

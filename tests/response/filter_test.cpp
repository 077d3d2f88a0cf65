/*
 * Tests the filter section CFilter and the section set CEQ. Each section is configured through its
 * setters or its packed entries, then checked on its dB response over a fixed frequency grid, its
 * bypass flag, its change mark, its plot handles, its texts and its 44-byte archive record.
 * Response levels are held against reference values and against a plain point-by-point evaluation
 * of the peaking formulas. Section builds a section by setters, and CopyFrom and the packed
 * entries are required to match it exactly. CEQ tests build input sets of six sections and output
 * sets of eight ending in two crossovers, then round-trip them through CArchive and sum their
 * curves.
 */
#include "model/Archive.h"
#include "response/EQ.h"
#include "response/Filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

constexpr double kTolerance = 1e-6; // dB; the curves are checked to 0.001 dB

// Each grid level is compared with 0.0 exactly, so a section counts as flat only when every level
// is an exact zero, not merely tiny.
bool IsFlat(const CFilter& f)
{
    for (double v : f.ResponseDb())
        if (v != 0.0) return false;
    return true;
}

// A section configured through its setters, as an editor would.
CFilter Section(int type, int freq, int gainStep, int bwStep, int family, int slope)
{
    // Frequency is set last here; FilterPacked calls the setters in another order and still
    // expects identical results.
    CFilter f;
    f.SetType(type);
    f.SetFamily(family);
    f.SetSlope(slope);
    f.SetBandwidthStep(bwStep);
    f.SetGainStep(gainStep);
    f.SetFreq(freq);
    return f;
}

// Expected levels computed by a separate program (complex evaluation of the same coefficient
// formulas) at three grid indices per section.
struct ResponseCase
{
    // Rows of type 3 cut the low grid indices and rows of type 4 the high ones; family and slope
    // vary only in those rows and the shelves.
    int type, freq, gainStep, bwStep, family, slope;
    int index[3];
    double db[3];
};

// Gain step 300 is 0 dB and each step is 0.1 dB, so step 360 is +6 dB, read exactly at index 136
// for the 1000 Hz band. At 111 Hz index 60 and at 2000 Hz index 160, family 0 reads near -6.02 dB
// and family 2 near -3.01 dB.
const ResponseCase kResponseCases[] = {
    {0, 1000, 360, 24, 2, 0, {136, 120, 160}, {6.000000000, 0.952429740, 0.432572971}},
    {0, 354, 175, 95, 2, 0, {100, 60, 160}, {-12.500000000, -3.047809683, -1.115837388}},
    {0, 6350, 450, 295, 2, 0, {200, 136, 230}, {15.000000000, 9.223805445, 13.669764369}},
    {1, 200, 380, 0, 2, 0, {40, 76, 136}, {7.783545011, 6.563578606, 1.198405439}},
    {1, 200, 200, 0, 2, 1, {40, 76, 136}, {-10.131214958, -8.537668284, 0.137506234}},
    {2, 4000, 360, 0, 2, 0, {136, 200, 230}, {1.436068618, 5.528526716, 5.921877138}},
    {2, 4000, 210, 0, 2, 1, {136, 200, 230}, {0.147987165, -9.002998229, -9.075015473}},
    {3, 111, 300, 0, 0, 0, {20, 60, 120}, {-20.828494037, -6.020600466, -0.265464499}},
    {4, 2000, 300, 0, 0, 0, {136, 160, 200}, {-1.934477819, -6.020599359, -21.098742891}},
    {3, 111, 300, 0, 0, 1, {20, 60, 120}, {-30.451158511, -5.985133812, -0.134722238}},
    {4, 2000, 300, 0, 0, 1, {136, 160, 200}, {-1.212812039, -5.985132150, -30.880487604}},
    {3, 111, 300, 0, 0, 2, {20, 60, 120}, {-40.073822985, -5.949667157, -0.003979978}},
    {4, 2000, 300, 0, 0, 2, {136, 160, 200}, {-0.491146258, -5.949664942, -40.662232317}},
    {3, 111, 300, 0, 0, 3, {20, 60, 120}, {-79.986184447, -5.620059262, 0.004221404}},
    {4, 2000, 300, 0, 0, 3, {136, 160, 200}, {0.031896519, -5.620054832, -81.174105790}},
    {3, 111, 300, 0, 1, 0, {20, 60, 120}, {-15.971484244, -1.387251979, -0.000253537}},
    {4, 2000, 300, 0, 1, 0, {136, 160, 200}, {-0.712242440, -3.014255689, -16.849986865}},
    {3, 111, 300, 0, 1, 1, {20, 60, 120}, {-22.316626089, -2.834082068, -0.056076561}},
    {4, 2000, 300, 0, 1, 1, {136, 160, 200}, {-0.689080956, -3.016656364, -22.545847098}},
    {3, 111, 300, 0, 1, 2, {20, 60, 120}, {-27.209605662, -2.841533943, -0.073532348}},
    {4, 2000, 300, 0, 1, 2, {136, 160, 200}, {-0.678178259, -2.967096455, -27.392697586}},
    {3, 111, 300, 0, 1, 3, {20, 60, 120}, {-46.312801157, -3.027727334, -0.080589942}},
    {4, 2000, 300, 0, 1, 3, {136, 160, 200}, {-0.736946868, -3.018302809, -37.775144562}},
    {3, 111, 300, 0, 2, 0, {20, 60, 120}, {-20.036911487, -2.974833553, -0.001989988}},
    {4, 2000, 300, 0, 2, 0, {136, 160, 200}, {-0.245573117, -2.974832445, -20.331116154}},
    {3, 111, 300, 0, 2, 1, {20, 60, 120}, {-30.005396267, -3.010300786, -0.000129812}},
    {4, 2000, 300, 0, 2, 1, {136, 160, 200}, {-0.066905304, -3.010299125, -30.450195841}},
    {3, 111, 300, 0, 2, 2, {20, 60, 120}, {-40.006014842, -3.006700050, -0.001524476}},
    {4, 2000, 300, 0, 2, 2, {136, 160, 200}, {-0.023674429, -3.006697835, -40.599481976}},
    {3, 111, 300, 0, 2, 3, {20, 60, 120}, {-80.006806183, -3.035924250, -0.001279895}},
    {4, 2000, 300, 0, 2, 3, {136, 160, 200}, {-0.009131551, -3.035919820, -81.193938454}},
};

TEST(FilterResponse, EverySectionTypeFamilyAndSlopeMatchesReferenceLevels)
{
    for (const auto& c : kResponseCases) {
        const CFilter f = Section(c.type, c.freq, c.gainStep, c.bwStep, c.family, c.slope);
        // A bypassed section is flat and would not exercise the coefficient formulas, so every row
        // must be active.
        ASSERT_FALSE(f.Bypass());
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(f.ResponseDb()[c.index[k]], c.db[k], kTolerance)
                << "type " << c.type << " family " << c.family << " slope " << c.slope << " index "
                << c.index[k];
    }
}

// A peaking band evaluated point by point as the section formulas read, with the library's
// square root and logarithm: the plain reading against which the grid-wide vector code is held.
double PlainPeakingDb(int freq, double gain, double bandwidth, double gridFreq)
{
    // Dividing by 40 rather than 20 gives the square root of the linear gain; alpha * A and alpha
    // / A below split it between numerator and denominator.
    const double A = std::pow(10.0, gain / 40.0);
    const double w0 = freq * 6.544985e-05;
    // alpha grows with the bandwidth through sinh, so larger bandwidth steps widen the band.
    const double alpha = std::sin(w0) * std::sinh(0.69314718 * bandwidth * w0 / std::sin(w0));
    const double a0 = 1 + alpha / A;
    const double a1 = -2 * std::cos(w0) / a0, a2 = (1 - alpha / A) / a0;
    const double b0 = (1 + alpha * A) / a0, b1 = -2 * std::cos(w0) / a0, b2 = (1 - alpha * A) / a0;
    const double w = 6.2831852 * gridFreq / 96000;
    // Numerator and denominator are each multiplied by e^(jw), giving cos w + j sin w, plus the
    // middle coefficient, plus the last times e^(-jw); that common factor cancels in the magnitude
    // ratio.
    const double dRe = std::cos(w) + a1 + a2 * std::cos(w), dIm = std::sin(w) - a2 * std::sin(w);
    const double nRe = b0 * std::cos(w) + b1 + b2 * std::cos(w);
    const double nIm = b0 * std::sin(w) - b2 * std::sin(w);
    return 20 * std::log10(std::sqrt((nRe * nRe + nIm * nIm) / (dRe * dRe + dIm * dIm)));
}

TEST(FilterResponse, EveryGridPointMatchesThePlainEvaluation)
{
    struct Band
    {
        int freq, gainStep, bwStep;
    };
    // Edges of the frequency, gain and bandwidth ranges: the first and last grid points and
    // deep cuts are where a vector remainder or a fast logarithm would go wrong.
    const Band bands[] = {{20, 450, 0},   {20000, 0, 0},     {19999, 450, 295}, {1000, 360, 24},
                          {57, 1, 3},     {12000, 299, 100}, {354, 175, 95},    {6350, 450, 295},
                          {8000, 0, 295}, {20000, 301, 1}};
    // The plain evaluation takes the section's own Gain() and Bandwidth(), so the steps are
    // decoded only by the code under test.
    for (const Band& b : bands) {
        const CFilter f = Section(CFilter::peaking, b.freq, b.gainStep, b.bwStep, 2, 0);
        // ASSERT_NEAR ends the test at the first differing point, so one bad band reports once,
        // not at every grid point.
        for (size_t i = 0; i < kGridFreqs.size(); ++i)
            ASSERT_NEAR(f.ResponseDb()[i],
                        PlainPeakingDb(b.freq, f.Gain(), f.Bandwidth(), kGridFreqs[i]), 1e-9)
                << b.freq << " Hz, gain step " << b.gainStep << ", grid index " << i;
    }
}

TEST(FilterResponse, PeakingBandReadsItsGainAtItsCentreWhateverTheBandwidth)
{
    for (int bw : {0, 24, 100, 295}) {
        // Index 136 is the centre of a 1000 Hz band, and step 360 is +6 dB there from bandwidth
        // step 0 to 295.
        const CFilter f = Section(CFilter::peaking, 1000, 360, bw, 2, 0);
        EXPECT_NEAR(f.ResponseDb()[136], 6.0, 0.001) << bw;
    }
}

TEST(FilterBypass, FlatSectionsAndTheGainStepThatSetsTheFlag)
{
    CFilter band;
    // A default section after Recalc is bypassed and exactly flat.
    band.Recalc();
    EXPECT_TRUE(IsFlat(band));
    EXPECT_TRUE(band.Bypass());

    // Step 301 is +0.1 dB: the flag clears and the centre level follows the gain.
    band.SetGainStep(301);
    EXPECT_FALSE(band.Bypass());
    EXPECT_NEAR(band.ResponseDb()[136], 0.1, 0.001);
    // Step 300 sets the flag again and gives a Gain() of exactly 0.0.
    band.SetGainStep(300);
    EXPECT_TRUE(band.Bypass());
    EXPECT_EQ(band.Gain(), 0.0);
    EXPECT_TRUE(IsFlat(band));

    band.SetGainStep(400);
    // The flag is set after the gain step because a step other than 300 clears it, as step 301
    // showed; with the flag set, this +10 dB band is flat.
    band.SetBypass(1);
    EXPECT_TRUE(IsFlat(band));

    // Because IsFlat compares exactly, the shelf formulas must themselves give exact zeros at 0 dB
    // once the flag is cleared.
    for (int type : {CFilter::lowShelf, CFilter::highShelf}) {
        CFilter shelf = Section(type, 500, 300, 0, 2, 1);
        shelf.SetBypass(0); // 0 dB with the flag cleared: the identity section
        EXPECT_TRUE(IsFlat(shelf)) << type;
    }
}

TEST(FilterBypass, CrossoverAtItsEdgeFrequencyIsFlatInEveryFamilyAndSlope)
{
    // All twelve family and slope pairs: the edge frequency alone must give exact zeros, while a
    // 1000 Hz low-pass stays non-flat until its flag is set.
    for (int family = 0; family < 3; ++family) {
        for (int slope = 0; slope < 4; ++slope) {
            CFilter high = Section(CFilter::highPass, 20, 300, 0, family, slope);
            EXPECT_TRUE(high.Bypass());
            high.SetBypass(0); // the edge frequency alone makes it flat
            EXPECT_TRUE(IsFlat(high)) << family << slope;

            CFilter low = Section(CFilter::lowPass, 20000, 300, 0, family, slope);
            EXPECT_TRUE(low.Bypass());
            low.SetBypass(0);
            EXPECT_TRUE(IsFlat(low)) << family << slope;

            CFilter active = Section(CFilter::lowPass, 1000, 300, 0, family, slope);
            EXPECT_FALSE(IsFlat(active));
            active.SetBypass(1);
            EXPECT_TRUE(IsFlat(active));
        }
    }
}

TEST(FilterCodes, GainAndBandwidthStepsRoundTrip)
{
    // Codes run from -30 dB at 0 to +15 dB at 450; every gain step and bandwidth step must come
    // back unchanged from its getter.
    EXPECT_EQ(CFilter::GainCodeOf(-30.0), 0);
    EXPECT_EQ(CFilter::GainCodeOf(0.0), 300);
    EXPECT_EQ(CFilter::GainCodeOf(15.0), 450);
    CFilter f;
    for (int n = 0; n <= 450; ++n) {
        f.SetGainStep(n);
        ASSERT_EQ(f.GainCode(), n);
    }
    for (int n = 0; n <= 295; ++n) {
        f.SetBandwidthStep(n);
        ASSERT_EQ(f.BandwidthCode(), n);
    }
    f.SetBandwidthStep(24);
    EXPECT_EQ(f.BandwidthText(), "0.29");
    // Step 24 shows as 0.29, yet 0.2999 still maps to 24, so step 25 lies above 0.2999; 0.01 and
    // 9.0 give the end steps 0 and 295.
    EXPECT_EQ(CFilter::BandwidthCodeOf(0.2999), 24); // the largest step not above
    EXPECT_EQ(CFilter::BandwidthCodeOf(0.01), 0);
    EXPECT_EQ(CFilter::BandwidthCodeOf(9.0), 295);
}

TEST(FilterMarks, EverySetterRaisesTheMarkAndTheCopiesDoNot)
{
    // Each operation runs on a fresh section, whose mark starts at 0 as the quiet list shows, so a
    // reading of 1 proves that this operation raised it.
    const std::pair<const char*, std::function<void(CFilter&)>> raising[] = {
        {"SetFreq", [](CFilter& f) { f.SetFreq(500); }},
        {"SetGainStep", [](CFilter& f) { f.SetGainStep(310); }},
        {"SetBandwidthStep", [](CFilter& f) { f.SetBandwidthStep(3); }},
        {"SetType", [](CFilter& f) { f.SetType(1); }},
        {"SetFamily", [](CFilter& f) { f.SetFamily(0); }},
        {"SetSlope", [](CFilter& f) { f.SetSlope(1); }},
        {"SetBypass", [](CFilter& f) { f.SetBypass(0); }},
        {"ApplyPackedBand", [](CFilter& f) { f.ApplyPackedBand(320, 800, 10, 0, 0); }},
    };
    for (const auto& [name, op] : raising) {
        CFilter f;
        op(f);
        EXPECT_EQ(f.Changed(), 1) << name;
    }
    // A configured source makes CopyFrom change real values, and the mark must still stay 0.
    const CFilter other = Section(CFilter::peaking, 200, 330, 5, 2, 0);
    const std::pair<const char*, std::function<void(CFilter&)>> quiet[] = {
        {"SetPlotRect",
         [](CFilter& f) {
             f.SetPlotRect({35, 10, 635, 310});
         }},
        {"CopyFrom", [&](CFilter& f) { f.CopyFrom(other); }},
        {"ApplyPackedCrossover", [](CFilter& f) { f.ApplyPackedCrossover(100, 0, 2); }},
        {"SetIndex", [](CFilter& f) { f.SetIndex(3); }},
    };
    // ApplyPackedCrossover stays quiet, whereas ApplyPackedBand in the list above raises the mark.
    for (const auto& [name, op] : quiet) {
        CFilter f;
        op(f);
        EXPECT_EQ(f.Changed(), 0) << name;
    }
}

TEST(FilterSentFreq, CrossoverFrequencyTravelsInOctaveSteps)
{
    struct Case
    {
        int type, freq, sent;
        std::vector<int> steps; // sent frequency after each call until it equals the frequency
    };
    // Low-pass steps halve and high-pass steps double until the next step would pass the
    // frequency, which is then taken directly. For example, 1250 halves to 625, below 1000, so
    // 1000 follows; 2560 doubles to 5120, above 5000. A sent frequency of 0 never moves by
    // halving, so 700 is taken at once.
    const Case cases[] = {
        {CFilter::lowPass, 1000, 20000, {10000, 5000, 2500, 1250, 1000}},
        {CFilter::highPass, 5000, 20, {40, 80, 160, 320, 640, 1280, 2560, 5000}},
        {CFilter::highPass, 30, 20, {30}},
        {CFilter::lowPass, 700, 0, {700}}, // a corrupt record recovers at once
    };
    CEQ eq;
    eq.Build(false, 8);
    for (const auto& c : cases) {
        // A built output set supplies sections that already have the crossover types; f is a copy
        // of the chosen one.
        CFilter f = c.type == CFilter::highPass ? eq.HighPass() : eq.LowPass();
        // The first entry sets the start value, CopyFrom of itself moves it into the sent
        // frequency, and the second entry sets the target without touching the sent frequency, as
        // the ASSERT checks.
        f.ApplyPackedCrossover(c.sent, 2, 0);
        f.CopyFrom(f); // sent frequency := frequency
        f.ApplyPackedCrossover(c.freq, 2, 0);
        ASSERT_EQ(f.SentFreq(), c.sent);
        for (int expected : c.steps) {
            // Each call moves one step and raises the mark; once no step is left, the mark takes
            // the call's argument.
            f.AdvanceSentFreq(0);
            EXPECT_EQ(f.SentFreq(), expected) << c.freq;
            EXPECT_EQ(f.Changed(), 1);
        }
        f.AdvanceSentFreq(0); // reached: the mark goes to the flag
        EXPECT_EQ(f.Changed(), 0);
        EXPECT_EQ(f.SentFreq(), c.freq);
    }

    // A band's sent frequency stays 20; AdvanceSentFreq then only copies its argument into the
    // mark, first 0 and then 1.
    CFilter band;
    band.SetFreq(5000);
    band.AdvanceSentFreq(0);
    EXPECT_EQ(band.Changed(), 0);
    EXPECT_EQ(band.SentFreq(), 20); // bands never use it
    band.AdvanceSentFreq(1);
    EXPECT_EQ(band.Changed(), 1);
}

TEST(FilterHandles, PlacementOfBandAndCrossoverHandles)
{
    const PlotRect plot{35, 10, 635, 310}; // W 600, H 300
    CFilter band = Section(CFilter::peaking, 1000, 360, 100, 2, 0);
    band.SetPlotRect(plot);
    // Handles are 16 px squares and bandwidth handles 8 px squares. The +6 dB handle centres at
    // (374, 80), and its bandwidth handles sit at y 90, 10 px toward the 0 dB line.
    EXPECT_EQ(band.Handle(), (PlotRect{366, 72, 382, 88}));
    EXPECT_EQ(band.BwHigh(), (PlotRect{434, 86, 442, 94}));
    EXPECT_EQ(band.BwLow(), (PlotRect{307, 86, 315, 94}));

    // A cut puts the bandwidth handles above the centre.
    CFilter cut = Section(CFilter::peaking, 354, 180, 0, 2, 0);
    cut.SetPlotRect(plot);
    // Step 180 is -12 dB: the handle centres at y 170 and the bandwidth handles at y 160, only 6
    // px apart at bandwidth step 0.
    EXPECT_EQ(cut.Handle(), (PlotRect{276, 162, 292, 178}));
    EXPECT_EQ(cut.BwHigh(), (PlotRect{283, 156, 291, 164}));
    EXPECT_EQ(cut.BwLow(), (PlotRect{277, 156, 285, 164}));

    // A flat band sits on the 0 dB line whatever its stored gain.
    cut.SetBypass(1);
    EXPECT_EQ(cut.Handle().top, 100 - 8 + 10);

    CEQ eq;
    eq.Build(false, 8);
    // SetPlotRect on the set reaches its sections; x runs logarithmically, with 20 Hz at the left
    // edge 35 and 20000 Hz at the right edge 635.
    eq.SetPlotRect(plot);
    EXPECT_EQ(eq.HighPass().Handle(), (PlotRect{27, 85, 43, 101}));
    EXPECT_EQ(eq.LowPass().Handle(), (PlotRect{627, 115, 643, 131}));
    eq.HighPass().SetFreq(2000);
    // 2000 Hz lies two of the three decades across, so its handle centres at 35 + 400 = 435; it
    // moves with the setter alone.
    EXPECT_EQ(eq.HighPass().Handle(), (PlotRect{427, 85, 443, 101}));
}

TEST(FilterCopy, CopyFromAndPackedEntriesGiveTheSetterResult)
{
    const CFilter shelf = Section(CFilter::lowShelf, 150, 390, 7, 2, 1);
    CFilter copy;
    copy.SetIndex(4);
    // The index set beforehand survives the copy, while the sent frequency is set to the copied
    // frequency, 150.
    copy.CopyFrom(shelf);
    EXPECT_EQ(copy.Type(), CFilter::lowShelf);
    EXPECT_EQ(copy.Freq(), 150);
    EXPECT_EQ(copy.SentFreq(), 150);
    EXPECT_EQ(copy.GainCode(), 390);
    EXPECT_EQ(copy.BandwidthCode(), 7);
    EXPECT_EQ(copy.Slope(), 1);
    EXPECT_EQ(copy.Index(), 4);
    EXPECT_EQ(copy.ResponseDb(), shelf.ResponseDb());

    CFilter packed;
    // The arguments are gain step, frequency, bandwidth step, slope and type; the response must
    // equal the setter-built shelf exactly.
    packed.ApplyPackedBand(390, 150, 7, 1, CFilter::lowShelf);
    EXPECT_EQ(packed.ResponseDb(), shelf.ResponseDb());
    EXPECT_FALSE(packed.Bypass());

    CEQ eq;
    eq.Build(false, 8);
    // The arguments are frequency, family and slope; the result matches a setter-built section at
    // gain step 300, and 20000 Hz on the low-pass sets the flag.
    eq.HighPass().ApplyPackedCrossover(111, 1, 3);
    eq.LowPass().ApplyPackedCrossover(20000, 0, 1);
    EXPECT_FALSE(eq.HighPass().Bypass());
    EXPECT_TRUE(eq.LowPass().Bypass());
    EXPECT_EQ(eq.HighPass().ResponseDb(),
              Section(CFilter::highPass, 111, 300, 0, 1, 3).ResponseDb());
    EXPECT_TRUE(IsFlat(eq.LowPass()));
    eq.HighPass().ApplyPackedCrossover(20, 1, 3);
    EXPECT_TRUE(eq.HighPass().Bypass());
}

TEST(FilterTexts, NamesAndFormats)
{
    // Gain step 252 reads (252 - 300) / 10 = -4.8. Slope 3 is named only as a crossover slope, so
    // ShelfSlopeText is empty.
    CFilter f = Section(CFilter::highShelf, 12000, 252, 150, 1, 3);
    EXPECT_EQ(f.FreqText(), "12000");
    EXPECT_EQ(f.GainText(), "-4.8");
    EXPECT_EQ(f.BandwidthText(), "1.55");
    EXPECT_EQ(f.FamilyText(), "Bessel");
    EXPECT_EQ(f.CrossoverSlopeText(), "48dB");
    EXPECT_EQ(f.ShelfSlopeText(), "");
    EXPECT_EQ(f.TypeText(), "Hi_Shf");
    EXPECT_EQ(CFilter::TypeName(0), "PEQ");
    EXPECT_EQ(CFilter::TypeName(1), "Lo_Shf");
    EXPECT_EQ(CFilter::TypeName(3), "");
    EXPECT_EQ(CFilter::FamilyName(0), "L_R");
    EXPECT_EQ(CFilter::FamilyName(2), "ButtWorth");
    EXPECT_EQ(CFilter::ShelfSlopeName(0), "6dB");
    EXPECT_EQ(CFilter::ShelfSlopeName(1), "12dB");
    EXPECT_EQ(CFilter::CrossoverSlopeName(0), "12dB");
    EXPECT_EQ(CFilter::CrossoverSlopeName(-1), "");
}

TEST(FilterPacked, ABandEntryLeavesTheSectionAsItsSettersWould)
{
    // A download applies every band of a program in one step; the section must end exactly as
    // the gain, bandwidth and slope setters leave it, handles on the plot included.
    struct Case
    {
        const char* what;
        int gainStep, freq, bwStep, slope, type;
    };
    const Case cases[] = {
        {"boost", 380, 63, 40, 0, CFilter::peaking},
        {"cut, wide", 120, 2500, 295, 0, CFilter::peaking},
        {"flat gain bypasses", 300, 1000, 10, 0, CFilter::peaking},
        {"low shelf, steep", 390, 150, 7, 1, CFilter::lowShelf},
        {"high shelf, slope without a shape", 200, 8000, 0, 5, CFilter::highShelf},
        {"zero frequency", 350, 0, 20, 0, CFilter::peaking},
    };
    for (const Case& c : cases) {
        CFilter bySetters;
        CFilter packed;
        // Both sections get the plot rectangle first, so their handles are computed on the same
        // plot.
        for (CFilter* f : {&bySetters, &packed})
            f->SetPlotRect({0, 0, 600, 300});
        // Type and frequency come before gain, bandwidth and slope here, unlike in Section.
        bySetters.SetType(c.type);
        bySetters.SetFreq(c.freq);
        bySetters.SetGainStep(c.gainStep);
        bySetters.SetBandwidthStep(c.bwStep);
        bySetters.SetSlope(c.slope);
        packed.ApplyPackedBand(c.gainStep, c.freq, c.bwStep, c.slope, c.type);

        // Doubles and rectangles are compared exactly: the packed path must reach the very same
        // values.
        EXPECT_EQ(packed.ResponseDb(), bySetters.ResponseDb()) << c.what;
        EXPECT_EQ(packed.Handle(), bySetters.Handle()) << c.what;
        EXPECT_EQ(packed.BwLow(), bySetters.BwLow()) << c.what;
        EXPECT_EQ(packed.BwHigh(), bySetters.BwHigh()) << c.what;
        EXPECT_EQ(packed.Bypass(), bySetters.Bypass()) << c.what;
        EXPECT_EQ(packed.Gain(), bySetters.Gain()) << c.what;
        EXPECT_EQ(packed.Bandwidth(), bySetters.Bandwidth()) << c.what;
        EXPECT_EQ(packed.Changed(), 1) << c.what;
    }
}

TEST(FilterArchive, RecordIs44LittleEndianBytesInFieldOrder)
{
    // Built only by setters, this shelf keeps its sent frequency at 20, which the record stores at
    // offset 8.
    CFilter f = Section(CFilter::highShelf, 4000, 360, 20, 2, 1);
    f.SetIndex(5);
    CArchive out;
    ASSERT_TRUE(f.Serialize(out));
    const auto& b = out.Bytes();
    ASSERT_EQ(b.size(), 44u);
    // memcpy reads in host byte order; offset 12 is not a multiple of 8, so the doubles are copied
    // out rather than read in place.
    auto int32At = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, b.data() + at, 4);
        return v;
    };
    auto doubleAt = [&](size_t at) {
        double v;
        std::memcpy(&v, b.data() + at, 8);
        return v;
    };
    // The fields are packed with no padding: seven int32 fields and two doubles, 7 * 4 + 2 * 8 =
    // 44 bytes.
    EXPECT_EQ(int32At(0), 2);    // type
    EXPECT_EQ(int32At(4), 4000); // frequency
    EXPECT_EQ(int32At(8), 20);   // sent frequency
    EXPECT_EQ(doubleAt(12), f.Gain());
    EXPECT_EQ(int32At(20), 0); // bypass
    EXPECT_EQ(doubleAt(24), f.Bandwidth());
    EXPECT_EQ(int32At(32), 2); // family
    EXPECT_EQ(int32At(36), 1); // slope
    EXPECT_EQ(int32At(40), 5); // index
    // The raw bytes pin the order to little-endian, which the host-order reads above cannot do
    // alone.
    EXPECT_EQ(b[4], 0xA0);     // 4000 = 0x0FA0, low byte first
    EXPECT_EQ(b[5], 0x0F);
}

TEST(EQArchive, SetsOfSixAndEightSectionsRoundTripAndRecalculate)
{
    for (bool input : {true, false}) {
        CEQ eq;
        // Six or eight sections of 44 bytes give archives of 264 or 352 bytes.
        eq.Build(input, input ? 6 : 8);
        // Packed bands and moved crossovers make the round trip carry non-default values.
        eq[0].ApplyPackedBand(380, 63, 40, 0, CFilter::lowShelf);
        eq[3].ApplyPackedBand(250, 2500, 120, 0, CFilter::peaking);
        if (!input) {
            eq.HighPass().SetFreq(80);
            eq.HighPass().SetSlope(3);
            eq.LowPass().SetFamily(1);
            eq.LowPass().SetFreq(9000);
        }
        CArchive out;
        ASSERT_TRUE(eq.Serialize(out));
        ASSERT_EQ(out.Bytes().size(), input ? 264u : 352u);

        CEQ back;
        back.Build(input, input ? 6 : 8);
        // Marks are taken before loading; loading must leave each mark as the build left it.
        std::vector<int> marksBefore;
        for (int i = 0; i < back.Count(); ++i)
            marksBefore.push_back(back[i].Changed());
        CArchive in(out.Bytes());
        // Here the archive was made from bytes, so Serialize reads; AtEnd confirms every byte was
        // consumed.
        ASSERT_TRUE(back.Serialize(in));
        EXPECT_TRUE(in.AtEnd());
        for (int i = 0; i < eq.Count(); ++i) {
            EXPECT_EQ(back[i].ResponseDb(), eq[i].ResponseDb()) << i;
            EXPECT_EQ(back[i].SentFreq(), eq[i].SentFreq()) << i;
            EXPECT_EQ(back[i].Changed(), marksBefore[static_cast<size_t>(i)]) << i; // untouched
        }

        // An archive one byte short must make Serialize return false.
        std::vector<uint8_t> cut(out.Bytes().begin(), out.Bytes().end() - 1);
        CEQ truncated;
        truncated.Build(input, input ? 6 : 8);
        CArchive short_in(cut);
        EXPECT_FALSE(truncated.Serialize(short_in));
    }
}

TEST(EQLayout, InputAndOutputSections)
{
    CEQ in;
    in.Build(true, 6);
    ASSERT_EQ(in.Count(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(in[i].Index(), i);
        EXPECT_EQ(in[i].Type(), CFilter::peaking);
        EXPECT_EQ(in[i].Freq(), 1000);
        EXPECT_TRUE(in[i].Bypass());
        EXPECT_TRUE(in[i].EqBand());
    }
    CEQ out;
    out.Build(false, 8);
    ASSERT_EQ(out.Count(), 8);
    EXPECT_EQ(out[5].Index(), 5);
    // HighPass and LowPass are references to sections 6 and 7; both report Index 7.
    const CFilter& high = out.HighPass();
    const CFilter& low = out.LowPass();
    EXPECT_EQ(&high, &out[6]);
    EXPECT_EQ(&low, &out[7]);
    EXPECT_EQ(high.Type(), CFilter::highPass);
    EXPECT_EQ(high.Freq(), 20);
    EXPECT_EQ(high.SentFreq(), 20);
    EXPECT_EQ(low.Type(), CFilter::lowPass);
    EXPECT_EQ(low.Freq(), 20000);
    EXPECT_EQ(low.SentFreq(), 20000);
    for (const CFilter* x : {&high, &low}) {
        EXPECT_EQ(x->Index(), 7);
        EXPECT_FALSE(x->EqBand());
        EXPECT_EQ(x->Family(), CFilter::butterworth);
        EXPECT_EQ(x->Slope(), 0);
    }
}

TEST(EQCurve, PointsSumEverySectionIncludingTheCrossover)
{
    CEQ eq;
    eq.Build(false, 8);
    const PlotRect plot{35, 10, 1035, 410}; // W 1000, H 400
    eq.SetPlotRect(plot);
    // The first point maps the grid's 19.7 Hz across the 1000 px width plus the left edge 35;
    // index 240 lands on column 999 + 35.
    EXPECT_EQ(eq.Curve()[0].x, FreqToX(19.7, 1000) + 35);
    EXPECT_EQ(eq.Curve()[240].x, 999 + 35);
    EXPECT_EQ(eq.Curve()[136].y, 200);

    // SumCurve is called after both changes and before the points are read.
    eq[2].SetGainStep(360);
    eq.HighPass().SetFreq(1000);
    eq.SumCurve();
    for (int i : {0, 60, 136, 240}) {
        // Each y is DbToY of the summed dB plus the plot top of 10; only these two sections add
        // anything, and at index 240 the sum lands on the 0 dB pixel.
        const double sum = eq[2].ResponseDb()[i] + eq.HighPass().ResponseDb()[i];
        EXPECT_EQ(eq.Curve()[i].y, DbToY(sum, 400) + 10) << i;
    }
    EXPECT_EQ(eq.Curve()[240].y, DbToY(0.0, 400) + 10);

    CEQ copy;
    copy.Build(false, 8);
    copy.SetPlotRect(plot);
    // The copy has the same plot, and after its own SumCurve its points equal the source's.
    copy.CopyFrom(eq);
    copy.SumCurve();
    EXPECT_EQ(copy.Curve(), eq.Curve());
}

} // namespace

/*
 * Tests CEqFilterText, which reads the filter lists measurement programs export, one filter per
 * line, into steps for a channel's six bands, and writes bands back out as such a list. Parse
 * returns the bands it took plus a note for each filter it altered or refused. Apply then decides
 * which band each filter fills, sets only values that differ, and switches off the bands the list
 * leaves.
 */
#include "model/Audio_OutData.h"
#include "model/DataDefine.h"
#include "model/EqFilterText.h"
#include "response/Filter.h"

#include <array>
#include <gtest/gtest.h>

// Filter lists of measurement programs into a channel's six bands and back.
namespace {

// True when any note contains the text, so a check matches a note without depending on its whole
// wording.
bool Mentions(const std::vector<std::string>& notes, const std::string& text)
{
    for (const std::string& note : notes)
        if (note.find(text) != std::string::npos) return true;
    return false;
}

std::string Joined(const std::vector<std::string>& notes)
{
    std::string all;
    for (const std::string& note : notes)
        all += note + '\n';
    return all;
}

TEST(EqFilterText, EachFilterFormBecomesTheProcessorsSteps)
{
    struct Case
    {
        const char* line;
        EqBandSteps steps;
    };
    const int q4 = 31; // the Q table's entry nearest 4.00 (3.997)
    // Gain -3.0 dB is 300 − 30 = 270 steps, -5.04 rounds to 250 and 1.25 to 313. 1.5 kHz becomes
    // 1500 and 63.4 Hz becomes 63. BW Oct 0.5 is step 45 (0.05 + 0.01 × 45). A shelf with no slope
    // takes slope 1, while "6dB" or "HSC 6.0 dB" takes slope 0. Unnumbered lines and numbers past
    // six leave .band at its default.
    const Case cases[] = {
        {"Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 4.00",
         {.type = CFilter::peaking, .freq = 100, .gainStep = 270, .bandwidthStep = q4, .band = 0}},
        {"Filter  12: ON  PK       Fc   63.4 Hz  Gain  -5.04 dB  Q  4.000",
         {.type = CFilter::peaking, .freq = 63, .gainStep = 250, .bandwidthStep = q4}},
        {"Filter: ON PEQ Fc 1.5 kHz Gain +2 dB BW Oct 0.5",
         {.type = CFilter::peaking, .freq = 1500, .gainStep = 320, .bandwidthStep = 45}},
        {"filter 2: on pk fc 250 hz gain 1.25 db bw 1",
         {.type = CFilter::peaking, .freq = 250, .gainStep = 313, .bandwidthStep = 95, .band = 1}},
        {"Filter 3: ON LS Fc 120 Hz Gain 4.5 dB",
         {.type = CFilter::lowShelf, .freq = 120, .gainStep = 345, .slope = 1, .band = 2}},
        {"Filter 4: ON LS 6dB Fc 80 Hz Gain -2.0 dB",
         {.type = CFilter::lowShelf, .freq = 80, .gainStep = 280, .slope = 0, .band = 3}},
        {"Filter 5: ON HS 12dB Fc 8000 Hz Gain -6.0 dB",
         {.type = CFilter::highShelf, .freq = 8000, .gainStep = 240, .slope = 1, .band = 4}},
        {"Filter 6: ON HSC 6.0 dB Fc 10000 Hz Gain 3.0 dB",
         {.type = CFilter::highShelf, .freq = 10000, .gainStep = 330, .slope = 0, .band = 5}},
        {"Filter 2: OFF PK Fc 200 Hz Gain -19.6 dB Q 4.00",
         {.type = CFilter::peaking,
          .freq = 200,
          .gainStep = 104,
          .bandwidthStep = q4,
          .band = 1,
          .on = false}},
    };
    // q4 is checked against the table itself, so the Q cases stay tied to whatever the table
    // holds.
    ASSERT_NEAR(QTable()[q4], 4.0, 0.005);
    for (const Case& c : cases) {
        const EqImport import = CEqFilterText::Parse(c.line);
        ASSERT_EQ(import.bands.size(), 1u) << c.line << '\n' << Joined(import.notes);
        EXPECT_EQ(import.bands[0], c.steps) << c.line;
        // A line the parser takes as it stands produces no note.
        EXPECT_TRUE(import.notes.empty()) << c.line << '\n' << Joined(import.notes);
    }
}

TEST(EqFilterText, SevenFiltersAndAnOutOfRangeGainAreReportedAndSixTaken)
{
    const char* text = "Filter Settings file\n"
                       "\n"
                       "Room EQ V5.20\n"
                       "Notes: living room, left\n"
                       "Filter  1: ON  PK  Fc 45.0 Hz  Gain -8.0 dB  Q 5.000\n"
                       "Filter  2: ON  PK  Fc 90 Hz  Gain 18.0 dB  Q 2.0\n"
                       "Filter  3: OFF PK  Fc 130 Hz  Gain -3.0 dB  Q 3.0\n"
                       "Filter  4: ON  HP  Fc 30 Hz\n"
                       "Filter  5: ON  PK  Fc 180 Hz  Gain -4.0 dB  Q 40\n"
                       "Filter  6: ON  PK  Fc 25000 Hz  Gain -2.0 dB  Q 1.0\n"
                       "Filter  7: ON  None\n"
                       "Filter  8: ON  LS  Fc 60 Hz  Gain 3.0 dB\n"
                       "Filter  9: ON  HS 18dB Fc 9000 Hz  Gain -1.0 dB\n"
                       "Filter 10: ON  PK  Fc 700 Hz  Gain -2.5 dB  Q 1.5\n"
                       "Filter 11: ON  PK  Fc 1400 Hz  Gain -1.5 dB  Q 1.5\n"
                       "Filter 12: ON  PK  Fc Gain\n";
    // Of twelve lines, six are taken in order from those that are on and usable: 1, 2, 5, 6, 8 and
    // 9. Filter 3 is off, 4 is a high-pass, 7 is unused and 12 lacks values; 10 and 11 arrive
    // after six were taken. Out-of-range values are clamped: 18 dB to the top gain step, Q 40 to
    // step 0, 25000 Hz to kFreqMax, and an 18 dB shelf to slope 1. The header lines give no notes.
    const EqImport import = CEqFilterText::Parse(text);
    ASSERT_EQ(import.bands.size(), 6u) << Joined(import.notes);
    EXPECT_EQ(import.bands[0].freq, 45);
    EXPECT_EQ(import.bands[1].gainStep, kEqGainStepMax);
    EXPECT_EQ(import.bands[2].bandwidthStep, 0);
    EXPECT_EQ(import.bands[3].freq, kFreqMax);
    EXPECT_EQ(import.bands[4].type, CFilter::lowShelf);
    EXPECT_EQ(import.bands[5].slope, 1);
    const std::string notes = Joined(import.notes);
    EXPECT_TRUE(Mentions(import.notes, "Filter 2: gain 18.0 dB is out of range; taken as 15.0 dB"))
        << notes;
    EXPECT_TRUE(Mentions(import.notes, "Filter 4: HP filters are not offered")) << notes;
    EXPECT_TRUE(Mentions(import.notes, "Filter 5: Q 40 is out of range; taken as 28.8")) << notes;
    EXPECT_TRUE(Mentions(import.notes, "Filter 6: Fc 25000 Hz is out of range; taken as 20000"))
        << notes;
    EXPECT_TRUE(Mentions(import.notes, "Filter 9: slope 18 dB not offered; taken as 12dB"))
        << notes;
    EXPECT_TRUE(Mentions(import.notes, "Filter 10: more than six filters")) << notes;
    EXPECT_TRUE(Mentions(import.notes, "Filter 11: more than six filters")) << notes;
    EXPECT_TRUE(Mentions(import.notes, "Filter 12: not understood")) << notes;
    EXPECT_FALSE(Mentions(import.notes, "Filter 3")) << "switched off: skipped quietly";
    EXPECT_FALSE(Mentions(import.notes, "Filter 7")) << "an unused slot";
    EXPECT_EQ(import.notes.size(), 8u) << notes;
}

// Every band form and every bandwidth step survives an export and an import, switched-off bands
// in their places with their values.
TEST(EqFilterText, ExportThenImportGivesTheSameSteps)
{
    // Every bandwidth step is visited once. In each pass the six bands vary type, frequency, gain,
    // bandwidth, slope and bypass, and the modulo keeps each step inside its range.
    for (int step = 0; step <= kBandwidthStepMax; step += 1) {
        CAudio_OutData source;
        for (int j = 0; j < CEqFilterText::kBands; ++j) {
            CFilter& band = source.Band(j);
            band.SetType(j % 3);
            band.SetFreq(20 + 3331 * j + step);
            band.SetGainStep((step * 7 + 61 * j) % (kEqGainStepMax + 1));
            band.SetBandwidthStep((step + 50 * j) % (kBandwidthStepMax + 1));
            band.SetSlope(j % 2);
            band.SetBypass((step + j) % 3 == 0);
        }
        const EqImport import = CEqFilterText::Parse(CEqFilterText::Write(source));
        ASSERT_TRUE(import.notes.empty()) << Joined(import.notes);
        CAudio_OutData target;
        CEqFilterText::Apply(import, target);
        for (int j = 0; j < CEqFilterText::kBands; ++j) {
            const CFilter& a = source.Band(j);
            const CFilter& b = target.Band(j);
            EXPECT_EQ(b.Type(), a.Type()) << step << ' ' << j;
            EXPECT_EQ(b.Freq(), a.Freq()) << step << ' ' << j;
            EXPECT_EQ(b.GainCode(), a.GainCode()) << step << ' ' << j;
            // A band at the zero-dB gain step comes back switched off even when it was on, so the
            // expected bypass allows for it.
            EXPECT_EQ(b.Bypass(), a.Bypass() || a.GainCode() == kEqGainStepZeroDb)
                << step << ' ' << j;
            // Bandwidth is compared only for peaking bands, and slope only for the other types.
            if (a.Type() == CFilter::peaking)
                EXPECT_EQ(b.BandwidthCode(), a.BandwidthCode()) << step << ' ' << j;
            else
                EXPECT_EQ(b.Slope(), a.Slope()) << step << ' ' << j;
        }
    }
}

// Only what differs is set, so only that raises a change mark; the bands the list leaves are
// switched off.
TEST(EqFilterText, ApplyMarksOnlyWhatDiffersAndSwitchesOffTheRest)
{
    CAudio_OutData record;
    // Every band, including those past the six EQ bands, has its change mark cleared, so any mark
    // afterwards comes from Apply.
    for (int j = 0; j < record.BandCount(); ++j) {
        if (j < CEqFilterText::kBands) record.Band(j).SetGainStep(310);
        record.Band(j).SetChanged(0);
    }
    const EqImport import = CEqFilterText::Parse(
        "Filter 1: ON PK Fc 1000 Hz Gain 1.0 dB Q 28.852\n"   // as the band is
        "Filter 2: ON PK Fc 2000 Hz Gain 1.0 dB Q 28.852\n"); // another frequency
    ASSERT_EQ(import.bands.size(), 2u) << Joined(import.notes);
    // Filter 1 matches band 0 as it stands: 1000 Hz, +1.0 dB as the step 310 set above, and Q
    // 28.852 as the record's own bandwidth step. So Apply must leave band 0 unmarked.
    ASSERT_EQ(import.bands[0].bandwidthStep, record.Band(0).BandwidthCode());
    // Apply returns true because band 1's frequency differs.
    EXPECT_TRUE(CEqFilterText::Apply(import, record));
    EXPECT_EQ(record.Band(0).Changed(), 0);
    EXPECT_EQ(record.Band(1).Changed(), 1);
    EXPECT_EQ(record.Band(1).Freq(), 2000);
    for (int j = 2; j < CEqFilterText::kBands; ++j) {
        EXPECT_EQ(record.Band(j).Bypass(), 1) << j;
        EXPECT_EQ(record.Band(j).GainCode(), 310) << "kept, only switched off";
    }
    EXPECT_EQ(record.Band(6).Changed(), 0) << "the crossover sections are not bands";
    for (int j = 0; j < CEqFilterText::kBands; ++j)
        record.Band(j).SetChanged(0);
    // Apply reports false when none of the values it would set differs.
    EXPECT_FALSE(CEqFilterText::Apply(import, record)) << "the same list again changes nothing";
}

// Which filter lands in which band: a list numbered as the channel's bands fills band N with
// filter N (a switched-off filter switches its band off with the list's values); any other list
// fills the bands with its first six filters that are on. Bands left over are switched off and
// keep their values.
TEST(EqFilterText, ANumberedListFillsTheBandsItNamesAndOthersFillInOrder)
{
    struct Band
    {
        int freq;
        bool on;
    };
    struct Case
    {
        const char* what;
        const char* list;
        std::array<Band, 6> bands; // before the import band j is 1000 + 100 j Hz at +1.0 dB
    };
    // A repeated number or a number above six makes the list count as unnumbered, so filters fill
    // the bands in order and switched-off ones are skipped. In a list numbered within the six
    // bands, a "None" slot or an absent number leaves that band switched off with its old values.
    const Case cases[] = {
        {"numbered, one switched off",
         "Filter 1: ON PK Fc 50 Hz Gain -3.0 dB Q 2.0\n"
         "Filter 2: OFF PK Fc 60 Hz Gain -19.6 dB Q 2.0\n"
         "Filter 3: ON PK Fc 70 Hz Gain -3.0 dB Q 2.0\n",
         {{{50, true}, {60, false}, {70, true}, {1300, false}, {1400, false}, {1500, false}}}},
        {"numbered out of order, with a gap and an unused slot",
         "Filter 6: ON LS Fc 90 Hz Gain 2.0 dB\n"
         "Filter 4: OFF None\n"
         "Filter 1: ON PK Fc 50 Hz Gain -3.0 dB Q 2.0\n",
         {{{50, true}, {1100, false}, {1200, false}, {1300, false}, {1400, false}, {90, true}}}},
        {"a seventh filter: the first six that are on",
         "Filter 1: ON PK Fc 50 Hz Gain -3.0 dB Q 2.0\n"
         "Filter 2: OFF PK Fc 60 Hz Gain -3.0 dB Q 2.0\n"
         "Filter 7: ON PK Fc 80 Hz Gain -3.0 dB Q 2.0\n",
         {{{50, true}, {80, true}, {1200, false}, {1300, false}, {1400, false}, {1500, false}}}},
        {"a number twice: in order",
         "Filter 2: ON PK Fc 50 Hz Gain -3.0 dB Q 2.0\n"
         "Filter 2: ON PK Fc 60 Hz Gain -3.0 dB Q 2.0\n",
         {{{50, true}, {60, true}, {1200, false}, {1300, false}, {1400, false}, {1500, false}}}},
        {"unnumbered: in order",
         "Filter: ON PK Fc 50 Hz Gain -3.0 dB Q 2.0\n"
         "Filter: OFF PK Fc 60 Hz Gain -3.0 dB Q 2.0\n"
         "Filter: ON PK Fc 70 Hz Gain -3.0 dB Q 2.0\n",
         {{{50, true}, {70, true}, {1200, false}, {1300, false}, {1400, false}, {1500, false}}}},
    };
    for (const Case& c : cases) {
        CAudio_OutData record;
        for (int j = 0; j < CEqFilterText::kBands; ++j) {
            record.Band(j).SetFreq(1000 + 100 * j);
            record.Band(j).SetGainStep(310);
        }
        const EqImport import = CEqFilterText::Parse(c.list);
        EXPECT_TRUE(import.notes.empty()) << c.what << '\n' << Joined(import.notes);
        CEqFilterText::Apply(import, record);
        for (int j = 0; j < CEqFilterText::kBands; ++j) {
            const CFilter& band = record.Band(j);
            EXPECT_EQ(band.Freq(), c.bands[size_t(j)].freq) << c.what << ", band " << j + 1;
            EXPECT_EQ(band.Bypass(), c.bands[size_t(j)].on ? 0 : 1) << c.what << ", band " << j + 1;
            // Bands still at 1000 Hz or above were not filled by the list and must keep their gain
            // step of 310.
            if (band.Freq() >= 1000) {
                EXPECT_EQ(band.GainCode(), 310) << c.what << ", band " << j + 1 << " kept";
            }
        }
        // In the first case filter 2 is off, yet band 2 takes its -19.6 dB, which is step 300 −
        // 196 = 104.
        if (c.bands[1].freq == 60 && !c.bands[1].on) {
            EXPECT_EQ(record.Band(1).GainCode(), 104) << c.what << ": the list's gain, kept off";
        }
    }
}

} // namespace

/*
 * Tests reading measured frequency responses from text and files, placing them on the fixed grid
 * with optional octave-fraction smoothing, and writing grid curves back out as text.
 * ParseMeasurement takes a whole text and returns a MeasurementRead. Its ok flag decides whether
 * the measurement or the message is meaningful. ReadMeasurementFile adds a size check and puts the
 * path in front of any message. MeasurementOnGrid maps frequency and level pairs onto kGridFreqs
 * and adds a note about the covered range, and ResponseText output is fed back through
 * ParseMeasurement to check the round trip.
 */
#include "measure/Measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// One table row holds the input text and either the columns expected on success or, when refusal
// is non-null, the start of the expected message; the vectors are unused for refusals.
struct ReadCase
{
    const char* name;
    const char* text;
    std::vector<double> freqs; // expected when read
    std::vector<double> levels;
    // Expected number of phase values: equal to the point count in the rows with a third column,
    // and 0 in all the others.
    size_t phases;
    const char* refusal; // expected message start when refused
};

// Together the rows pin the reader's rules: lines before the first line of two or more numbers are
// skipped as header, even when they hold one number, and any non-numeric line after that is
// refused. Frequencies must be above 0 and strictly rising, and every point line needs the same
// column count. Decimal commas are accepted with semicolon or tab separators but refused next to
// blanks. Line numbers count comment and blank lines from 1.
const ReadCase kReadCases[] = {
    {"blank separated with phase and comments",
     "* Measurement data measured by a program\n# another comment\n\n20 80.5 10\n"
     "  40\t81.25 -20\r\n100 79 0\n",
     {20, 40, 100},
     {80.5, 81.25, 79},
     3,
     nullptr},
    {"program header lines before the points",
     "Dataset: left speaker\nFreq(Hz) SPL(dB) Phase(degrees)\n10.5 70 1\n11 71 2\n",
     {10.5, 11},
     {70, 71},
     2,
     nullptr},
    {"CSV with a header row",
     "Frequency,Level\n20,-3.5\n25,+1e-1\n",
     {20, 25},
     {-3.5, 0.1},
     0,
     nullptr},
    {"comma and blank after it", "100, -3\n200, -4\n", {100, 200}, {-3, -4}, 0, nullptr},
    {"semicolon file with decimal commas",
     "Freq;SPL\n1000,5;-3,2\n2000;-4\n",
     {1000.5, 2000},
     {-3.2, -4},
     0,
     nullptr},
    {"tab file with decimal commas",
     "1000,5\t-3,2\n2000,25\t-4\n",
     {1000.5, 2000.25},
     {-3.2, -4},
     0,
     nullptr},
    {"no points", "* only a comment\nFreq SPL\n", {}, {}, 0, "no points"},
    {"empty", "", {}, {}, 0, "no points"},
    {"ambiguous decimal commas", "* x\n1000,5 -3,2\n", {}, {}, 0, "line 2: commas and blanks"},
    {"frequencies not increasing",
     "20 1\n30 2\n30 3\n",
     {},
     {},
     0,
     "line 3: frequencies not increasing"},
    {"unsorted", "20 1\n40 2\n30 3\n", {}, {}, 0, "line 3: frequencies not increasing"},
    {"text after the points", "20 1\n30 2\nend\n", {}, {}, 0, "line 3: not numbers"},
    {"a field no number", "20 1\n30 x\n", {}, {}, 0, "line 2: not numbers"},
    {"not a number value", "20 1\n30 nan\n", {}, {}, 0, "line 2: not numbers"},
    {"a changing column count", "20 1 0\n30 2\n", {}, {}, 0, "line 2: 2 numbers"},
    {"comma decimals read as columns", "1000,-3\n1001,5,-3,2\n", {}, {}, 0, "line 2: 4 numbers"},
    {"one number only", "20\n", {}, {}, 0, "no points"},
    {"header lines with numbers", "Sample rate 48000 Hz\n48000\n20 1\n", {20}, {1}, 0, nullptr},
    {"a line of text after the points",
     "20 1\nSample rate 48000 Hz\n",
     {},
     {},
     0,
     "line 2: not numbers"},
    {"zero frequency", "0 1\n", {}, {}, 0, "line 1: a frequency is above 0"},
};

TEST(MeasurementRead, FormsAndRefusals)
{
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.name);
        const MeasurementRead read = ParseMeasurement(c.text);
        if (c.refusal) {
            EXPECT_FALSE(read.ok);
            // rfind at position 0 matches only when the message starts with the expected text, so
            // the line prefix is checked and any detail after it is free.
            EXPECT_EQ(read.message.rfind(c.refusal, 0), 0u) << read.message;
            continue;
        }
        ASSERT_TRUE(read.ok) << read.message;
        EXPECT_EQ(read.measurement.freqs, c.freqs);
        EXPECT_EQ(read.measurement.levels, c.levels);
        // Phases are compared by count only, not by value.
        EXPECT_EQ(read.measurement.phases.size(), c.phases);
    }
}

TEST(MeasurementRead, MoreThanTheLargestNumberOfPointsIsRefusedAtItsLine)
{
    std::string text = "* many\n";
    for (size_t k = 1; k <= kMaxMeasurementPoints + 1; ++k)
        text += std::to_string(k) + " 0\n";
    const MeasurementRead read = ParseMeasurement(text);
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.message, "line 100002: more than 100000 points");
    // Cutting the text just before the last point leaves exactly kMaxMeasurementPoints points,
    // which must still be accepted, so the limit is inclusive.
    text.resize(text.rfind("100001 0\n"));
    EXPECT_TRUE(ParseMeasurement(text).ok);
}

// Fixture that gives each test its own temporary directory, named from the process id and the test
// name so runs and tests never share files; TearDown removes it with everything in it.
class MeasurementFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("vrk-measure-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::filesystem::path m_dir;
};

TEST_F(MeasurementFile, ALargerFileIsRefusedBeforeItIsRead)
{
    const auto path = m_dir / "big.txt";
    {
        std::ofstream out(path);
        out << "20 1\n";
    }
    // resize_file pads with zero bytes up to one past kMaxMeasurementBytes, while the first line
    // is still a valid point, so only the size check can refuse this file.
    std::filesystem::resize_file(path, kMaxMeasurementBytes + 1);
    const MeasurementRead read = ReadMeasurementFile(path.string());
    EXPECT_FALSE(read.ok);
    EXPECT_NE(read.message.find("larger than 16 MB"), std::string::npos) << read.message;
    // A missing path and a directory must fail as well.
    EXPECT_FALSE(ReadMeasurementFile((m_dir / "none.txt").string()).ok);
    EXPECT_FALSE(ReadMeasurementFile(m_dir.string()).ok); // a directory is no file
}

TEST_F(MeasurementFile, ARefusalNamesTheFileAndTheLine)
{
    const auto path = m_dir / "m.txt";
    // The temporary stream is flushed and closed at the end of this statement, before the file is
    // read.
    std::ofstream(path) << "* x\n20 1\n10 2\n";
    const MeasurementRead read = ReadMeasurementFile(path.string());
    EXPECT_FALSE(read.ok);
    // The whole message is the path, a colon and a blank, then the text ParseMeasurement gives.
    EXPECT_EQ(read.message, path.string() + ": line 3: frequencies not increasing");
}

// Builds count points evenly spaced in log frequency from from to to, with levels from the given
// function; for example 10, 1000 and 3 give 10, 100 and 1000 Hz. count must be at least 2, because
// count - 1 divides the exponent.
Measurement Sampled(double from, double to, int count, double (*level)(double))
{
    Measurement m;
    for (int k = 0; k < count; ++k) {
        const double f = from * std::pow(to / from, k / double(count - 1));
        m.freqs.push_back(f);
        m.levels.push_back(level(f));
    }
    return m;
}

TEST(MeasurementGrid, InterpolatesInLogFrequencyAndHoldsTheEnds)
{
    // A level linear in log frequency is reproduced exactly between points.
    Measurement m;
    // Two points a decade apart at 0 and 10 dB make the level 10 log10(f / 100) between them, so
    // 316.2 Hz should read 5 dB.
    m.freqs = {100, 1000};
    m.levels = {0, 10};
    const GridMeasurement grid = MeasurementOnGrid(m);
    for (size_t i = 0; i < kGridCount; ++i) {
        const double f = kGridFreqs[i];
        // Outside the measured points the end level is held, not extrapolated.
        const double expected = f <= 100 ? 0 : f >= 1000 ? 10 : 10 * std::log10(f / 100);
        EXPECT_NEAR(grid.levels[i], expected, 1e-9) << f;
    }
    // When the data covers only part of the grid, the note names the measured range.
    EXPECT_NE(grid.note.find("measured from 100 Hz to 1000 Hz"), std::string::npos) << grid.note;

    // Data from 10 Hz to 30 kHz must produce a note that says clipped and leaves out the range
    // text.
    const GridMeasurement wide =
        MeasurementOnGrid(Sampled(10, 30000, 500, [](double) { return 3.0; }));
    EXPECT_NE(wide.note.find("clipped"), std::string::npos) << wide.note;
    EXPECT_EQ(wide.note.find("measured from"), std::string::npos) << wide.note;
    EXPECT_TRUE(
        MeasurementOnGrid(Sampled(19.7, 20000, 50, [](double) { return 1.0; })).note.empty());
}

TEST(MeasurementGrid, SmoothingIsAPowerAverageOverTheOctaveFraction)
{
    // A flat level stays flat; a level alternating between 0 and 10 dB on a dense linear grid
    // averages in power to 10 log10((1 + 10) / 2) dB (within what a window's ends cut off
    // from the alternation).
    Measurement m;
    // 200000 points in 0.1 Hz steps cover 0.1 Hz to 20 kHz, so every window holds many
    // alternations.
    for (int k = 1; k <= 200000; ++k) {
        m.freqs.push_back(k * 0.1);
        m.levels.push_back(k % 2 ? 0.0 : 10.0);
    }
    for (const Smoothing s : {Smoothing::third, Smoothing::sixth, Smoothing::twelfth}) {
        const GridMeasurement grid = MeasurementOnGrid(m, s);
        for (size_t i = 60; i < 230; ++i)
            EXPECT_NEAR(grid.levels[i], 10 * std::log10(5.5), 0.05) << kGridFreqs[i];
    }
    // A narrow peak is spread: wider windows lower it more.
    const Measurement peak = Sampled(20, 20000, 2000, [](double f) {
        // 12 dB within 0.02 octave of 1000 Hz, 0 dB everywhere else.
        return std::abs(std::log2(f / 1000)) < 0.02 ? 12.0 : 0.0;
    });
    // Grid index 136 must fall inside the peak, since the unsmoothed level there has to be exactly
    // 12 dB.
    const double none = MeasurementOnGrid(peak).levels[136];
    const double twelfth = MeasurementOnGrid(peak, Smoothing::twelfth).levels[136];
    const double third = MeasurementOnGrid(peak, Smoothing::third).levels[136];
    EXPECT_NEAR(none, 12.0, 1e-9);
    EXPECT_LT(twelfth, none);
    EXPECT_LT(third, twelfth);
    // Even the widest window must leave some of the peak above 0 dB.
    EXPECT_GT(third, 0.0);
}

TEST(MeasurementText, TheExportReadsBack)
{
    // sin(i) * 5 differs at every index, so a shifted or swapped row would show up.
    GridCurve levels{};
    for (size_t i = 0; i < kGridCount; ++i)
        levels[i] = std::sin(double(i)) * 5;
    const MeasurementRead read = ParseMeasurement(ResponseText(levels, "predicted CH1"));
    ASSERT_TRUE(read.ok) << read.message;
    ASSERT_EQ(read.measurement.freqs.size(), kGridCount);
    for (size_t i = 0; i < kGridCount; ++i) {
        EXPECT_NEAR(read.measurement.freqs[i], kGridFreqs[i], 1e-9);
        // Frequencies must come back within 1e-9 but levels only within 0.0005 dB, so the export
        // may round levels but not frequencies.
        EXPECT_NEAR(read.measurement.levels[i], levels[i], 0.0005);
    }
}

} // namespace

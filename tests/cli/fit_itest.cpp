/*
 * Runs vrkctl fit on a parameter file and against the simulated processor, and checks that it cuts
 * the room peaks of a synthetic measurement with the right bands. RoomMeasurement builds that
 * measurement from two peaking filters on the response grid. FitFile saves a default parameter
 * file beside it, and its tests compare the file's bands, the exported prediction and the refusals
 * against it. FitOnSim sends the fitted bands to a simulated processor over its port and reads
 * back the bands it holds.
 */
#include "measure/Measurement.h"
#include "model/Audio_Data.h"
#include "model/DataDefine.h"
#include "model/TarnQZLinkDoc.h"
#include "response/Filter.h"
#include "sim/SimProcessor.h"
#include "support/FileContents.h"
#include "support/qt/VrkctlRun.h"

#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

// vrkctl fit on parameter files and against the simulated processor.
namespace {

// A loudspeaker at 80 dB with a room peak of 6 dB at 100 Hz and one of 5 dB at 1 kHz, as a
// measurement program writes it: header comments, then "frequency level phase", 1/48 octave.
std::string RoomMeasurement()
{
    // The response of each peaking band on the grid is added to the 80 dB base below.
    CFilter low, high;
    low.ApplyPackedBand(360, 100, 20, 1, CFilter::peaking);
    high.ApplyPackedBand(350, 1000, 30, 1, CFilter::peaking);
    std::string text =
        "* Measurement data measured by a program\n* Freq(Hz) SPL(dB) Phase(degrees)\n";
    // The file has one line per grid frequency, so the measurement lies exactly on the grid that
    // the fit and the prediction use.
    for (size_t i = 0; i < kGridCount; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%.4f %.4f 0.0\n", kGridFreqs[i],
                      80 + low.ResponseDb()[i] + high.ResponseDb()[i]);
        text += line;
    }
    return text;
}

class FitFile : public ::testing::Test
{
protected:
    FitFile()
    {
        EXPECT_EQ(CTarnQZLinkDoc().SaveParameterFile(file), CTarnQZLinkDoc::FileStatus::ok);
        std::ofstream(measurement) << RoomMeasurement();
    }
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

    QTemporaryDir dir;
    // dir is declared before file and measurement, so it already exists when Path builds their
    // paths in these initializers.
    std::string file = Path("venue.dia48");
    std::string measurement = Path("room.txt");
};

TEST_F(FitFile, SetsTheBandsAndExportsThePrediction)
{
    const std::string predicted = Path("predicted.txt");
    const VrkctlResult fit =
        RunVrkctl({"fit", file, "--channel", "CH2", "--measurement", measurement, "--range",
                   "40-4000", "--smoothing", "12", "--predicted-out", predicted});
    ASSERT_EQ(fit.status, 0) << fit.err;
    EXPECT_NE(fit.out.find("CH2.eq1: "), std::string::npos) << fit.out;
    EXPECT_NE(fit.out.find("residual before: "), std::string::npos) << fit.out;

    CTarnQZLinkDoc doc;
    ASSERT_EQ(doc.LoadParameterFile(file), CTarnQZLinkDoc::FileStatus::ok);
    // false selects the outputs, and index 1 is the channel named CH2 on the command line.
    const CAudio_Channel& channel = doc.Data().Channel(false, 1);
    int found = 0;
    // A band counts only if it is switched on and cuts a peak by that peak's size. That means -6
    // dB within 6 Hz of 100 Hz, or -5 dB within 60 Hz of 1 kHz. Two finds mean both peaks were
    // answered.
    for (int b = 0; b < 6; ++b) {
        const CFilter& band = channel.Band(b);
        if (band.Bypass()) continue;
        if (std::abs(band.Freq() - 100) <= 6 && std::abs(band.Gain() + 6) <= 0.5) ++found;
        if (std::abs(band.Freq() - 1000) <= 60 && std::abs(band.Gain() + 5) <= 0.5) ++found;
    }
    EXPECT_EQ(found, 2) << fit.out;

    // The export is the measurement (smoothed as asked) plus the channel as the file now holds
    // it, in the form measurements are read in.
    const MeasurementRead read = ReadMeasurementFile(predicted);
    ASSERT_TRUE(read.ok) << read.message;
    ASSERT_EQ(read.measurement.freqs.size(), kGridCount);
    const GridCurve measured =
        MeasurementOnGrid(ReadMeasurementFile(measurement).measurement, Smoothing::twelfth).levels;
    for (size_t i = 0; i < kGridCount; ++i) {
        // The expected value at each grid point is the twelfth-octave measurement plus the channel
        // gain in dB plus the response of every band, matched within 0.002 dB.
        double sum = measured[i] + GainDb(channel.Gain());
        for (int s = 0; s < channel.BandCount(); ++s)
            sum += channel.Band(s).ResponseDb()[i];
        EXPECT_NEAR(read.measurement.levels[i], sum, 0.002) << kGridFreqs[i];
    }
}

TEST_F(FitFile, ADryRunAndRefusedOptionsLeaveTheFileAlone)
{
    const std::string noPoints = Path("empty.txt");
    std::ofstream(noPoints) << "* nothing measured\nFreq SPL\n";
    const std::string unsorted = Path("unsorted.txt");
    std::ofstream(unsorted) << "100 1\n50 2\n";
    struct Case
    {
        std::vector<std::string> extra;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {{"--dry-run"}, 0, ""},
        {{"--range", "100-120"}, 2, "the range holds 6 grid points"},
        {{"--range", "40"}, 2, "--range is LOW-HIGH"},
        {{"--max-boost", "16"}, 2, "the largest boost is 0 to 15 dB"},
        {{"--max-boost", "-1"}, 2, "the largest boost is 0 to 15 dB"},
        {{"--bands", "0-7"}, 2, "--bands lists bands 1 to 6"},
        {{"--smoothing", "4"}, 2, "--smoothing is 3, 6 or 12"},
        {{"--target", noPoints}, 2, "no points"},
        {{"--target", unsorted}, 2, "line 2: frequencies not increasing"},
        {{"--target", Path("none.txt")}, 3, "cannot read the target"},
        {{"--channel", "CH9"}, 2, "--channel is CHA to CHD or CH1 to CH8"},
    };
    const std::string before = FileContents(file);
    for (const Case& c : cases) {
        std::vector<std::string> args = {"fit", file, "--measurement", measurement};
        // CH1 is added unless a case names its own channel, so the CH9 case reaches the channel
        // check instead of being masked.
        if (std::find(c.extra.begin(), c.extra.end(), "--channel") == c.extra.end())
            args.insert(args.end(), {"--channel", "CH1"});
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const VrkctlResult fit = RunVrkctl(args);
        // The trace names the option and its value, so a failure shows which case it came from.
        SCOPED_TRACE(c.extra[0] + " " + (c.extra.size() > 1 ? c.extra[1] : ""));
        EXPECT_EQ(fit.status, c.status) << fit.err;
        EXPECT_NE(fit.err.find(c.message), std::string::npos) << fit.err;
        // The file's bytes must be unchanged after every case, the successful dry run included.
        EXPECT_EQ(FileContents(file), before);
    }
    // Without --range the fit keeps to the measured frequencies: a measurement of 100 to 120 Hz
    // covers too few grid points.
    const std::string narrow = Path("narrow.txt");
    // Three points between 100 and 120 Hz: the same span that --range 100-120 refused above.
    std::ofstream(narrow) << "100 80\n110 81\n120 80\n";
    const VrkctlResult covered =
        RunVrkctl({"fit", file, "--channel", "CH1", "--measurement", narrow});
    EXPECT_EQ(covered.status, 2);
    EXPECT_NE(covered.err.find("the measurement covers too little"), std::string::npos)
        << covered.err;
    // Leaving out --measurement is refused with status 2, and the file keeps its bytes.
    const VrkctlResult missing = RunVrkctl({"fit", file, "--channel", "CH1"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(FileContents(file), before);
}

TEST(FitOnSim, TheBandsReachTheProcessorAndVerify)
{
    CSimProcessor sim(0, 1);
    ASSERT_TRUE(sim.Start());
    QTemporaryDir dir;
    const std::string measurement = dir.filePath("room.txt").toStdString();
    std::ofstream(measurement) << RoomMeasurement();
    const VrkctlResult fit =
        RunVrkctl({"fit", "--port", sim.SlavePath(), "--model", "2400", "--channel", "CH3",
                   "--measurement", measurement, "--range", "40-400", "--bands", "2-3"});
    ASSERT_EQ(fit.status, 0) << fit.err;
    EXPECT_NE(fit.out.find("the processor holds them all"), std::string::npos) << fit.out;
    // --bands 2-3 leaves band 1 alone, so the output shows no change to CH3.eq1.
    EXPECT_EQ(fit.out.find("CH3.eq1:"), std::string::npos) << fit.out;
    // m_outputs[2] is CH3, and bands 2 and 3 are indices 1 and 2 of its packed bands.
    const PackedOutChannel held = sim.Program(0).m_outputs[2];
    bool found = false;
    // A gain step below 300, the step of a flat band, is a cut. One of the two allowed bands must
    // cut near 100 Hz.
    for (int b : {1, 2})
        found |= std::abs(held.m_bands[b].m_nFreq - 100) <= 6 && held.m_bands[b].m_nGain < 300;
    EXPECT_TRUE(found) << fit.out;
}

} // namespace

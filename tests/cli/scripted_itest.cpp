/*
 * Drives vrkctl show, set, diff, put and store on parameter files and on a simulated processor,
 * and checks the text each command prints against what the file or processor then holds. Shown
 * pulls a single name's value out of show's output, which the tests use to read back what set
 * wrote. Refused input must leave the file's bytes as FileContents took them. A show handed back
 * to set must be a no-op and must copy the values into another file. Verified writes must name any
 * channel the processor lost.
 */
#include "model/Audio_Data.h"
#include "model/TarnQZLinkDoc.h"
#include "response/Filter.h"
#include "sim/SimProcessor.h"
#include "support/FileContents.h"
#include "support/FileFaults.h"
#include "support/FilterLists.h"
#include "support/qt/VrkctlRun.h"

#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <sstream>

// show, set and diff on parameter files and against the simulated processor.
namespace {

namespace fs = std::filesystem;

// The value a show prints for a name, or "(missing)".
std::string Shown(const std::string& out, const std::string& name)
{
    // Returns the first line that starts with the name followed by "=". rfind at position 0
    // matches only at the line's start, so a search for "CH1.gain" does not hit "CH1.eq1.gain=".
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
    return "(missing)";
}

// Each test starts from a freshly saved default document in its own temporary directory.
class ScriptedFile : public ::testing::Test
{
protected:
    ScriptedFile()
    {
        CTarnQZLinkDoc doc;
        EXPECT_EQ(doc.SaveParameterFile(file), CTarnQZLinkDoc::FileStatus::ok);
    }
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

    QTemporaryDir dir;
    std::string file = Path("venue.dia48");
};

// Typed values as the editors' numeric edits take them, and the text shown afterwards.
TEST_F(ScriptedFile, TypedValuesBecomeTheEditorsStepsAndShowBack)
{
    struct Case
    {
        const char* pair;
        const char* name;
        const char* shown;
    };
    // All cases write the same file one after another, so values build up across them.
    // CH7.limit.attack is set twice, and show then gives the later 20. A delay of 5 lands on the
    // step shown as 4.998.
    const Case cases[] = {
        {"CHA.gain=-6", "CHA.gain", "-6.0"},
        {"CH1.gain=12", "CH1.gain", "12.0"},
        {"CHB.mute=yes", "CHB.mute", "yes"},
        {"CH2.polarity=-", "CH2.polarity", "-"},
        {"CHA.delay=5", "CHA.delay", "4.998"},
        {"CH3.delay=100", "CH3.delay", "100.0"},
        {"CHC.eq2.type=Lo_Shf", "CHC.eq2.type", "Lo_Shf"},
        {"CH4.eq6.freq=1000", "CH4.eq6.freq", "1000"},
        {"CH4.eq1.bw=0.5", "CH4.eq1.bw", "0.50"},
        // A Q alone takes the first step whose Q is below it; a Q table entry thus the next.
        {"CH4.eq2.q=1.0", "CH4.eq2.bw", "1.39"},
        {"CH4.eq3.q=0.999", "CH4.eq3.bw", "1.40"},
        {"CHD.eq3.gain=-12.5", "CHD.eq3.gain", "-12.5"},
        {"CH5.eq4.slope=12", "CH5.eq4.slope", "12"},
        {"CH5.eq4.bypass=yes", "CH5.eq4.bypass", "yes"},
        {"CH6.hp.freq=80", "CH6.hp.freq", "80"},
        {"CH6.lp.family=Bessel", "CH6.lp.family", "Bessel"},
        {"CH6.lp.slope=48", "CH6.lp.slope", "48"},
        {"CH7.limit.threshold=-3.5", "CH7.limit.threshold", "-3.5"},
        {"CH7.limit.attack=0.5", "CH7.limit.attack", "0.5"},
        {"CH7.limit.attack=20", "CH7.limit.attack", "20"},
        {"CH8.limit.release=16X", "CH8.limit.release", "16X"},
        {"CH8.src=A+C", "CH8.src", "A+C"},
        {"CH8.src=none", "CH8.src", "none"},
        {"CH1.name=Sub L", "CH1.name", "Sub L"},
    };
    for (const Case& c : cases) {
        // Every pair is checked through a separate show, so what is compared is what the file now
        // holds, not what set printed.
        const VrkctlResult set = RunVrkctl({"set", "-q", file, c.pair});
        ASSERT_EQ(set.status, 0) << c.pair << ": " << set.err;
        EXPECT_EQ(Shown(RunVrkctl({"show", file}).out, c.name), c.shown) << c.pair;
    }
    // A Q sets the bandwidth step the Q table gives; a distance converts at 21 C.
    ASSERT_EQ(RunVrkctl({"set", file, "CHA.eq1.q=1.414", "CHA.delay=30cm"}).status, 0);
    const std::string out = RunVrkctl({"show", file}).out;
    EXPECT_EQ(Shown(out, "CHA.eq1.bw"), "1.01");
    EXPECT_EQ(Shown(out, "CHA.delay"), "0.882");

    // Octaves and Q of one band in one call: the Q as show prints the octaves' step is that step.
    ASSERT_EQ(RunVrkctl({"set", file, "CHB.eq1.bw=1.39", "CHB.eq1.q=0.999"}).status, 0);
    EXPECT_EQ(Shown(RunVrkctl({"show", file}).out, "CHB.eq1.bw"), "1.39");
}

TEST_F(ScriptedFile, ShowListsEveryNameOfTheModelInOrder)
{
    // With --model 2400 only inputs CHA and CHB and outputs CH1 to CH4 are listed, so CHC and CH5
    // come out as "(missing)". Inputs come before outputs, and within an output the low-pass comes
    // before the source.
    const VrkctlResult text = RunVrkctl({"show", file, "--model", "2400"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out.rfind("CHA.name=", 0), 0u);
    EXPECT_EQ(Shown(text.out, "CHC.gain"), "(missing)");
    EXPECT_EQ(Shown(text.out, "CH5.gain"), "(missing)");
    EXPECT_LT(text.out.find("CHB.eq6.bypass="), text.out.find("CH1.name="));
    EXPECT_LT(text.out.find("CH4.lp.bypass="), text.out.find("CH4.src="));
    // JSON follows the same order, starting at CHA.name, and quotes even keyword values such as
    // the default "2X" release.
    const VrkctlResult json = RunVrkctl({"show", file, "--format", "json"});
    ASSERT_EQ(json.status, 0);
    EXPECT_EQ(json.out.rfind("{\n  \"CHA.name\": ", 0), 0u) << json.out.substr(0, 80);
    EXPECT_NE(json.out.find("\"CH8.limit.release\": \"2X\""), std::string::npos);
}

TEST_F(ScriptedFile, RefusedPairsNameTheRangeAndLeaveTheFileAlone)
{
    const std::string before = FileContents(file);
    struct Case
    {
        const char* pair;
        const char* message;
    };
    const Case cases[] = {
        {"CH1.gain=20", "CH1.gain=20: Out of Range (-40.0 to 12.0 dB)"},
        {"CHA.eq1.gain=16", "CHA.eq1.gain=16: Out of Range (-30.0 to 15.0 dB)"},
        {"CH1.hp.freq=10", "CH1.hp.freq=10: Out of Range (20 to 20000 Hz)"},
        {"CH1.limit.attack=0.1", "CH1.limit.attack=0.1: Out of Range (0.3 to 100 ms)"},
        {"CH1.eq1.q=50", "CH1.eq1.q=50: Out of Range (0.404 to 28.852)"},
        {"CH1.limit.attack=0.95",
         "CH1.limit.attack=0.95: not a step of this value (the nearest are 0.9 and 1)"},
        {"CH1.limit.attack=0.91ms", "CH1.limit.attack=0.91ms: not a number"},
        {"CH1.gain=loud", "CH1.gain=loud: not a number"},
        {"CH1.gain=3dB", "CH1.gain=3dB: not a number"},
        {"CH1.mute=maybe", "CH1.mute=maybe: not one of no, yes"},
        {"CH1.src=A+E", "CH1.src=A+E: not inputs joined by + (A to D) or none"},
        {"CH9.gain=0", "CH9.gain=0: no such parameter on this model"},
        {"CHA.limit.attack=1", "CHA.limit.attack=1: no such parameter on this model"},
        {"CH1.name=TooLongName", "CH1.name=TooLongName: longer than 8 characters"},
    };
    for (const Case& c : cases) {
        // A good pair beside the refused one is not written either.
        const VrkctlResult r = RunVrkctl({"set", file, "CH2.gain=-3", c.pair});
        EXPECT_EQ(r.status, 2) << c.pair;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(FileContents(file), before) << c.pair;
    }
    // Octaves and a Q of another step for one band contradict each other.
    const VrkctlResult r = RunVrkctl({"set", file, "CH2.eq1.bw=0.84", "CH2.eq1.q=2.0"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("CH2.eq1.q=2.0: not the Q of CH2.eq1.bw=0.84 (1.693)"), std::string::npos)
        << r.err;
    EXPECT_EQ(FileContents(file), before);
}

// Every value of a set at a random step of its range, names of letters, marks and Latin-1.
void Randomise(CAudio_Data& data, std::mt19937& random)
{
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Besides letters and a digit, the names use space, comma, double quote, equals sign and
    // two-byte sequences, all of which show must print in a form that set reads back.
    const char* glyphs[] = {"A", "z", "7", " ", ",", "\"", "=", "\xC3\xA9", "\xC3\x9F"};
    auto section = [&pick](CFilter& f, int slopes) {
        f.SetFamily(pick(0, 2));
        f.SetSlope(pick(0, slopes - 1));
        f.SetFreq(pick(20, 20000));
        f.SetBypass(pick(0, 1));
    };
    for (bool input : {true, false}) {
        for (int i = 0; i < (input ? 4 : 8); ++i) {
            CAudio_Channel& channel = data.Channel(input, i);
            std::string name;
            // Zero to eight glyphs are chosen, so empty names occur too.
            for (int n = pick(0, 8); n > 0; --n)
                name += glyphs[pick(0, std::size(glyphs) - 1)];
            channel.SetName(name);
            channel.SetOn(pick(0, 1));
            channel.SetPolarity(pick(0, 1));
            channel.SetDelay(pick(0, 1466));
            channel.SetGain(pick(0, 520));
            for (int j = 0; j < 6; ++j) {
                CFilter& band = channel.Band(j);
                band.SetType(pick(0, 2));
                band.SetFreq(pick(20, 20000));
                band.SetBandwidthStep(pick(0, 295));
                band.SetGainStep(pick(0, 450));
                band.SetSlope(pick(0, 1));
                band.SetBypass(pick(0, 1));
            }
            // Inputs stop after their bands, since only outputs have crossover sections, a limiter
            // and sources.
            if (input) continue;
            CAudio_OutData& output = data.Output(i);
            // With 4 slopes the crossover slope step is drawn from 0 to 3, and the family from 0
            // to 2.
            section(output.HighPass(), 4);
            section(output.LowPass(), 4);
            output.SetLimThreshold(pick(0, 400));
            output.SetLimAttack(pick(0, 106));
            output.SetLimRelease(pick(0, 5));
            output.SetSources(pick(0, 15));
        }
    }
}

// What show prints, handed back to set in one call, changes nothing (neither the file nor a
// shown value), and gives another file of the model exactly those values.
// set replaces the file whole: through a link the link stays and its target keeps its mode;
// a write that cannot be finished leaves the file as it was and says which file and why.
TEST_F(ScriptedFile, SetReplacesTheFileWholeThroughALinkOrNotAtAll)
{
    // The file is reached through a symbolic link and has a mode that differs from the usual one,
    // so a replacement that broke either would be visible.
    const std::string link = Path("current.dia48");
    fs::create_symlink(file, link);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_EQ(RunVrkctl({"set", "-q", link, "CHA.gain=-3"}).status, 0);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Shown(RunVrkctl({"show", file}).out, "CHA.gain"), "-3.0");

    const std::string before = FileContents(file);
    VrkctlResult r{};
    {
        // While limit exists, file size is capped at 100 bytes, so writing the new parameter file
        // cannot finish. The expected outcome is status 3, an error naming the path as given (the
        // link) and the system's reason, and an untouched target.
        const FileSizeLimit limit(100);
        r = RunVrkctl({"set", "-q", link, "CHA.gain=-6"});
    }
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, "MusicFile Write Error\nCannot write " + link + ": File too large\n");
    EXPECT_EQ(FileContents(file), before);
}

TEST(ScriptedRoundTrip, ShowHandedBackToSetChangesNothing)
{
    QTemporaryDir dir;
    // The fixed seed makes the six random documents the same on every run.
    std::mt19937 random(20261213);
    for (int k = 0; k < 6; ++k) {
        // Cases 2 and 5 use the .dia24 form, and the others use .dia48.
        const std::string extension = k % 3 == 2 ? ".dia24" : ".dia48";
        const std::string file = dir.filePath("random" + QString::number(k)).toStdString();
        // The second file gets different random values, so when its show matches it is because set
        // copied every value.
        const std::string other = file + "-other" + extension;
        for (const std::string& path : {file + extension, other}) {
            CTarnQZLinkDoc doc;
            Randomise(doc.Data(), random);
            ASSERT_EQ(doc.SaveParameterFile(path), CTarnQZLinkDoc::FileStatus::ok);
        }
        const VrkctlResult shown = RunVrkctl({"show", file + extension});
        ASSERT_EQ(shown.status, 0) << shown.err;
        std::vector<std::string> args = {"set", file + extension};
        std::istringstream lines(shown.out);
        for (std::string line; std::getline(lines, line);)
            args.push_back(line);

        const std::string before = FileContents(file + extension);
        const VrkctlResult set = RunVrkctl(args);
        ASSERT_EQ(set.status, 0) << k << ": " << set.err.substr(0, 400);
        // The count excludes "set" and the path, so it equals the number of shown lines handed
        // back.
        EXPECT_EQ(set.out, "set " + std::to_string(args.size() - 2) + " value(s) in " + file +
                               extension + ": nothing changed\n");
        EXPECT_EQ(FileContents(file + extension), before) << k;
        EXPECT_EQ(RunVrkctl({"show", file + extension}).out, shown.out) << k;

        // The same pairs go to the other file, with only the path swapped.
        args[1] = other;
        const VrkctlResult copied = RunVrkctl(args);
        ASSERT_EQ(copied.status, 0) << k << ": " << copied.err.substr(0, 400);
        EXPECT_EQ(RunVrkctl({"show", other}).out, shown.out) << k;
    }
}

TEST_F(ScriptedFile, DiffListsTheDifferingNames)
{
    const std::string other = Path("other.dia48");
    ASSERT_EQ(RunVrkctl({"show", file}).status, 0);
    std::filesystem::copy_file(file, other);
    EXPECT_EQ(RunVrkctl({"diff", file, other}).status, 0);
    ASSERT_EQ(RunVrkctl({"set", other, "CH2.gain=-3", "CHA.eq2.freq=250"}).status, 0);
    const VrkctlResult r = RunVrkctl({"diff", file, other});
    EXPECT_EQ(r.status, 1);
    // Although set was given CH2 first, diff lists CHA.eq2.freq first, in show's order. Status 1
    // means the files differ, and a missing file gives 2.
    EXPECT_EQ(r.out, "CHA.eq2.freq: " + Shown(RunVrkctl({"show", file}).out, "CHA.eq2.freq") +
                         " -> 250\nCH2.gain: 0.0 -> -3.0\n");
    EXPECT_EQ(RunVrkctl({"diff", file, Path("missing.dia48")}).status, 2);
}

TEST_F(ScriptedFile, AFilterListGoesIntoAChannelAndComesBackTheSame)
{
    const std::string list = Path("room.txt");
    // As the output checked here shows, the list's second filter asks for 20 dB, which is taken as
    // 15, and its seventh filter is dropped because only six bands exist.
    PutFile(list, kSevenFilterList);
    const VrkctlResult set = RunVrkctl({"set", file, "--rew", list, "--channel", "CH2"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.err.find("Filter 2: gain 20.0 dB is out of range; taken as 15.0 dB"),
              std::string::npos)
        << set.err;
    EXPECT_NE(set.err.find("Filter 7: more than six filters; not taken"), std::string::npos)
        << set.err;
    EXPECT_EQ(set.out, "took 6 filter(s) into CH2 in " + file + "\n");
    const std::string shown = RunVrkctl({"show", file}).out;
    EXPECT_EQ(Shown(shown, "CH2.eq2.gain"), "15.0");
    EXPECT_EQ(Shown(shown, "CH2.eq3.type"), "Lo_Shf");
    EXPECT_EQ(Shown(shown, "CH2.eq4.slope"), "6");
    EXPECT_EQ(Shown(shown, "CH2.eq6.freq"), "2000");
    // CH1 keeps the default 1000 Hz, which shows the list reached only the named channel.
    EXPECT_EQ(Shown(shown, "CH1.eq1.freq"), "1000") << "another channel";

    // Written out, taken into a second file's CHA: the same steps, named the same.
    const VrkctlResult exported = RunVrkctl({"show", file, "--format", "rew", "--channel", "2"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.out.find("Filter 2: ON PK Fc 120 Hz Gain 15.0 dB Q "), std::string::npos)
        << exported.out;
    const std::string other = Path("other.dia48");
    std::filesystem::copy_file(file, other);
    PutFile(list, exported.out);
    const VrkctlResult again = RunVrkctl({"set", other, "--rew", list, "--channel", "cha"});
    ASSERT_EQ(again.status, 0) << again.err;
    // The exported list holds six in-range filters, so taking it back prints no warning.
    EXPECT_EQ(again.err, "");
    const std::string copied = RunVrkctl({"show", other}).out;
    for (const char* field : {"type", "freq", "bw", "gain", "slope", "bypass"})
        for (int n = 1; n <= 6; ++n) {
            const std::string suffix = ".eq" + std::to_string(n) + "." + field;
            EXPECT_EQ(Shown(copied, "CHA" + suffix), Shown(shown, "CH2" + suffix)) << suffix;
        }
}

TEST_F(ScriptedFile, AFilterListNeedsAChannelOfTheModelAndAReadableFile)
{
    const std::string before = FileContents(file);
    const std::string list = Path("room.txt");
    PutFile(list, kSevenFilterList);
    struct Case
    {
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {{"set", file, "--rew", list}, 2},
        {{"set", file, "--rew", list, "--channel", "CH9"}, 2},
        {{"set", file, "--model", "2400", "--rew", list, "--channel", "CHC"}, 2},
        {{"set", file, "--rew", Path("missing.txt"), "--channel", "CH1"}, 3},
        {{"set", file, "--rew", file, "--channel", "CH1"}, 3}, // no filter in it
        {{"show", file, "--format", "rew"}, 2},
        {{"show", file, "--rew", list, "--channel", "CH1"}, 2},
    };
    for (const Case& c : cases) {
        const VrkctlResult r = RunVrkctl(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.back() << ": " << r.err;
        EXPECT_EQ(FileContents(file), before);
    }
}

class ScriptedOnSim : public ::testing::Test
{
protected:
    // The simulator is started in the constructor, and its failure is recorded without stopping
    // the fixture.
    ScriptedOnSim() : sim(0, 1) { EXPECT_TRUE(sim.Start()); }
    CSimProcessor sim;
    QTemporaryDir dir;
};

TEST_F(ScriptedOnSim, SetOnThePortIsVerifiedAndShowsBack)
{
    const VrkctlResult set =
        RunVrkctl({"set", "--port", sim.SlavePath(), "--model", "2400", "CH2.gain=-6",
                   "CHA.eq3.freq=315", "CH1.hp.family=ButtWorth", "CH3.mute=yes"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("the processor holds them all"), std::string::npos);
    const VrkctlResult show = RunVrkctl({"show", "--port", sim.SlavePath(), "--model", "2400"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(Shown(show.out, "CH2.gain"), "-6.0");
    EXPECT_EQ(Shown(show.out, "CHA.eq3.freq"), "315");
    EXPECT_EQ(Shown(show.out, "CH1.hp.family"), "ButtWorth");
    EXPECT_EQ(Shown(show.out, "CH3.mute"), "yes");

    // CH2.gain=99 is out of range, so the whole call is refused and CH2.gain=1 is not sent either.
    // The processor keeps -6.0.
    const VrkctlResult refused = RunVrkctl(
        {"set", "--port", sim.SlavePath(), "--model", "2400", "CH2.gain=1", "CH2.gain=99"});
    EXPECT_EQ(refused.status, 2);
    const VrkctlResult after = RunVrkctl({"show", "--port", sim.SlavePath(), "--model", "2400"});
    EXPECT_EQ(Shown(after.out, "CH2.gain"), "-6.0");
}

TEST_F(ScriptedOnSim, AFilterListReachesTheProcessor)
{
    const std::string list = dir.filePath("room.txt").toStdString();
    PutFile(list, kSevenFilterList);
    const VrkctlResult set = RunVrkctl(
        {"set", "--port", sim.SlavePath(), "--model", "2400", "--rew", list, "--channel", "CH3"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_NE(set.out.find("the processor holds them all"), std::string::npos) << set.out;
    // CH3 is output index 2. Its band indices 0, 1, 3 and 5 are the list's filters 1, 2, 4 and 6.
    const PackedOutChannel held = sim.Program(0).m_outputs[2];
    EXPECT_EQ(held.m_bands[0].m_nFreq, 50);
    EXPECT_EQ(held.m_bands[1].m_nGain, 450);
    EXPECT_EQ(held.m_bands[3].m_nType, 2);
    EXPECT_EQ(held.m_bands[5].m_nFreq, 2000);
}

// A filter list that switches off a band the processor held at -19.6 dB: the processor holds
// the band flat, as it keeps every switched-off band, and the verified edit says it holds all.
TEST_F(ScriptedOnSim, AFilterListSwitchingABandOffVerifies)
{
    const char* lists[] = {
        // the channel's bands as an export writes them, band 3 switched off
        "Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 2.000\n"
        "Filter 2: ON PK Fc 200 Hz Gain -3.0 dB Q 2.000\n"
        "Filter 3: OFF PK Fc 1000 Hz Gain -19.6 dB Q 2.000\n"
        "Filter 4: ON PK Fc 400 Hz Gain -3.0 dB Q 2.000\n",
        // two filters: the bands past them are switched off
        "Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 2.000\n"
        "Filter 2: ON PK Fc 200 Hz Gain -3.0 dB Q 2.000\n",
    };
    const std::string list = dir.filePath("room.txt").toStdString();
    for (const char* text : lists) {
        PackedProgram state = sim.Program(0);
        // Before each list, band 3 of CH1 is set playing at -19.6 dB, so a processor that kept the
        // old gain for a switched-off band would fail the check at the end of the loop.
        state.m_outputs[0].m_bands[2].m_nGain = 104; // -19.6 dB, playing
        sim.SetProgram(0, state);
        PutFile(list, text);
        const VrkctlResult set = RunVrkctl({"set", "--port", sim.SlavePath(), "--model", "2400",
                                            "--rew", list, "--channel", "CH1"});
        EXPECT_EQ(set.status, 0) << text << set.out << set.err;
        // If no " -> " line is printed, the read-back found nothing that differs from what was
        // sent.
        EXPECT_EQ(set.out.find(" -> "), std::string::npos) << set.out;
        EXPECT_NE(set.out.find("the processor holds them all"), std::string::npos) << set.out;
        // Whether a list marks band 3 OFF or leaves it out, the processor ends with it at 300, the
        // flat step.
        EXPECT_EQ(sim.Program(0).m_outputs[0].m_bands[2].m_nGain, 300) << text;
        EXPECT_EQ(sim.Program(0).m_outputs[0].m_bands[1].m_nFreq, 200) << text;
    }
}

// Switched-off sections reach the processor as it knows them (a flat crossover section at its
// end frequency, a flat band at 0 dB), and a verified put expects exactly that back.
TEST_F(ScriptedOnSim, SwitchedOffSectionsArriveFlatAndVerify)
{
    const std::string file = dir.filePath("flat.dia24").toStdString();
    ASSERT_EQ(CTarnQZLinkDoc().SaveParameterFile(file), CTarnQZLinkDoc::FileStatus::ok);
    const VrkctlResult set =
        RunVrkctl({"set", file, "CH1.hp.freq=80", "CH1.hp.bypass=yes", "CH1.lp.freq=8000",
                   "CH1.lp.bypass=yes", "CH2.eq1.gain=6", "CH2.eq1.bypass=yes"});
    ASSERT_EQ(set.status, 0) << set.err;
    const VrkctlResult put =
        RunVrkctl({"put", "--port", sim.SlavePath(), "--model", "2400", "--verify", file});
    EXPECT_EQ(put.status, 0) << put.out << put.err;
    const PackedProgram held = sim.Program(0);
    // Switched off, the high-pass arrives at 20 Hz and the low-pass at 20000 Hz, not at the 80 and
    // 8000 Hz in the file, yet show still reports both as bypassed.
    EXPECT_EQ(held.m_outputs[0].m_nHighPassFreq, 20);
    EXPECT_EQ(held.m_outputs[0].m_nLowPassFreq, 20000);
    EXPECT_EQ(held.m_outputs[1].m_bands[0].m_nGain, 300);
    const VrkctlResult show = RunVrkctl({"show", "--port", sim.SlavePath(), "--model", "2400"});
    EXPECT_EQ(Shown(show.out, "CH1.hp.bypass"), "yes");
    EXPECT_EQ(Shown(show.out, "CH1.lp.bypass"), "yes");
}

// A processor that acknowledges a channel write and loses it: set --port and the verified put
// and store read the program back and name what it does not hold; without the fault all agree.
TEST(ScriptedVerify, ALostWriteIsReportedAndACleanWritePasses)
{
    QTemporaryDir dir;
    const std::string file = dir.filePath("venue.dia24").toStdString();
    ASSERT_EQ(CTarnQZLinkDoc().SaveParameterFile(file), CTarnQZLinkDoc::FileStatus::ok);
    ASSERT_EQ(RunVrkctl({"set", file, "CH1.gain=-6"}).status, 0);
    struct Case
    {
        std::vector<std::string> args; // after --port DEV --model 2400
        // dropChannelWrite is the number of the channel write the simulator acknowledges and then
        // loses, counted from 1.
        int dropWrite;                 // 0: no fault
        int status;
        const char* line; // printed for the lost value
    };
    // set sends one channel write; put sends inputs A and B muted, then outputs 1 to 4 (the
    // third write is output 1); store sends outputs 1 to 4, then the inputs.
    const Case cases[] = {
        {{"set", "CH3.gain=-6"}, 0, 0, nullptr},
        {{"set", "CH3.gain=-6"}, 1, 1, "CH3.gain: -6.0 -> 0.0\n"},
        {{"put", "--verify", file}, 0, 0, nullptr},
        {{"put", "--verify", file}, 3, 1, "CH1.gain: -6.0 -> 0.0\n"},
        {{"store", "--verify", "5", "Hall"}, 0, 0, nullptr},
        {{"store", "--verify", "5", "Hall"}, 2, 1, "CH2.gain: -3.0 -> 0.0\n"},
    };
    for (const Case& c : cases) {
        const std::string what = c.args[0] + " drop-write=" + std::to_string(c.dropWrite);
        auto sim = std::make_unique<CSimProcessor>(0, 1);
        ASSERT_TRUE(sim->Start());
        // The working state a store copies: output 2 at -3 dB.
        PackedProgram state = sim->Program(0);
        // Output 2 is set to 370, the -3 dB the case comment gives, so a store that loses it shows
        // CH2.gain going from -3.0 to 0.0.
        state.m_outputs[1].m_nGain = 370;
        sim->SetProgram(0, state);
        SimFaults faults;
        faults.dropChannelWrite = c.dropWrite;
        sim->SetFaults(faults);
        std::vector<std::string> args = {c.args[0], "--port", sim->SlavePath(), "--model", "2400"};
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        const VrkctlResult r = RunVrkctl(args);
        EXPECT_EQ(r.status, c.status) << what << ": " << r.err;
        // Exactly one write is lost when a fault is set, and none otherwise.
        EXPECT_EQ(sim->DroppedCount(), c.dropWrite ? 1 : 0) << what;
        if (!c.line) {
            EXPECT_EQ(r.out.find(" -> "), std::string::npos) << what << ": " << r.out;
            continue;
        }
        EXPECT_NE(r.out.find(c.line), std::string::npos) << what << ": " << r.out;
        // Only the lost channel differs.
        const std::string channel = std::string(c.line).substr(0, 4);
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);)
            EXPECT_EQ(line.rfind(channel, 0), 0u) << what << ": " << line;
        EXPECT_NE(r.err.find("does not hold"), std::string::npos) << what << ": " << r.err;
    }
}

} // namespace

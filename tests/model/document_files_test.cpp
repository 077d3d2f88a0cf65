/*
 * Exercises CTarnQZLinkDoc's three file kinds: parameter files holding the working set, bank files
 * holding the program bank, and text files written as a length byte followed by characters. Each
 * test runs in a fresh temporary directory. StoredSet and StoredBank serialize the document into a
 * CArchive, so file bytes can be compared with what the document would write. The rules checked
 * are round trips that restore every stored field, a byte layout fixed down to the offset, and
 * failed loads or saves that return a status and leave the document, the bank and any old file
 * unchanged.
 */
#include "model/Archive.h"
#include "model/DataDefine.h"
#include "model/TarnQZLinkDoc.h"
#include "support/FileFaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Status = CTarnQZLinkDoc::FileStatus;

// Gives each test its own temporary directory, removed with everything in it once the test ends.
class DocumentFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vrk-doc-XXXXXX").string();
        // mkdtemp replaces the trailing X's in the buffer itself, so pattern holds the real path
        // only once this call succeeds.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }

    static std::vector<uint8_t> Bytes(const std::string& path)
    {
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(ReadWholeFile(path, bytes));
        return bytes;
    }
    static void Write(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(WriteWholeFile(path, bytes));
    }
    // The bytes the working set would be saved as, used as a fingerprint: equal fingerprints
    // before and after a refused load show that nothing stored has changed.
    static std::vector<uint8_t> StoredSet(CTarnQZLinkDoc& doc)
    {
        CArchive ar;
        EXPECT_TRUE(doc.Serialize(ar));
        return ar.Bytes();
    }
    static std::vector<uint8_t> StoredBank(CTarnQZLinkDoc& doc)
    {
        CArchive ar;
        EXPECT_TRUE(doc.SerializeBank(ar));
        return ar.Bytes();
    }

    // A working set and a bank that differ from the defaults everywhere a file reaches.
    static void Fill(CTarnQZLinkDoc& doc)
    {
        CAudio_Data& data = doc.Data();
        data.SetName("Hall");
        data.Input(0).SetName("Lead");
        data.Input(1).SetGain(455);
        data.Input(2).SetEchoValue(31);
        data.Input(3).Band(4).SetGainStep(420);
        data.Input(3).Band(4).SetFreq(6300);
        data.Output(0).SetSources(3);
        data.Output(3).SetDelay(900);
        data.Output(5).HighPass().SetFreq(120);
        data.Output(5).HighPass().SetFamily(CFilter::linkwitzRiley);
        data.Output(7).SetLimThreshold(333);
        // Program p gets values offset by p in input p % 4, band p % 6 and output p % 8. Programs
        // therefore differ from each other, and a record read into the wrong slot shows up.
        for (int p = 0; p < CTarnQZLinkDoc::kBankSize; ++p) {
            PackedProgram& program = doc.ProgramBank()[p].m_program;
            program.m_strName = "Prog" + std::to_string(p + 1);
            program.m_inputs[p % 4].m_nGain = static_cast<int16_t>(100 + p);
            program.m_inputs[p % 4].m_bands[p % 6].m_nFreq = static_cast<int16_t>(200 + p);
            program.m_outputs[p % 8].m_nGain = static_cast<int16_t>(500 - p);
            program.m_outputs[p % 8].m_nLowPassFreq = static_cast<int16_t>(8000 + p);
            program.m_outputs[p % 8].m_nLimThreshold = static_cast<int16_t>(p);
            program.m_outputs[p % 8].m_strName = "Out" + std::to_string(p);
        }
    }

    fs::path m_dir;
};

TEST_F(DocumentFiles, ParameterFileSizeAndProgramName)
{
    CTarnQZLinkDoc doc;
    ASSERT_EQ(doc.SaveParameterFile(Path("a.dia24"), "Hall1"), Status::ok);
    EXPECT_EQ(fs::file_size(Path("a.dia24")), 4185u + 5u + 12u);
    EXPECT_EQ(doc.Data().Name(), "NewProgram"); // the working set keeps its own name

    CTarnQZLinkDoc other;
    ASSERT_EQ(other.LoadParameterFile(Path("a.dia24")), Status::ok);
    EXPECT_EQ(other.Data().Name(), "Hall1");
}

TEST_F(DocumentFiles, ParameterFileRoundTripRestoresEveryChannel)
{
    CTarnQZLinkDoc doc;
    Fill(doc);
    ASSERT_EQ(doc.SaveParameterFile(Path("set.dia48")), Status::ok);
    const auto bytes = Bytes(Path("set.dia48"));
    // The saved file must hold exactly the bytes Serialize writes, nothing more.
    EXPECT_EQ(bytes, StoredSet(doc));

    CTarnQZLinkDoc loaded;
    // The LED mode is set first to show that a load keeps fields outside the file. The section's
    // address is taken to show that a load writes into the existing objects instead of replacing
    // them.
    loaded.Data().SetLedMode(1);
    const CFilter* highPass = &loaded.Data().Output(5).HighPass();
    ASSERT_EQ(loaded.LoadParameterFile(Path("set.dia48")), Status::ok);
    EXPECT_EQ(&loaded.Data().Output(5).HighPass(), highPass); // editors may hold a section
    EXPECT_EQ(loaded.Data().Input(0).Name(), "Lead");
    EXPECT_EQ(loaded.Data().Input(2).EchoValue(), 31);
    EXPECT_EQ(loaded.Data().Output(5).HighPass().Family(), CFilter::linkwitzRiley);
    // The loaded section's response must equal the source's, so what a section computes follows
    // the values it was loaded with.
    EXPECT_EQ(loaded.Data().Output(5).HighPass().ResponseDb(),
              doc.Data().Output(5).HighPass().ResponseDb());
    EXPECT_EQ(loaded.Data().Output(7).LimThreshold(), 333);
    EXPECT_EQ(loaded.Data().LedMode(), 1); // not part of the file
    EXPECT_EQ(StoredSet(loaded), bytes);
}

TEST_F(DocumentFiles, BankFileLayout)
{
    CTarnQZLinkDoc doc;
    ASSERT_EQ(doc.SaveBankFile(Path("empty.dat48")), Status::ok);
    const auto bytes = Bytes(Path("empty.dat48"));
    // With empty names a record takes 1 + 4 × 57 + 8 × 71 = 797 bytes, and 23910 bytes is 30 such
    // records. That is why record 1's name length sits at byte 797 and the low byte of its first
    // gain, 0x2C of 300, at byte 798.
    ASSERT_EQ(bytes.size(), 23910u);
    // Record 0: empty name, then input 0's first band: gain 300, 1000 Hz, step 0, slope, type.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9),
              (std::vector<uint8_t>{0, 0x2C, 0x01, 0xE8, 0x03, 0, 0, 0, 0}));
    // Output 0 after its bands: on, polarity, delay, gain twice, sources, reserved, high-pass
    // 20 Hz family 2 slope 0, low-pass 20000 Hz family 2 slope 0, threshold 80, attack,
    // release, empty name; then record 1 begins.
    const size_t output0 = 1 + 4 * 57 + 48;
    // Two-byte values are stored low byte first, as the 0x2C 0x01 of gain 300 in record 0 shows.
    const std::vector<uint8_t> fields = {1, 1, 0,    0,    0x90, 0x01, 0x90, 0x01, 1, 0, 0x14, 0,
                                         2, 0, 0x20, 0x4E, 2,    0,    0x50, 0,    0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + output0, bytes.begin() + output0 + 23), fields);
    EXPECT_EQ(bytes[797], 0);
    EXPECT_EQ(bytes[798], 0x2C);
}

TEST_F(DocumentFiles, BankRoundTripAndTheSecondGainCopyWins)
{
    CTarnQZLinkDoc doc;
    Fill(doc);
    doc.ProgramBank()[0].m_program.m_outputs[0].m_reserved = {1, 2, 3, 4}; // never stored
    doc.ProgramBank()[0].m_nSpare = 9;                                     // never stored
    ASSERT_EQ(doc.SaveBankFile(Path("bank.dat24")), Status::ok);
    EXPECT_EQ(doc.Scratch(), doc.ProgramBank()[29]);

    CTarnQZLinkDoc loaded;
    ASSERT_EQ(loaded.LoadBankFile(Path("bank.dat24")), Status::ok);
    // Only fields a bank file carries survive, so the expectation clears the reserved bytes and
    // spare value set above.
    auto expected = doc.ProgramBank();
    expected[0].m_program.m_outputs[0].m_reserved = {};
    expected[0].m_nSpare = 0;
    EXPECT_EQ(loaded.ProgramBank(), expected);
    // Fill gave program 7's output 7 a gain of 500 − 7.
    EXPECT_EQ(loaded.ProgramBank()[7].m_program.m_outputs[7].m_nGain, 493);

    auto bytes = Bytes(Path("bank.dat24"));
    const size_t firstGain = 1 + 5 + 4 * 57 + 48 + 4; // record 0 is named "Prog1"
    // The output gain is stored twice in a row. Only the first copy is rewritten to 0x0011, yet
    // the load yields 500, the value Fill gave program 0, so the second copy is the one read back.
    ASSERT_EQ(bytes[firstGain], bytes[firstGain + 2]);
    bytes[firstGain] = 0x11;
    bytes[firstGain + 1] = 0x00;
    Write(Path("patched.dat24"), bytes);
    ASSERT_EQ(loaded.LoadBankFile(Path("patched.dat24")), Status::ok);
    EXPECT_EQ(loaded.ProgramBank()[0].m_program.m_outputs[0].m_nGain, 500);
}

TEST_F(DocumentFiles, DamagedParameterFilesLeaveTheDocumentAsItWas)
{
    CTarnQZLinkDoc source;
    Fill(source);
    ASSERT_EQ(source.SaveParameterFile(Path("good.dia48")), Status::ok);
    ASSERT_EQ(source.SaveBankFile(Path("bank.dat48")), Status::ok);
    const auto good = Bytes(Path("good.dia48"));

    auto withTail = good;
    withTail.push_back(0);
    auto hugeName = good;
    hugeName.erase(hugeName.begin(), hugeName.begin() + 5); // drop "Hall" and its prefix
    hugeName.insert(hugeName.begin(), {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F});
    auto swappedCrossover = good;
    // Output 7's high-pass record starts 2 x 44 bytes before the end: make it a band.
    swappedCrossover[good.size() - 2 * 44] = 0;

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each case is malformed in its own way: cut at several depths, one byte long, one byte extra,
    // a name length past the file's end, a bank file in place of a parameter file, or a high-pass
    // slot holding a band record. All must give badFormat.
    const Case cases[] = {
        {"empty", {}},
        {"one byte", {good.begin(), good.begin() + 1}},
        {"cut in the first input", {good.begin(), good.begin() + 40}},
        {"cut one byte short", {good.begin(), good.end() - 1}},
        {"one byte too many", withTail},
        {"name longer than the file", hugeName},
        {"a program-bank file", Bytes(Path("bank.dat48"))},
        {"no crossover at the end of an output", swappedCrossover},
    };

    CTarnQZLinkDoc doc;
    // These settings do not travel in the file. The checks after the loop show that a refused load
    // also leaves them, the change marks, the generator tone and the computed curve untouched.
    doc.Data().SetPlotRect({0, 0, 600, 300});
    doc.Data().Input(1).SetDelay(77);
    doc.Data().SetGenType(2);
    const auto before = StoredSet(doc);
    const auto curveBefore = doc.Data().Output(2).CurvePoints();
    for (const auto& c : cases) {
        Write(Path("bad.dia48"), c.bytes);
        EXPECT_EQ(doc.LoadParameterFile(Path("bad.dia48")), Status::badFormat) << c.what;
        EXPECT_EQ(StoredSet(doc), before) << c.what;
    }
    EXPECT_EQ(doc.Data().Input(1).ParamsChanged(), 1);
    EXPECT_EQ(doc.Data().GenTone(), 1);
    EXPECT_EQ(doc.Data().Output(2).CurvePoints(), curveBefore);
    EXPECT_EQ(doc.Data().PlotWidth(), 600);

    // A missing file is cannotOpen rather than badFormat, and it likewise changes nothing.
    EXPECT_EQ(doc.LoadParameterFile(Path("missing.dia48")), Status::cannotOpen);
    EXPECT_EQ(StoredSet(doc), before);
}

TEST_F(DocumentFiles, CorruptValuesInAParameterFileAreHandledSafely)
{
    // Every loaded value reaches the response math and the plot mapping at once: corrupt
    // bytes anywhere must load or be refused, never read or compute out of bounds (the
    // sanitizer build checks the computations).
    CTarnQZLinkDoc source;
    Fill(source);
    source.Data().SetPlotRect({0, 0, 600, 300});
    ASSERT_EQ(source.SaveParameterFile(Path("good.dia48")), Status::ok);
    const auto good = Bytes(Path("good.dia48"));
    // A fixed seed makes the hundred rounds repeat the same eight byte changes on every run, so a
    // failing round can be reproduced.
    std::mt19937 random(2024);
    std::uniform_int_distribution<size_t> position(0, good.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    CTarnQZLinkDoc doc;
    doc.Data().SetPlotRect({0, 0, 600, 300});
    for (int round = 0; round < 100; ++round) {
        auto bytes = good;
        for (int k = 0; k < 8; ++k)
            bytes[position(random)] = static_cast<uint8_t>(value(random));
        Write(Path("corrupt.dia48"), bytes);
        const auto before = StoredSet(doc);
        // After an accepted load the plot rectangle is set again, so the next round maps against
        // the same 600 by 300 area. A refused load must leave the stored bytes exactly as they
        // were.
        if (doc.LoadParameterFile(Path("corrupt.dia48")) == Status::ok) {
            doc.Data().SetPlotRect({0, 0, 600, 300});
        } else {
            ASSERT_EQ(StoredSet(doc), before) << round;
        }
    }
}

TEST_F(DocumentFiles, DamagedBankFilesLeaveTheBankAsItWas)
{
    CTarnQZLinkDoc source;
    Fill(source);
    ASSERT_EQ(source.SaveBankFile(Path("good.dat48")), Status::ok);
    ASSERT_EQ(source.SaveParameterFile(Path("set.dia48")), Status::ok);
    const auto good = Bytes(Path("good.dat48"));
    auto withTail = good;
    withTail.push_back(0x2C);
    // Cut to 796 bytes, the file stops inside the first named record. The other cases are a
    // missing last byte, a stray extra byte, a runaway name length and a parameter file.
    auto runaway = good;
    runaway[0] = 0xFF; // the first name claims 0x7250 bytes
    const std::vector<std::vector<uint8_t>> cases = {
        {},      {good.begin(), good.begin() + 796}, {good.begin(), good.end() - 1}, withTail,
        runaway, Bytes(Path("set.dia48")),
    };
    CTarnQZLinkDoc doc;
    doc.ProgramBank()[3].m_program.m_strName = "Mine";
    const auto before = doc.ProgramBank();
    // The scratch program is compared too, so a refused load must not leave partial data there
    // either.
    const auto scratch = doc.Scratch();
    for (size_t i = 0; i < cases.size(); ++i) {
        Write(Path("bad.dat48"), cases[i]);
        EXPECT_EQ(doc.LoadBankFile(Path("bad.dat48")), Status::badFormat) << i;
        EXPECT_EQ(doc.ProgramBank(), before) << i;
        EXPECT_EQ(doc.Scratch(), scratch) << i;
    }
}

TEST_F(DocumentFiles, PasswordTextFile)
{
    ASSERT_EQ(CTarnQZLinkDoc::SaveTextFile(Path("sn.dia"), "123456"), Status::ok);
    // A text file is one length byte followed by the characters.
    EXPECT_EQ(Bytes(Path("sn.dia")), (std::vector<uint8_t>{6, '1', '2', '3', '4', '5', '6'}));
    std::string text = "old";
    ASSERT_EQ(CTarnQZLinkDoc::LoadTextFile(Path("sn.dia"), text), Status::ok);
    EXPECT_EQ(text, "123456");

    // The length byte claims six characters, but only two follow.
    Write(Path("short.dia"), {6, '1', '2'});
    EXPECT_EQ(CTarnQZLinkDoc::LoadTextFile(Path("short.dia"), text), Status::badFormat);
    EXPECT_EQ(text, "123456");
    EXPECT_EQ(CTarnQZLinkDoc::LoadTextFile(Path("none.dia"), text), Status::cannotOpen);

    CArchive ar;
    // SerializeText writes through the archive and returns the text, here "9" stored as the bytes
    // 1 and '9'.
    EXPECT_EQ(CTarnQZLinkDoc::SerializeText(ar, "9"), "9");
    EXPECT_EQ(ar.Bytes(), (std::vector<uint8_t>{1, '9'}));
}

TEST_F(DocumentFiles, UnwritablePathsReportAWriteFailure)
{
    // A regular file where a directory is expected (root ignores permissions).
    Write(Path("plain"), {1});
    CTarnQZLinkDoc doc;
    EXPECT_EQ(doc.SaveParameterFile(Path("plain/x.dia24"), "x"), Status::cannotWrite);
    // A save that fails with a new name leaves the working set's name as it was.
    EXPECT_EQ(doc.Data().Name(), "NewProgram");
    EXPECT_EQ(doc.SaveBankFile(Path("plain/x.dat24")), Status::cannotWrite);
    EXPECT_EQ(CTarnQZLinkDoc::SaveTextFile(Path("plain/sn.dia"), "1"), Status::cannotWrite);
}

// Saving over a parameter file or a bank backup that cannot be finished leaves the old file as
// it was and says which file and why.
TEST_F(DocumentFiles, AFailedSaveLeavesTheOldFileByteForByte)
{
    struct Case
    {
        const char* name;
        bool bank;
        bool fullDisk; // otherwise a file size limit below the file's size
        const char* reason;
    };
    const Case cases[] = {
        {"set.dia48", false, false, "File too large"},
        {"bank.dat48", true, false, "File too large"},
        {"set.dia48", false, true, "No space left on device"},
        {"bank.dat48", true, true, "No space left on device"},
    };
    fs::create_directory(Path("small"));
    // A small file system mounted at "small" gives a real full disk. When Mounted() reports false,
    // the full-disk cases are skipped.
    const SmallFileSystem small(Path("small"), "256k");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.fullDisk ? " on a full disk" : " over the limit"));
        if (c.fullDisk && !small.Mounted()) continue; // the limit stands in for a full disk
        const std::string path = c.fullDisk ? Path("small/") + c.name : Path(c.name);
        CTarnQZLinkDoc doc;
        ASSERT_EQ(c.bank ? doc.SaveBankFile(path) : doc.SaveParameterFile(path), Status::ok);
        // The first save holds the default set or bank. Fill then makes the second save differ, so
        // an intact old file can be told apart from a half-written new one.
        const std::vector<uint8_t> old = Bytes(path);
        Fill(doc);
        Status status = Status::ok;
        if (c.fullDisk) {
            // Filling the small file system makes the save run out of space. The filler is removed
            // afterwards so that the next save can finish.
            small.Fill();
            status = c.bank ? doc.SaveBankFile(path) : doc.SaveParameterFile(path);
            fs::remove(Path("small/filler"));
        } else {
            // The 100 byte size limit holds only inside this block, and the resulting failure is
            // reported with the text "File too large".
            const FileSizeLimit limit(100);
            status = c.bank ? doc.SaveBankFile(path) : doc.SaveParameterFile(path);
        }
        EXPECT_EQ(status, Status::cannotWrite);
        EXPECT_EQ(doc.WriteFailure(), "Cannot write " + path + ": " + c.reason);
        // The old file must be intact byte for byte, which a save that cut the target short before
        // writing all the new bytes could not achieve.
        EXPECT_EQ(Bytes(path), old);
        // The next save that can be finished clears the failure.
        ASSERT_EQ(c.bank ? doc.SaveBankFile(path) : doc.SaveParameterFile(path), Status::ok);
        EXPECT_EQ(doc.WriteFailure(), "");
        EXPECT_EQ(Bytes(path), c.bank ? StoredBank(doc) : StoredSet(doc));
    }
}

TEST_F(DocumentFiles, ASaveThroughALinkReplacesItsTargetAndTheLinkStays)
{
    fs::create_directory(Path("shows"));
    CTarnQZLinkDoc doc;
    ASSERT_EQ(doc.SaveParameterFile(Path("shows/hall.dia48")), Status::ok);
    // The link's target is relative, so it resolves against the directory that holds the link.
    fs::create_symlink("shows/hall.dia48", Path("current.dia48"));
    Fill(doc);
    ASSERT_EQ(doc.SaveParameterFile(Path("current.dia48")), Status::ok);
    // The save must write through the link: it stays a link, and its target gets the new bytes.
    EXPECT_TRUE(fs::is_symlink(Path("current.dia48")));
    EXPECT_EQ(Bytes(Path("shows/hall.dia48")), StoredSet(doc));
}

} // namespace

namespace {

TEST_F(DocumentFiles, PathsThatAreNoFileOfThisProgramAreRefusedWithoutWaitingOrFillingMemory)
{
    fs::create_directory(Path("folder.dia48"));
    ASSERT_EQ(mkfifo(Path("pipe.dia48").c_str(), 0600), 0); // no writer: opening must not wait
    {
        // A sparse file far larger than any file of the program.
        std::FILE* big = std::fopen(Path("huge.dia48").c_str(), "wb");
        ASSERT_NE(big, nullptr);
        // off_t{4} << 30 is 4 GiB. ftruncate extends the file without writing data, so it takes
        // little disk space.
        ASSERT_EQ(ftruncate(fileno(big), off_t{4} << 30), 0);
        std::fclose(big);
    }
    // Every path must be refused: a directory, a FIFO with no writer, /dev/zero, which never ends,
    // a 4 GiB file, and one that does not exist. All three loaders must fail without waiting or
    // filling memory, and must change neither the document nor the text.
    const std::string paths[] = {Path("folder.dia48"), Path("pipe.dia48"), "/dev/zero",
                                 Path("huge.dia48"), Path("missing.dia48")};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        CTarnQZLinkDoc doc;
        const auto before = StoredSet(doc);
        EXPECT_NE(doc.LoadParameterFile(path), Status::ok);
        EXPECT_NE(doc.LoadBankFile(path), Status::ok);
        std::string text = "kept";
        EXPECT_NE(CTarnQZLinkDoc::LoadTextFile(path, text), Status::ok);
        EXPECT_EQ(text, "kept");
        EXPECT_EQ(StoredSet(doc), before);
    }
    // Writing onto a directory is a write failure, not an exception.
    CTarnQZLinkDoc doc;
    EXPECT_EQ(doc.SaveParameterFile(Path("folder.dia48")), Status::cannotWrite);
    EXPECT_EQ(doc.SaveBankFile(Path("folder.dia48")), Status::cannotWrite);
}

TEST_F(DocumentFiles, ABandValueThatIsNoNumberIsNotOfThisFormat)
{
    CTarnQZLinkDoc source;
    ASSERT_EQ(source.SaveParameterFile(Path("good.dia48")), Status::ok);
    const auto good = Bytes(Path("good.dia48"));
    // Find the first band's gain (0.0 dB, eight zero bytes after the type, frequency and sent
    // frequency) by writing a marked gain and looking for it.
    CTarnQZLinkDoc marked;
    // Gain step 425 is (425 − 300) / 10 = 12.5 dB. The file stores the band gain as an 8-byte
    // double with the same bytes memcpy gives here, so searching for them finds the field.
    marked.Data().Input(0).Band(0).SetGainStep(425); // +12.5 dB
    ASSERT_EQ(marked.SaveParameterFile(Path("marked.dia48")), Status::ok);
    const auto withMark = Bytes(Path("marked.dia48"));
    double mark = 12.5;
    uint8_t pattern[8];
    std::memcpy(pattern, &mark, 8);
    const auto at = std::search(withMark.begin(), withMark.end(), pattern, pattern + 8);
    ASSERT_NE(at, withMark.end());
    const size_t offset = static_cast<size_t>(at - withMark.begin());
    // NaN and both infinities written over that gain must make the file badFormat rather than
    // load.
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        auto bytes = withMark;
        std::memcpy(bytes.data() + offset, &bad, 8);
        Write(Path("bad.dia48"), bytes);
        CTarnQZLinkDoc doc;
        EXPECT_EQ(doc.LoadParameterFile(Path("bad.dia48")), Status::badFormat) << bad;
    }
    EXPECT_FALSE(good.empty());
}

TEST(BandSteps, EveryGainAndBandwidthBecomesAStepWithinItsRange)
{
    // GainCodeOf must map every double, NaN and infinities included, into 0..kEqGainStepMax; -30
    // and 15 dB are the ends of the EQ gain scale.
    for (double gain : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300, -30.0, 15.0}) {
        const int step = CFilter::GainCodeOf(gain);
        EXPECT_GE(step, 0) << gain;
        EXPECT_LE(step, kEqGainStepMax) << gain;
    }
    for (double bandwidth : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300}) {
        const int step = CFilter::BandwidthCodeOf(bandwidth);
        EXPECT_GE(step, 0) << bandwidth;
        EXPECT_LE(step, kBandwidthStepMax) << bandwidth;
    }
    EXPECT_EQ(CFilter::GainCodeOf(12.5), 425);
    // 0.06 octaves is one 0.01 step above the 0.05 of step 0.
    EXPECT_EQ(CFilter::BandwidthCodeOf(0.06), 1);
}

} // namespace

/*
 * Tests the crash-recovery journal in three layers. EncodeJournal and DecodeJournal turn a
 * PanelJournal into a bounded, checksummed byte file and back, and the decoder names each way a
 * file can be damaged. CRecoveryStore claims a per-run lock in a recovery folder under a directory
 * and hands out journal paths. It also lists the journals of runs that ended without closing, in
 * order, and discards them. CJournalWriter queues writes and removals, and Flush is called before
 * the disk is checked. Each folder test runs in its own temporary directory.
 */
#include "model/Archive.h"
#include "model/RecoveryJournal.h"
#include "model/RecoveryStore.h"
#include "support/TraceCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The sample fills one compare slot and the parameters and leaves the other slots empty, so a
// round trip must keep both full and empty blobs.
PanelJournal SampleJournal()
{
    PanelJournal journal;
    journal.model = 3;
    journal.deviceId = 250;
    journal.name = "Club \xC3\x9C"; // UTF-8 as the title shows it
    journal.compareSlots[0] = std::vector<uint8_t>(900, 0xA5);
    // i × 7 is truncated to a byte, so the 4202 parameter bytes wrap and vary.
    for (int i = 0; i < 4202; ++i)
        journal.parameters.push_back(static_cast<uint8_t>(i * 7));
    return journal;
}

// Writes a 32-bit value little-endian, low byte first: 100 becomes 100, 0, 0, 0.
void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(RecoveryJournal, RoundTripKeepsEveryFieldInABoundedFile)
{
    const PanelJournal journal = SampleJournal();
    const std::vector<uint8_t> bytes = EncodeJournal(journal);
    // The fixed header and the checksum around the name and blobs, nothing more.
    EXPECT_EQ(bytes.size(), 15 + journal.name.size() + 3 * 4 + 900 + 4202 + 4);
    PanelJournal back;
    ASSERT_EQ(DecodeJournal(bytes, back), JournalStatus::ok);
    EXPECT_EQ(back, journal);
    EXPECT_TRUE(back.compareSlots[1].empty());

    // Beyond the limits nothing is encoded rather than a journal that grows without bound.
    PanelJournal huge = journal;
    // One byte over kJournalMaxBlob in a single blob makes the encoder return no bytes at all.
    huge.parameters.resize(kJournalMaxBlob + 1);
    EXPECT_TRUE(EncodeJournal(huge).empty());
}

TEST(RecoveryJournal, ADamagedJournalIsRefusedAndSaysHow)
{
    const std::vector<uint8_t> good = EncodeJournal(SampleJournal());
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        JournalStatus status;
    };
    // A file cut short anywhere reports tooShort, even just before the checksum. A file with an
    // extra byte reports badSize, so the stored length must match exactly.
    std::vector<Case> cases = {
        {"empty", {}, JournalStatus::tooShort},
        {"a stub", {'V', 'R'}, JournalStatus::tooShort},
        {"another file", std::vector<uint8_t>(good.size(), 'x'), JournalStatus::badMagic},
        {"cut after the header", {good.begin(), good.begin() + 40}, JournalStatus::tooShort},
        {"cut before the checksum", {good.begin(), good.end() - 1}, JournalStatus::tooShort},
    };
    auto altered = [&](const char* what, JournalStatus status, auto change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        cases.push_back({what, bytes, status});
    };
    // Byte 4 holds the version and bytes 6 to 9 a length, as the offsets here show. Byte 10 is
    // covered by the checksum, so the checksum is checked before any field value.
    altered("a later version", JournalStatus::badVersion, [](auto& b) { b[4] = 2; });
    altered("a byte appended", JournalStatus::badSize, [](auto& b) { b.push_back(0); });
    altered("length too small", JournalStatus::badSize, [](auto& b) { PutU32(b, 6, 100); });
    altered("a flipped bit", JournalStatus::badChecksum, [](auto& b) { b[2000] ^= 0x10; });
    altered("a flipped model", JournalStatus::badChecksum, [](auto& b) { b[10] = 1; });
    // Values out of range behind a checksum that holds.
    PanelJournal odd = SampleJournal();
    odd.model = 7;
    // Encoding does not check fields; only decoding refuses model 7 or device 251, once the
    // checksum holds.
    cases.push_back({"model 7", EncodeJournal(odd), JournalStatus::badField});
    odd = SampleJournal();
    odd.deviceId = 251;
    cases.push_back({"device 251", EncodeJournal(odd), JournalStatus::badField});

    for (const Case& c : cases) {
        PanelJournal read = SampleJournal();
        read.name = "untouched";
        EXPECT_EQ(DecodeJournal(c.bytes, read), c.status) << c.what;
        // A refused journal must leave the output untouched, so a caller never sees half a decode.
        EXPECT_EQ(read.name, "untouched") << c.what;
        EXPECT_STRNE(DescribeJournalStatus(c.status), "") << c.what;
    }
    // Cut anywhere, a journal is never taken (and never read past its end).
    for (size_t size = 0; size < good.size(); ++size) {
        PanelJournal read;
        // Sizes from zero up to one short of the whole file must never decode as ok.
        EXPECT_NE(DecodeJournal({good.begin(), good.begin() + long(size)}, read), JournalStatus::ok)
            << size;
    }
}

class RecoveryFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the XXXXXX in place and creates the directory, so each test gets a
        // fresh one that TearDown deletes.
        std::string pattern = (fs::temp_directory_path() / "vrk-recovery-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path Folder() const { return m_dir / CRecoveryStore::kFolderName; }

    // A journal left by a run that ended without closing (it holds no lock).
    void Leave(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        fs::create_directories(Folder());
        std::ofstream(Folder() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        if (fs::exists(Folder()))
            for (const auto& entry : fs::directory_iterator(Folder()))
                names.push_back(entry.path().filename().string());
        // Directory order is unspecified, and sorting makes comparisons stable.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

TEST_F(RecoveryFolder, ARunningProgramsJournalsAreNotLeftovers)
{
    auto running = std::make_unique<CRecoveryStore>(m_dir.string());
    ASSERT_TRUE(running->Claim());
    const std::string first = running->NewJournalPath();
    const std::string second = running->NewJournalPath();
    EXPECT_NE(first, second);
    running->Writer().Write(first, EncodeJournal(SampleJournal()));
    running->Writer().Write(second, EncodeJournal(SampleJournal()));
    // Flush comes before the existence check, since written bytes are only checked on disk after
    // it.
    running->Writer().Flush();
    EXPECT_TRUE(fs::exists(first));

    // A second program in the same directory sees them as alive.
    CRecoveryStore other(m_dir.string());
    ASSERT_TRUE(other.Claim());
    // The other store's Claim must not count these journals as leftovers while the first run holds
    // its lock.
    EXPECT_TRUE(other.Leftovers().empty());

    // A clean end: the panels' removals, then the run's lock goes; the folder stays for the
    // other program.
    running->Writer().Remove(first);
    running->Writer().Remove(second);
    // Destroying the store without an explicit Flush must still carry out the queued removals and
    // drop its lock. Only the other store's lock file may remain.
    running.reset();
    EXPECT_EQ(Names().size(), 1u); // the other's lock file
}

TEST_F(RecoveryFolder, LeftoversComeInOrderWithTheirStatusAndAreDiscardedWhole)
{
    PanelJournal a = SampleJournal();
    a.name = "first";
    PanelJournal b = SampleJournal();
    b.name = "second";
    std::vector<uint8_t> damaged = EncodeJournal(b);
    damaged.resize(damaged.size() / 2);
    // Run "9.1.1" crashed with three panels open (its lock file still there, unlocked) while
    // writing a journal; number 10 sorts after 2.
    Leave("9.1.1.lock", {});
    Leave("9.1.1-10.journal", EncodeJournal(b));
    Leave("9.1.1-2.journal", EncodeJournal(a));
    Leave("9.1.1-3.journal", damaged);
    Leave("9.1.1-2.journal.tmp", {1, 2, 3});

    // A run killed before it journalled anything left its lock file alone.
    Leave("8.1.1.lock", {});

    CRecoveryStore store(m_dir.string());
    ASSERT_TRUE(store.Claim());
    // Claim deletes a dead run's lock that has no journals, and keeps one that still has journals
    // to recover.
    EXPECT_FALSE(fs::exists(Folder() / "8.1.1.lock"));
    EXPECT_TRUE(fs::exists(Folder() / "9.1.1.lock"));
    // The .tmp file is not a leftover. Journals come in numeric order (2, 3, 10), and the damaged
    // one is listed with its status rather than skipped.
    const auto leftovers = store.Leftovers();
    ASSERT_EQ(leftovers.size(), 3u);
    EXPECT_EQ(leftovers[0].status, JournalStatus::ok);
    EXPECT_EQ(leftovers[0].journal.name, "first");
    EXPECT_EQ(leftovers[1].status, JournalStatus::tooShort);
    EXPECT_EQ(leftovers[2].status, JournalStatus::ok);
    EXPECT_EQ(leftovers[2].journal, b);

    // Discarding removes the journals, the .tmp file and the dead run's lock together, and leaves
    // only this store's own lock.
    store.Discard(leftovers);
    const auto left = Names();
    ASSERT_EQ(left.size(), 1u) << left.back();
    EXPECT_TRUE(left[0].ends_with(".lock") && !left[0].starts_with("9.1.1"));
}

TEST_F(RecoveryFolder, TheWriterKeepsTheLatestBytesAndRemovesAfterWriting)
{
    const std::string path = (m_dir / "panel.journal").string();
    CJournalWriter writer;
    for (uint8_t i = 1; i <= 50; ++i)
        writer.Write(path, std::vector<uint8_t>(i, i));
    // After fifty writes to one path only the last bytes, fifty 50s, are expected on disk.
    writer.Flush();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path, bytes));
    EXPECT_EQ(bytes, std::vector<uint8_t>(50, 50));

    writer.Write(path, {1, 2, 3});
    // A removal queued after a write is applied after it, so the file ends up absent.
    writer.Remove(path);
    writer.Flush();
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(RecoveryFolder, AFolderThatCannotBeMadeOrWrittenIsSaidNotFatal)
{
    // A regular file where the folder belongs.
    std::ofstream(m_dir / CRecoveryStore::kFolderName) << "x";
    CRecoveryStore store(m_dir.string());
    std::string error;
    // Claim reports the failure in its error text, naming the folder, instead of aborting.
    EXPECT_FALSE(store.Claim(&error));
    EXPECT_NE(error.find(CRecoveryStore::kFolderName), std::string::npos) << error;
    // An unclaimed store hands out an empty journal path.
    EXPECT_EQ(store.NewJournalPath(), "");

    // The writer's failures are captured from the trace. The first message must name the path that
    // failed.
    TraceCapture trace;
    const std::string path = (m_dir / CRecoveryStore::kFolderName / "x.journal").string();
    CJournalWriter writer;
    writer.Write(path, {1});
    writer.Write(path + "2", {1});
    writer.Flush();
    const auto texts = trace.Texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts[0].find(path), std::string::npos) << texts[0];
}

} // namespace

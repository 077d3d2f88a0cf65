/*
 * Tests WriteFileAtomically, which replaces a file's whole content or leaves the old content in
 * place. It keeps the target's mode, writes through symbolic links to their final target, and
 * leaves no temporary file behind. A private write refuses links and makes the file readable and
 * writable by the owner only. Failures come back as a FileWriteStatus, which DescribeWriteFailure
 * turns into "Cannot write <path>: <reason>". A fixture creates a temporary directory per test,
 * and a parameterized suite injects one fault per case. Each fault must leave the old file
 * unchanged and the directory listing the same as before.
 */
#include "model/SafeFile.h"
#include "support/FileContents.h"
#include "support/FileFaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Saves a whole string with the default options.
FileWriteStatus Save(const std::string& path, const std::string& text)
{
    return WriteFileAtomically(path, text.data(), text.size());
}

mode_t ModeOf(const std::string& path)
{
    struct stat info
    {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // Masking with 07777 keeps the permission bits plus setuid, setgid and sticky, and drops the
    // file type bits.
    return info.st_mode & 07777;
}

class SafeFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "vrk-safe-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string Path(const std::string& name) const { return (m_dir / name).string(); }
    // The names in the directory: a failed or finished save leaves no temporary file behind.
    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path m_dir;
};

TEST_F(SafeFile, ReplacesTheWholeFileKeepingItsModeAndLeavesNothingElse)
{
    PutFile(Path("a.dat48"), "an older and longer content");
    ::chmod(Path("a.dat48").c_str(), 0640);
    // Replacing a longer content with a shorter one must not leave the old tail behind, and must
    // keep the mode 0640 set above.
    ASSERT_TRUE(Save(Path("a.dat48"), "new").ok);
    EXPECT_EQ(FileContents(Path("a.dat48")), "new");
    EXPECT_EQ(ModeOf(Path("a.dat48")), 0640u);
    EXPECT_EQ(Names(), std::set<std::string>{"a.dat48"});

    // A new file gets the mode of any new file under the umask.
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(Save(Path("b.dat48"), "").ok);
    ::umask(mask);
    EXPECT_EQ(ModeOf(Path("b.dat48")), 0644u);
    EXPECT_EQ(FileContents(Path("b.dat48")), "");
}

TEST_F(SafeFile, WritesThroughLinksAndTheLinksStayLinks)
{
    fs::create_directory(Path("real"));
    PutFile(Path("real/a.dat48"), "old");
    ::chmod(Path("real/a.dat48").c_str(), 0604);
    // "near" is relative and resolves inside the directory. "far" points at "near", so the write
    // passes through two links. "dangling" names a file that does not exist yet.
    fs::create_symlink("real/a.dat48", Path("near"));
    fs::create_symlink(Path("near"), Path("far")); // a link to a link
    fs::create_symlink("real/new.dat48", Path("dangling"));

    ASSERT_TRUE(Save(Path("far"), "through two links").ok);
    ASSERT_TRUE(Save(Path("dangling"), "created at the target").ok);

    EXPECT_TRUE(fs::is_symlink(Path("far")));
    EXPECT_TRUE(fs::is_symlink(Path("near")));
    EXPECT_TRUE(fs::is_symlink(Path("dangling")));
    EXPECT_EQ(FileContents(Path("real/a.dat48")), "through two links");
    EXPECT_EQ(ModeOf(Path("real/a.dat48")), 0604u);
    EXPECT_EQ(FileContents(Path("real/new.dat48")), "created at the target");
    // Only the links and the real directory remain, so no temporary file was left beside the
    // links.
    EXPECT_EQ(Names(), (std::set<std::string>{"real", "near", "far", "dangling"}));
}

TEST_F(SafeFile, APrivateFileIsNeverWrittenThroughALinkAndIsOwnerOnly)
{
    PutFile(Path("other"), "someone else's file");
    ::chmod(Path("other").c_str(), 0644);
    fs::create_symlink("other", Path("sn.dia"));
    const std::string text = "x";
    // With PrivateFileWrite a link is refused outright, even one to a file that could be written.
    const FileWriteStatus refused =
        WriteFileAtomically(Path("sn.dia"), text.data(), text.size(), PrivateFileWrite{});
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(DescribeWriteFailure(Path("sn.dia"), refused),
              "Cannot write " + Path("sn.dia") + ": Is a symbolic link");
    EXPECT_EQ(FileContents(Path("other")), "someone else's file");
    EXPECT_EQ(ModeOf(Path("other")), 0644u);
    EXPECT_TRUE(fs::is_symlink(Path("sn.dia")));

    PutFile(Path("own.dia"), "old");
    ::chmod(Path("own.dia").c_str(), 0666);
    ASSERT_TRUE(
        WriteFileAtomically(Path("own.dia"), text.data(), text.size(), PrivateFileWrite{}).ok);
    // An existing 0666 file is narrowed to 0600 by a private write.
    EXPECT_EQ(ModeOf(Path("own.dia")), 0600u);
    EXPECT_EQ(FileContents(Path("own.dia")), "x");
}

struct Fault
{
    const char* name;
    std::function<void(const std::string& dir)> prepare;
    const char* target;     // relative to the test's directory
    const char* reason;     // the failure's words
    // limitSize applies to this case's save only, not to preparing it.
    bool limitSize = false; // save under a 100-byte file size limit
};

class SafeFileFaults : public SafeFile, public ::testing::WithParamInterface<Fault>
{};

TEST_P(SafeFileFaults, LeaveTheOldFileAsItWasAndSayWhy)
{
    const Fault& fault = GetParam();
    PutFile(Path("keep.dat48"), std::string(64, 'k'));
    fault.prepare(m_dir.string());
    const std::set<std::string> before = Names();

    const std::string big(4096, 'n');
    FileWriteStatus status;
    {
        // The limit object lives only inside this block, so it is gone before the checks read the
        // files.
        std::optional<FileSizeLimit> limit;
        if (fault.limitSize) limit.emplace(100);
        status = Save(Path(fault.target), big);
    }
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(DescribeWriteFailure(Path(fault.target), status),
              "Cannot write " + Path(fault.target) + ": " + fault.reason);
    EXPECT_EQ(FileContents(Path("keep.dat48")), std::string(64, 'k'));
    // An unchanged listing shows the failed save removed any temporary file it made.
    EXPECT_EQ(Names(), before);
}

// Each case is named after its name field, so a failure names the fault.
INSTANTIATE_TEST_SUITE_P(
    Saves, SafeFileFaults,
    ::testing::Values(
        Fault{"FileSizeLimit", [](const std::string&) {}, "keep.dat48", "File too large", true},
        Fault{"FileSizeLimitThroughLink",
              [](const std::string& dir) { fs::create_symlink("keep.dat48", dir + "/link"); },
              "link", "File too large", true},
        Fault{"DirectoryInTheWay",
              [](const std::string& dir) { fs::create_directory(dir + "/dir.dat48"); }, "dir.dat48",
              "Is a directory"},
        Fault{"FifoInTheWay",
              [](const std::string& dir) { ::mkfifo((dir + "/pipe.dat48").c_str(), 0644); },
              "pipe.dat48", "Is not a regular file"},
        Fault{"FileWhereTheDirectoryShouldBe",
              [](const std::string& dir) { PutFile(dir + "/plain", "a file"); }, "plain/a.dat48",
              "Not a directory"},
        Fault{"LinkLoop",
              [](const std::string& dir) {
                  fs::create_symlink("loop2", dir + "/loop1");
                  fs::create_symlink("loop1", dir + "/loop2");
              },
              "loop1", "Too many levels of symbolic links"}),
    [](const auto& info) { return std::string(info.param.name); });

// A small file system of its own, where the process may mount one; elsewhere the file size
// limit stands in for a full disk.
TEST_F(SafeFile, AFullDiskLeavesTheOldFileAsItWas)
{
    const std::string mountPoint = Path("small");
    fs::create_directory(mountPoint);
    const SmallFileSystem small(mountPoint);
    // Mounting needs rights the test may lack, so the test is skipped rather than failed.
    if (!small.Mounted()) GTEST_SKIP() << "cannot mount a small file system here";

    const std::string path = mountPoint + "/bank.dat48";
    const std::string old(20 * 1024, 'o');
    ASSERT_TRUE(Save(path, old).ok);
    small.Fill();
    // The 8 KiB new content is smaller than the 20 KiB old one, so the failure comes from the
    // filled disk and not from the file's size.
    const FileWriteStatus status = Save(path, std::string(8 * 1024, 'n'));
    EXPECT_FALSE(status.ok);
    EXPECT_EQ(status.reason, "No space left on device");
    EXPECT_EQ(FileContents(path), old);
    // The entry count stays at 2 after the failure, so no temporary file was left on the small
    // file system.
    EXPECT_EQ(std::distance(fs::directory_iterator(mountPoint), fs::directory_iterator()), 2);
}

} // namespace

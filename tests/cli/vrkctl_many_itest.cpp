/*
 * Runs vrkctl in-process against one simulated line holding three 2400-model processors at ids 1,
 * 2 and 5, with a comma-separated --id list that names several of them in a single run. The
 * fixture builds the line, renames program 6 on each processor to "Id <n>", and then starts the
 * line. Run adds the port, the id list and the model ahead of the remaining arguments, and Path
 * places files in a temporary directory. The tests compare a combined backup with single-id
 * backups, restore rotated banks, make one processor silent, scan with "all", and check that bad
 * id lists are refused.
 */
#include "sim/SimLine.h"
#include "support/FileContents.h"
#include "support/qt/VrkctlRun.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

// vrkctl in-process with --id naming several processors of one simulated line: every device's
// command runs at once, their sessions taking turns on the line.
namespace {

// Id 3 is left off the line, so the scan test can check that nothing is reported for it.
constexpr int kIds[] = {1, 2, 5};
// The backup, recall and info tests all look for this program's per-id name.
constexpr int kMarkedProgram = 6;

// The file name each device's bank is expected to have inside a backup directory; for example, id
// 5 gives "bank-id5.dat24". Restore reads banks under the same name.
std::string BankName(int id)
{
    return "bank-id" + std::to_string(id) + ".dat24";
}

// Three 2 in/4 out processors (their short pump tick keeps the test quick), each with a program
// named after its id, so that a bank that reached the wrong file shows.
class ManyDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        std::vector<CSimLine::Device> devices;
        for (const int id : kIds)
            devices.push_back({0, id});
        m_line = std::make_unique<CSimLine>(devices);
        // The marked programs are set before Start, so each processor already holds them when
        // vrkctl first addresses it.
        for (const int id : kIds) {
            PackedProgram program = m_line->Processor(id)->Program(kMarkedProgram);
            program.m_strName = "Id " + std::to_string(id);
            m_line->Processor(id)->SetProgram(kMarkedProgram, program);
        }
        std::string error;
        ASSERT_TRUE(m_line->Start(&error)) << error;
    }

    // Only the combined backup passes errIsTerminal as true, and that is the run whose err the
    // test scans for progress lines.
    VrkctlResult Run(const std::string& command, const std::string& ids,
                     std::vector<std::string> rest, bool errIsTerminal = false)
    {
        std::vector<std::string> args = {command,   "--port", m_line->SlavePath(), "--id", ids,
                                         "--model", "2400"};
        args.insert(args.end(), rest.begin(), rest.end());
        return RunVrkctl(args, errIsTerminal);
    }
    std::string Path(const std::string& name) const
    {
        return m_dir.filePath(QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir m_dir;
    std::unique_ptr<CSimLine> m_line;
};

TEST_F(ManyDevices, BackupAndRestoreOfThreeIdsMatchOneAtATime)
{
    const VrkctlResult backup = Run("backup", "1,2,5", {"--fast", Path("banks")}, true);
    ASSERT_EQ(backup.status, 0) << backup.err;
    // One progress line counts the three uploads together: 30 programs of 6 channels each.
    int mostCounted = 0;
    // Group 1 captures the total in each "message N of M" line. The largest total must reach 3 *
    // 30 * 6 = 540. A counter that covered only one device would top out at 180.
    const std::regex counted("message [0-9]+ of ([0-9]+)");
    for (auto it = std::sregex_iterator(backup.err.begin(), backup.err.end(), counted);
         it != std::sregex_iterator(); ++it)
        mostCounted = std::max(mostCounted, std::stoi((*it)[1]));
    EXPECT_GE(mostCounted, 3 * 30 * 6) << backup.err;
    for (const int id : kIds) {
        // Each device is backed up again on its own. Its file must match the combined run's file
        // byte for byte and contain its own marker.
        const std::string single = Path("single-" + BankName(id));
        const VrkctlResult alone = Run("backup", std::to_string(id), {"--fast", single});
        ASSERT_EQ(alone.status, 0) << alone.err;
        const std::string together = FileContents(Path("banks/" + BankName(id)));
        EXPECT_EQ(together, FileContents(single)) << "device " << id;
        EXPECT_NE(together.find("Id " + std::to_string(id)), std::string::npos) << id;
        EXPECT_NE(backup.out.find("id " + std::to_string(id) + ": ok\n"), std::string::npos)
            << backup.out;
    }
    // The sessions overlapped on the line: one processor's work began before another's ended.
    const auto first = m_line->Processor(5)->FrameLog().front().time;
    // If ids 1, 2 and 5 had been worked strictly one after another, processor 5's first frame
    // would come after processor 1's last frame.
    const auto last = m_line->Processor(1)->FrameLog().back().time;
    EXPECT_LT(first, last) << "the devices were worked one after another";

    // Each bank goes to another processor (1's to 2, 2's to 5, 5's to 1), then each is read
    // back alone: it holds the bank it was sent.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("rotated"))));
    // For k = 0, id 1's bank goes to id 2's file name. For k = 1, id 2's bank goes to id 5. For k
    // = 2, (2 + 1) % 3 = 0, so id 5's bank goes to id 1.
    for (size_t k = 0; k < std::size(kIds); ++k) {
        const int to = kIds[(k + 1) % std::size(kIds)];
        PutFile(Path("rotated/" + BankName(to)), FileContents(Path("banks/" + BankName(kIds[k]))));
    }
    // The ids are listed in a different order from kIds; each device must still end up with the
    // file named after its own id.
    const VrkctlResult restore = Run("restore", "5,1,2", {"--fast", Path("rotated")});
    ASSERT_EQ(restore.status, 0) << restore.err;
    for (const int id : kIds) {
        const std::string after = Path("after-" + BankName(id));
        ASSERT_EQ(Run("backup", std::to_string(id), {"--fast", after}).status, 0);
        EXPECT_EQ(FileContents(after), FileContents(Path("rotated/" + BankName(id)))) << id;
    }
}

TEST_F(ManyDevices, ASilentDeviceFailsAloneAndTheOthersFinish)
{
    SimFaults silent;
    // Only processor 2 gets the fault; processors 1 and 5 keep answering throughout the run.
    silent.silentAfterFrames = 60;
    m_line->Processor(2)->SetFaults(silent);
    const VrkctlResult backup = Run("backup", "1,2,5", {"--fast", Path("banks")});
    // A single failed device makes the whole run exit with status 1. Its failure is reported on
    // both err and out, its bank file reads back empty, and the other two still report ok.
    EXPECT_EQ(backup.status, 1);
    EXPECT_NE(backup.err.find("id 2: Unable to Open COM-Port"), std::string::npos) << backup.err;
    EXPECT_NE(backup.out.find("id 2: failed: Unable to Open COM-Port\n"), std::string::npos)
        << backup.out;
    EXPECT_EQ(FileContents(Path("banks/" + BankName(2))), "");
    for (const int id : {1, 5}) {
        const std::string bank = FileContents(Path("banks/" + BankName(id)));
        EXPECT_NE(bank.find("Id " + std::to_string(id)), std::string::npos) << id;
        EXPECT_NE(backup.out.find("id " + std::to_string(id) + ": ok\n"), std::string::npos)
            << backup.out;
    }
}

TEST_F(ManyDevices, InfoAndRecallActOnEachDevice)
{
    // Recalling program 6 on ids 2 and 5 must put its name into their program 0. Processor 1's
    // empty frame log shows that id 1 was never addressed.
    const VrkctlResult recall = Run("recall", "2,5", {std::to_string(kMarkedProgram)});
    ASSERT_EQ(recall.status, 0) << recall.err;
    for (const int id : {2, 5})
        EXPECT_EQ(m_line->Processor(id)->Program(0).m_strName, "Id " + std::to_string(id));
    EXPECT_EQ(m_line->Processor(1)->FrameLog().size(), 0u);

    const VrkctlResult info = Run("info", "1,5", {});
    ASSERT_EQ(info.status, 0) << info.err;
    // With several ids, each info line is prefixed with "id N: ".
    EXPECT_NE(info.out.find("id 1: 6: Id 1\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("id 5: 6: Id 5\n"), std::string::npos) << info.out;
}

TEST_F(ManyDevices, AllActsOnTheIdsAScanFinds)
{
    // "all" makes vrkctl scan the line for ids. The scan must find exactly the three processors
    // and report nothing for id 3.
    const VrkctlResult show = Run("show", "all", {});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_NE(show.err.find("3 processors answered"), std::string::npos) << show.err;
    for (const int id : kIds)
        EXPECT_NE(show.out.find("id " + std::to_string(id) + ": ok\n"), std::string::npos)
            << show.out;
    EXPECT_EQ(show.out.find("id 3:"), std::string::npos) << show.out;
}

// One refused invocation: the command, the id list, and text that err must contain.
struct RefusedIds
{
    const char* command;
    const char* ids;
    const char* message;
};

TEST(ManyDevicesRefused, BadIdListsAreRefusedBeforeAnythingIsOpened)
{
    // The cases are ids out of range at 0 and 251, a non-number, an empty entry between commas, a
    // repeated id, and doctor given more than one id.
    const RefusedIds cases[] = {
        {"info", "0,1", "\"0\" is not a device id"},
        {"info", "1,251", "\"251\" is not a device id"},
        {"backup", "2,x", "\"x\" is not a device id"},
        {"show", "1,,2", "\"\" is not a device id"},
        {"set", "1,2,2", "device id 2 is named twice"},
        {"doctor", "1,2", "doctor takes one device id"},
    };
    for (const RefusedIds& c : cases) {
        // The port does not exist. Status 2 with the expected message and nothing on out is what
        // these cases require.
        const VrkctlResult result =
            RunVrkctl({c.command, "--port", "/nonexistent/line", "--id", c.ids, "out"});
        EXPECT_EQ(result.status, 2) << c.ids;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.ids << ": " << result.err;
        EXPECT_EQ(result.out, "") << c.ids;
    }
}

} // namespace

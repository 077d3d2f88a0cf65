// Why a port cannot be opened, as the link says it under its message: on real pseudo-terminals,
// a missing device node, a port another holder has and a device node the user may not open.
#include "link/Command.h"
#include "link/PortDiagnosis.h"
#include "support/PostedMessages.h"
#include "support/PtyPair.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string OwnName()
{
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

std::string AdviceAfterOpen(const std::string& path)
{
    PostedMessages owner;
    CCommand link;
    EXPECT_EQ(link.OpenPort(path, &owner), CCommand::OpenResult::cannotOpen) << path;
    return link.OpenFailureAdvice();
}

TEST(PortDiagnosis, MissingAndNotASerialPort)
{
    const std::string missing = "/dev/ttyUSB_vrk_missing_" + std::to_string(::getpid());
    EXPECT_EQ(AdviceAfterOpen(missing),
              "No such device: " + missing + " is not there; is the adapter plugged in?");
    // A name without a path is looked for in /dev.
    EXPECT_EQ(AdviceAfterOpen("ttyUSB_vrk_missing"),
              "No such device: /dev/ttyUSB_vrk_missing is not there; is the adapter plugged in?");

    EXPECT_EQ(AdviceAfterOpen("/dev/null"), "Not a serial port: /dev/null");
    EXPECT_EQ(WithAdvice("Unable to open COM-port", ""), "Unable to open COM-port");
    EXPECT_EQ(PortOpenAdvice("/dev/ttyS0", 0), "");
}

// Another panel of this program shares its line: a second processor id joins it, the same id
// is refused; a port another program holds names that program.
TEST(PortDiagnosis, AnotherPanelSharesTheLineAnotherProgramIsNamed)
{
    PtyPair pty;
    const std::string path = pty.SlavePath();
    {
        PostedMessages owner, second, third;
        CCommand otherPanel, sameId, otherId;
        ASSERT_EQ(otherPanel.OpenPort(path, &owner, 1), CCommand::OpenResult::ok);
        EXPECT_EQ(PortHolder(path), ::getpid());
        EXPECT_EQ(sameId.OpenPort(path, &second, 1), CCommand::OpenResult::idInUse);
        EXPECT_FALSE(sameId.IsOpen());
        ASSERT_EQ(otherId.OpenPort(path, &third, 2), CCommand::OpenResult::ok);
        EXPECT_EQ(otherId.Line(), otherPanel.Line());
    }

    // Another process holds the port until this one closes the pipe it waits on.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        ::close(release[1]);
        PostedMessages owner;
        CCommand holder;
        const char opened = holder.OpenPort(path, &owner) == CCommand::OpenResult::ok ? 1 : 0;
        if (::write(ready[1], &opened, 1) != 1) ::_exit(3);
        char none;
        while (::read(release[0], &none, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char opened = 0;
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(PortHolder(path), child);
    EXPECT_EQ(AdviceAfterOpen(path), "Busy: " + path + " is held by process " +
                                         std::to_string(child) + " (" + OwnName() +
                                         "); close it and try again");
    ::close(release[1]);
    ::close(ready[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The open is tried by a user who may not open the node: as root a child process that gives
// up root, otherwise this process after taking its own permissions away.
TEST(PortDiagnosis, PermissionDeniedNamesTheGroupAndHowToJoinIt)
{
    PtyPair pty;
    const std::string path = pty.SlavePath();
    const bool root = ::geteuid() == 0;
    const group* dialout = ::getgrnam("dialout");
    if (root && !dialout) GTEST_SKIP() << "this machine has no dialout group";
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 0, dialout->gr_gid), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
    } else {
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    }

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        PostedMessages owner;
        CCommand link;
        if (link.OpenPort(path, &owner) != CCommand::OpenResult::cannotOpen) ::_exit(4);
        const std::string advice = link.OpenFailureAdvice();
        if (::write(pipeFds[1], advice.data(), advice.size()) < 0) ::_exit(5);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string advice;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        advice.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!root) ::chmod(path.c_str(), 0620);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "root cannot give up its rights on this machine";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    if (root)
        EXPECT_EQ(advice, "Permission denied: " + path +
                              " belongs to the group dialout; join it with \"sudo usermod -aG "
                              "dialout $USER\", then log in again");
    else
        EXPECT_EQ(advice, "Permission denied: " + path + " may be opened by its owner only");
}

} // namespace

namespace {

// A session asking for the RS-485 mode on a device whose driver has none (a pseudo-terminal):
// the open fails with the reason and leaves the device free for an open without it.
TEST(PortDiagnosis, ARefusedRs485ModeFailsTheOpenAndSaysWhy)
{
    PtyPair pty;
    PostedMessages owner;
    CCommand link;
    EXPECT_EQ(link.OpenPort(pty.SlavePath(), &owner, 1, true), CCommand::OpenResult::cannotOpen);
    EXPECT_EQ(link.OpenFailureAdvice(),
              "RS-485 mode cannot be set on " + pty.SlavePath() +
                  ": its driver does not support it; an adapter that switches direction by "
                  "itself needs no RS-485 mode, connect without it");
    EXPECT_FALSE(CLine::Find(pty.SlavePath()));
    EXPECT_EQ(link.OpenPort(pty.SlavePath(), &owner, 1), CCommand::OpenResult::ok);
}

} // namespace

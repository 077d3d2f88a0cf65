// The standalone simulator: it prints the device path it serves, answers there, and ends
// cleanly when it is stopped.
#include "link/Frame.h"
#include "link/SerialEx.h"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A launched program: its process id and the read end of its standard output pipe. Both stay -1
// when the pipe cannot be made.
struct Child
{
    pid_t pid = -1;
    int out = -1;
};

// Forks and runs args[0] with args as its argument vector. The child's standard output goes to the
// pipe and its standard error to /dev/null. When exec fails the child exits with 127. When fork
// fails the returned pid is -1, which the tests' pid check catches.
Child Launch(const std::vector<std::string>& args)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        ::close(pipeFds[0]);
        // execv needs a null-terminated array of char pointers. The pointers come from `args`,
        // which outlives the call.
        std::vector<char*> argv;
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    // The parent closed its copy of the write end, so reads of the returned end see end of file
    // once the child exits.
    return {pid, pipeFds[0]};
}

// Reads one byte at a time up to a newline, leaving anything after it in the pipe. It returns what
// it has, without the newline, when nothing comes within 5 s or the read ends.
std::string ReadLine(int fd)
{
    std::string line;
    char c = 0;
    pollfd pfd{fd, POLLIN, 0};
    while (::poll(&pfd, 1, 5000) > 0 && ::read(fd, &c, 1) == 1 && c != '\n')
        line.push_back(c);
    return line;
}

// The exit code of a normal exit, or -1 when the process ended by a signal. A 0 after SIGTERM
// therefore means the program caught the signal and exited by itself.
int ExitStatus(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const std::string kProgram = std::string(VRK_BINARY_DIR) + "/src/vrk-sim";

// A level poll to processor `id` gets a good answer frame from that processor.
void ExpectLevelPollAnswered(CSerialEx& port, uint8_t id, const std::string& where)
{
    const auto poll = BuildFrame({kTypeRead, id, 0, kKindSystem, 3, 0}, std::vector<uint8_t>(8, 0));
    // These bytes are written ahead of the frame, as SessionLink::Send does.
    const uint8_t prefix[] = {0xFF, 0xA5, 0xA5};
    port.Write(prefix, 3, nullptr, 150);
    port.Write(poll->Bytes(), size_t(poll->Length()), nullptr, 150);
    // Blocking timeouts make Read wait for the whole buffer, up to its 3000 limit.
    ASSERT_EQ(port.SetupReadTimeouts(CSerial::EReadTimeoutBlocking), SerialResult::kSuccess);
    // answer[0] holds the 0xFF byte before the frame, which starts at answer[1]; answer[3] is
    // therefore byte 2 of the frame.
    uint8_t answer[1 + 11 + 12] = {};
    size_t n = 0;
    EXPECT_EQ(port.Read(answer, sizeof answer, &n, 3000), SerialResult::kSuccess) << where;
    EXPECT_EQ(answer[0], 0xFF) << where;
    EXPECT_TRUE(IsGoodFrame(std::span(answer + 1, sizeof answer - 1))) << where;
    EXPECT_EQ(answer[3], id) << where; // its own id
}

TEST(VrkSim, PrintsItsDeviceAnswersThereAndStopsOnSignal)
{
    const Child child = Launch({kProgram, "--model", "2400", "--id", "9", "--ident", "QZ_P_V1.3"});
    ASSERT_GT(child.pid, 0);
    const std::string path = ReadLine(child.out);
    // rfind with position 0 is a starts-with check.
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;

    CSerialEx port;
    ASSERT_EQ(port.Open(path), SerialResult::kSuccess);
    ExpectLevelPollAnswered(port, 9, path);
    port.Close();

    ::kill(child.pid, SIGTERM);
    EXPECT_EQ(ExitStatus(child.pid), 0);
    ::close(child.out);
}

// Behind a simulated device server it prints the port name to open and answers there, raw
// and over Telnet.
TEST(VrkSim, ServesTheProcessorOnATcpPort)
{
    for (const char* option : {"--tcp", "--rfc2217"}) {
        // Port 0 leaves the choice to the program, which prints the port name it serves.
        const Child child = Launch({kProgram, "--id", "4", option, "0", "--listen", "127.0.0.1"});
        ASSERT_GT(child.pid, 0);
        const std::string name = ReadLine(child.out);
        const std::string scheme = std::string(option + 2) + "://127.0.0.1:";
        ASSERT_EQ(name.rfind(scheme, 0), 0u) << name;

        CSerialEx port;
        ASSERT_EQ(port.Open(name, 0, 0, true), SerialResult::kSuccess) << name;
        ExpectLevelPollAnswered(port, 4, name);
        port.Close();

        ::kill(child.pid, SIGTERM);
        EXPECT_EQ(ExitStatus(child.pid), 0) << name;
        ::close(child.out);
    }
}

TEST(VrkSim, FaultSwitchesReachTheWireAndAnUnplugEndsIt)
{
    // Two faults in one option: answers carry a wrong check, and the device goes away after one
    // frame.
    const Child child = Launch({kProgram, "--model", "24", "--fault", "bad-check,unplug-after=1"});
    ASSERT_GT(child.pid, 0);
    const std::string path = ReadLine(child.out);
    CSerialEx port;
    ASSERT_EQ(port.Open(path), SerialResult::kSuccess);
    ASSERT_EQ(port.SetupReadTimeouts(CSerial::EReadTimeoutBlocking), SerialResult::kSuccess);
    const auto poll = BuildFrame({kTypeRead, 1, 0, kKindSystem, 3, 0}, std::vector<uint8_t>(8, 0));
    const uint8_t prefix[] = {0xFF, 0xA5, 0xA5};
    port.Write(prefix, 3, nullptr, 150);
    port.Write(poll->Bytes(), size_t(poll->Length()), nullptr, 150);
    uint8_t answer[1 + 11 + 12] = {};
    size_t n = 0;
    EXPECT_EQ(port.Read(answer, sizeof answer, &n, 3000), SerialResult::kSuccess);
    // The answer arrives whole even though its check is wrong.
    ASSERT_EQ(n, sizeof answer);
    EXPECT_TRUE(answer[0] == 0xFF && answer[1] == kFrameStart);
    EXPECT_FALSE(IsGoodFrame(std::span(answer + 1, sizeof answer - 1))); // the check is wrong
    // The second frame finds the device gone: the program ends by itself.
    port.Write(prefix, 3, nullptr, 150);
    port.Write(poll->Bytes(), size_t(poll->Length()), nullptr, 150);
    // No signal is sent here: the unplug alone ends the program, with status 0.
    EXPECT_EQ(ExitStatus(child.pid), 0);
    port.Close();
    ::close(child.out);
}

// Several ids: one line, each processor answering its own frames with its own model; a fault
// naming an id silences that processor alone.
TEST(VrkSim, ServesSeveralProcessorsOnOneLine)
{
    // Three ids with one model each, in order; the fault names id 2 after the `@`.
    const Child child = Launch(
        {kProgram, "--id", "1,2,5", "--model", "4800,2400,4800", "--fault", "silent-after=0@2"});
    ASSERT_GT(child.pid, 0);
    const std::string path = ReadLine(child.out);
    ASSERT_EQ(path.rfind("/dev/", 0), 0u) << path;

    CSerialEx port;
    ASSERT_EQ(port.Open(path), SerialResult::kSuccess);
    ExpectLevelPollAnswered(port, 1, path);
    // 2 is silent: the answer read after its poll is the one to the poll of 5 that follows.
    const auto poll = BuildFrame({kTypeRead, 2, 0, kKindSystem, 3, 0}, std::vector<uint8_t>(8, 0));
    const uint8_t prefix[] = {0xFF, 0xA5, 0xA5};
    port.Write(prefix, 3, nullptr, 150);
    // No read follows this write. The next helper call polls 5 and requires the answer it reads to
    // carry id 5, which holds only if 2 sent nothing.
    port.Write(poll->Bytes(), size_t(poll->Length()), nullptr, 150);
    ExpectLevelPollAnswered(port, 5, path);
    port.Close();

    ::kill(child.pid, SIGTERM);
    EXPECT_EQ(ExitStatus(child.pid), 0);
    ::close(child.out);
}

// Each argument set must end the program with status 2 without serving. `args[1]` labels any
// failure with the option that was tried.
TEST(VrkSim, RefusesBadOptionsWithUsageStatus)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{kProgram, "--model", "5000"},
          std::vector<std::string>{kProgram, "--id", "251"},
          std::vector<std::string>{kProgram, "--id"}, std::vector<std::string>{kProgram, "-x"},
          std::vector<std::string>{kProgram, "--fault", "silent-after=x"},
          std::vector<std::string>{kProgram, "--tcp", "65536"},
          std::vector<std::string>{kProgram, "--tcp", "0", "--rfc2217", "0"},
          std::vector<std::string>{kProgram, "--fault"},
          std::vector<std::string>{kProgram, "--id", "1,2", "--model", "24,24,48"},
          std::vector<std::string>{kProgram, "--id", "1,2,1"},
          std::vector<std::string>{kProgram, "--id", "1,"},
          std::vector<std::string>{kProgram, "--id", "1,2", "--fault", "silent-after=0@3"}}) {
        const Child child = Launch(args);
        ASSERT_GT(child.pid, 0);
        EXPECT_EQ(ExitStatus(child.pid), 2) << args[1];
        ::close(child.out);
    }
}

} // namespace

namespace {

// Reads until end of file. That comes only because Launch closed the parent's write end and the
// child has exited.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[512];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    return text;
}

TEST(VrkSim, AnswersHelpAndVersionOnStdoutWithStatusZero)
{
    for (const char* option : {"--help", "-h"}) {
        const Child child = Launch({kProgram, option});
        ASSERT_GT(child.pid, 0);
        // Output is read before waiting, so a child that fills the pipe is never blocked while the
        // test waits for it.
        const std::string out = ReadAll(child.out);
        EXPECT_EQ(ExitStatus(child.pid), 0) << option;
        EXPECT_EQ(out.rfind("usage: vrk-sim", 0), 0u) << out;
        ::close(child.out);
    }
    const Child child = Launch({kProgram, "--version"});
    ASSERT_GT(child.pid, 0);
    // The expected text joins the build's version string literal into one literal.
    EXPECT_EQ(ReadAll(child.out), "vrk-sim " VRK_VERSION "\n");
    EXPECT_EQ(ExitStatus(child.pid), 0);
    ::close(child.out);
}

} // namespace

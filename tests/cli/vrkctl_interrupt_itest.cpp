#include "cli/Interrupt.h"
#include "cli/Vrkctl.h"
#include "link/Frame.h"
#include "model/TarnQZLinkDoc.h"
#include "sim/SimProcessor.h"

#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <poll.h>
#include <pty.h>
#include <regex>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// The vrkctl program itself, stopped with Ctrl+C (SIGINT) in the middle of a backup against the
// simulated processor: its standard error is a terminal, so it shows its progress, and the
// signal is sent once the progress has been read there. The 4 in/8 out model with the fast
// transfer: its wait limit of 2 s holds on a busy machine, and each message goes as soon as the
// last one is answered.
namespace {

const std::string kVrkctl = std::string(VRK_BINARY_DIR) + "/src/vrkctl";

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// vrkctl with its standard error on a pseudo-terminal the test reads.
class Child
{
public:
    explicit Child(const std::vector<std::string>& args)
    {
        int slave = -1;
        if (::openpty(&m_master, &slave, nullptr, nullptr, nullptr) != 0) return;
        std::vector<char*> argv{const_cast<char*>(kVrkctl.c_str())};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDIN_FILENO);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(slave, STDERR_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(slave);
    }
    ~Child()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_master >= 0) ::close(m_master);
    }

    bool Started() const { return m_pid > 0; }

    // Reads the terminal until `seen` holds for what came so far, or until it closes; a guard
    // of a minute stops a broken test.
    bool ReadUntil(const std::function<bool(const std::string&)>& seen)
    {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!seen(m_text) && std::chrono::steady_clock::now() < guard) {
            pollfd pfd{m_master, POLLIN, 0};
            if (::poll(&pfd, 1, 100) <= 0) continue;
            char chunk[256];
            const ssize_t got = ::read(m_master, chunk, sizeof chunk);
            if (got <= 0) break; // the program has ended: the terminal hangs up
            m_text.append(chunk, size_t(got));
        }
        return seen(m_text);
    }

    // The exit status once the program has ended; -1 when a signal ended it.
    int Wait()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void Signal(int signal) const { ::kill(m_pid, signal); }
    const std::string& Text() const { return m_text; }

private:
    int m_master = -1;
    pid_t m_pid = -1;
    std::string m_text;
};

// The highest "message N of M" the progress line has shown for a transfer of at least `total`
// messages (the connect counts its own; a level poll queued before a transfer counts with it).
int ProgressShown(const std::string& text, int total)
{
    static const std::regex kProgress("message ([0-9]+) of ([0-9]+)");
    int highest = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kProgress);
         it != std::sregex_iterator(); ++it)
        if (std::stoi((*it)[2]) >= total) highest = std::max(highest, std::stoi((*it)[1]));
    return highest;
}

// Ctrl+C after 40 of the 360 reads: the backup stops after the read on the line, writes no
// file (an older one stays as it was), says how far it came and ends with status 1; the
// processor is asked nothing more and answers the next command.
TEST(VrkctlInterrupt, ABackupStoppedWithCtrlCWritesNoFileAndTheNextCommandWorks)
{
    CSimProcessor sim(3, 1);
    ASSERT_TRUE(sim.Start());
    QTemporaryDir dir;
    const std::string path = dir.filePath("show.dat48").toStdString();
    std::ofstream(path, std::ios::binary) << "an older backup";

    Child vrkctl({"backup", "--port", sim.SlavePath(), "--model", "48", "--fast", path});
    ASSERT_TRUE(vrkctl.Started());
    ASSERT_TRUE(vrkctl.ReadUntil([](const std::string& text) {
        return ProgressShown(text, 360) >= 40;
    })) << vrkctl.Text();
    vrkctl.Signal(SIGINT);
    vrkctl.ReadUntil([](const std::string&) { return false; });
    EXPECT_EQ(vrkctl.Wait(), 1) << vrkctl.Text();

    const std::string& text = vrkctl.Text();
    EXPECT_TRUE(std::regex_search(
        text, std::regex("Upload cancelled: programs 1-[0-9]+ were read; no file was written\\.")))
        << text;
    EXPECT_NE(text.find("vrkctl: cancelled"), std::string::npos) << text;
    EXPECT_EQ(text.find("saved 30 programs"), std::string::npos) << text;
    EXPECT_EQ(ReadWhole(path), "an older backup");

    // Not every program was asked for: the reads still queued were dropped.
    int uploadReads = 0;
    for (const auto& frame : sim.FrameLog())
        if (frame.bytes[1] == kTypeRead && frame.bytes[6] == 119) ++uploadReads;
    EXPECT_GE(uploadReads, 39); // the progress counted a level poll queued before the backup
    EXPECT_LT(uploadReads, 360);

    std::ostringstream out, err;
    EXPECT_EQ(Vrkctl::Run({"info", "--port", sim.SlavePath(), "--model", "48"}, out, err, false), 0)
        << err.str();
    EXPECT_NE(out.str().find("user programs: 20"), std::string::npos) << out.str();
}

// A restore interrupted (in-process, as the signal would note it) once program 12 is written:
// it says which programs were sent, those that were not keep what they held, status 1.
TEST(VrkctlInterrupt, ARestoreInterruptedSaysWhichProgramsWereSent)
{
    CSimProcessor sim(3, 1);
    ASSERT_TRUE(sim.Start());
    QTemporaryDir dir;
    CTarnQZLinkDoc bank;
    for (int p = 0; p < 30; ++p)
        bank.ProgramBank()[size_t(p)].m_program.m_outputs[1].m_nGain =
            static_cast<int16_t>(100 + p);
    const std::string path = dir.filePath("show.dat48").toStdString();
    ASSERT_EQ(bank.SaveBankFile(path), CTarnQZLinkDoc::FileStatus::ok);
    std::array<PackedProgram, 31> held{};
    for (int p = 1; p <= 30; ++p)
        held[size_t(p)] = sim.Program(p);

    constexpr int kPerProgram = 13; // the name and twelve channels
    std::atomic<int> writes{0};     // counted on the processor's thread
    sim.SetFrameObserver([&writes](const CSimProcessor::LoggedFrame& frame) {
        if (frame.bytes[1] == kTypeWrite && frame.bytes[3] != 0 && ++writes == 12 * kPerProgram)
            Interrupt();
    });
    std::ostringstream out, err;
    const int status = Vrkctl::Run(
        {"restore", "--port", sim.SlavePath(), "--model", "48", "--fast", path}, out, err, false);
    ClearInterrupt();
    sim.SetFrameObserver({});
    EXPECT_EQ(status, 1) << err.str();

    std::smatch sent;
    const std::string text = err.str();
    ASSERT_TRUE(std::regex_search(
        text, sent,
        std::regex("Download cancelled: programs 1-([0-9]+) were sent; [0-9]+-30 were not\\.")))
        << text;
    EXPECT_NE(text.find("vrkctl: cancelled"), std::string::npos) << text;
    const int whole = std::stoi(sent[1]);
    EXPECT_GE(whole, 12);
    EXPECT_LT(whole, 30);
    for (int p = 1; p <= whole; ++p)
        EXPECT_EQ(sim.Program(p).m_outputs[1].m_nGain, 100 + p - 1) << "program " << p;
    for (int p = whole + 2; p <= 30; ++p)
        EXPECT_EQ(sim.Program(p).m_outputs, held[size_t(p)].m_outputs) << "program " << p;
}

} // namespace

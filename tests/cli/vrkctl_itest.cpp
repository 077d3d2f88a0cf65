/*
 * Runs vrkctl commands in-process through Vrkctl::Run, capturing standard output and standard
 * error as strings, against a simulated processor on a pseudo-terminal. The fixture starts one
 * simulator per test and builds each argument list from a command, the simulator's slave path, a
 * model text and the remaining arguments. The tests check the exit status and the text each
 * command leaves: status 2 for a command-line mistake, 1 for a port or device failure and 3 for a
 * file that cannot be read or written. Bank and parameter files are checked by loading them with
 * CTarnQZLinkDoc.
 */
#include "cli/Vrkctl.h"
#include "model/TarnQZLinkDoc.h"
#include "sim/SimNetworkServer.h"
#include "sim/SimProcessor.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <sstream>

// vrkctl in-process against the simulated processor, with the panel's real pump timer.
namespace {

// One command's outcome: its exit status and everything it wrote to each stream, so a failed check
// can print the error text.
struct Result
{
    int status;
    std::string out;
    std::string err;
};

// Vrkctl::Run still finds the program's own Vrkctl, because a name before :: is looked up only
// among namespaces and types, never this function. With errIsTerminal false no progress line is
// written, only the closing line.
Result Vrkctl(std::vector<std::string> args, bool errIsTerminal = false)
{
    std::ostringstream out, err;
    const int status = Vrkctl::Run(args, out, err, errIsTerminal);
    return {status, out.str(), err.str()};
}

// Splits on '\n'; a final newline adds no empty line, and empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Model 0 is the simulator that --model 24 accepts, as the info test's "model: 2400" shows.
class VrkctlOnSim : public ::testing::Test
{
protected:
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a constructor; a
    // simulator that fails to start still lets the test run and fail on its own checks.
    explicit VrkctlOnSim(int model = 0) : sim(model, 1) { EXPECT_TRUE(sim.Start()); }

    // The command comes first, then the port and model, then `rest`, so options in `rest` follow
    // the fixed ones. The model stays text so a test can pass one vrkctl must refuse, such as
    // "99".
    std::vector<std::string> Device(std::string command, std::vector<std::string> rest = {},
                                    std::string model = "24")
    {
        std::vector<std::string> args = {std::move(command), "--port", sim.SlavePath(), "--model",
                                         std::move(model)};
        args.insert(args.end(), rest.begin(), rest.end());
        return args;
    }
    // Every file lives in the fixture's temporary directory, which is removed with it.
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

    CSimProcessor sim;
    QTemporaryDir dir;
};

TEST_F(VrkctlOnSim, InfoPrintsTheIdentificationAndTheProgramNames)
{
    // The name is set on the device itself, so the listing must come from what the processor
    // reports.
    PackedProgram program = sim.Program(4);
    program.m_strName = "Ballroom";
    sim.SetProgram(4, program);
    const Result r = Vrkctl(Device("info"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& out = r.out;
    EXPECT_NE(out.find("identification: QZ_P_V1.0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("model: 2400\n"), std::string::npos);
    // The newlines on both sides make this match a whole line, so "14: Ballroom" would not count.
    EXPECT_NE(out.find("\n4: Ballroom\n"), std::string::npos);
    // Program 30 being listed shows the listing reaches the last program.
    EXPECT_NE(out.find("\n30: "), std::string::npos);
    EXPECT_NE(out.find("LED mode: Light On\n"), std::string::npos);
}

TEST_F(VrkctlOnSim, BackupAndRestoreRoundTrip)
{
    // Indexed by program number 1 to 30; element 0 stays unused.
    std::array<PackedProgram, 31> original{};
    for (int p = 1; p <= 30; ++p) {
        PackedProgram program = sim.Program(p);
        program.m_strName = "P" + std::to_string(p);
        program.m_outputs[1].m_nDelay = static_cast<int16_t>(p * 3);
        sim.SetProgram(p, program);
        // Read back from the simulator, so the comparison uses what it stores rather than what was
        // set.
        original[size_t(p)] = sim.Program(p);
    }
    const Result backup = Vrkctl(Device("backup", {Path("bank.dat24")}));
    ASSERT_EQ(backup.status, 0) << backup.err;
    CTarnQZLinkDoc doc;
    ASSERT_EQ(doc.LoadBankFile(Path("bank.dat24")), CTarnQZLinkDoc::FileStatus::ok);
    // The bank is zero-based: element 29 is program 30.
    EXPECT_EQ(doc.ProgramBank()[29].m_program.m_strName, "P30");

    // Only the name and output 1 are wiped, so the restore has to put both back.
    for (int p = 1; p <= 30; ++p) {
        PackedProgram program = original[size_t(p)];
        program.m_strName.clear();
        program.m_outputs[1] = PackedOutChannel{};
        sim.SetProgram(p, program);
    }
    // The fast transfer moves the same programs.
    const Result restore = Vrkctl(Device("restore", {"--fast", Path("bank.dat24")}));
    ASSERT_EQ(restore.status, 0) << restore.err;
    // Whole programs are compared, so nothing else may change either.
    for (int p = 1; p <= 30; ++p)
        EXPECT_EQ(sim.Program(p), original[size_t(p)]) << "program " << p;
}

// The same processor behind a pseudo-terminal and behind a device server, raw and over Telnet:
// the backups are alike byte for byte, and a restore over each puts the programs back. (Every
// frame on the line starts with 0xFF, which a Telnet line carries doubled.)
TEST(VrkctlOverNetwork, BackupAndRestoreGiveTheSameBankFileAsOverAPseudoTerminal)
{
    QTemporaryDir dir;
    enum class Line { pty, tcp, telnet };
    std::string reference;
    // The pseudo-terminal runs first and sets `reference`; the two network lines are compared
    // against it, so this order is needed.
    for (Line line : {Line::pty, Line::tcp, Line::telnet}) {
        const std::string name = line == Line::pty ? "pty" : line == Line::tcp ? "tcp" : "rfc2217";
        // A fresh simulator for each line, so one restore cannot leave programs behind for the
        // next.
        CSimProcessor sim(0, 1);
        ASSERT_TRUE(sim.Start());
        std::array<PackedProgram, 31> original{};
        for (int p = 1; p <= 30; ++p) {
            PackedProgram program = sim.Program(p);
            program.m_strName = "Net " + std::to_string(p);
            // p % 4 spreads the change over outputs 0 to 3, so the programs differ in different
            // channels.
            program.m_outputs[p % 4].m_nGain = static_cast<int16_t>(300 + p);
            sim.SetProgram(p, program);
            original[size_t(p)] = sim.Program(p);
        }
        std::unique_ptr<CSimNetworkServer> server;
        std::string port = sim.SlavePath();
        if (line != Line::pty) {
            server = std::make_unique<CSimNetworkServer>(
                sim.SlavePath(),
                line == Line::tcp ? CSimNetworkServer::Mode::raw : CSimNetworkServer::Mode::telnet);
            // Asks for port 0 on the loopback address; PortName then gives the text to pass as
            // --port.
            ASSERT_TRUE(server->Start("127.0.0.1", 0));
            port = server->PortName();
        }
        const std::string file =
            dir.filePath(QString::fromStdString(name + ".dat24")).toStdString();
        const std::vector<std::string> common = {"--port", port, "--model", "24", "--fast"};
        std::vector<std::string> backup = {"backup"};
        backup.insert(backup.end(), common.begin(), common.end());
        backup.push_back(file);
        const Result saved = Vrkctl(backup);
        ASSERT_EQ(saved.status, 0) << name << ": " << saved.err;
        std::ifstream in(file, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (line == Line::pty)
            reference = bytes;
        else
            EXPECT_TRUE(bytes == reference) << name << ": the bank file differs";

        for (int p = 1; p <= 30; ++p) {
            PackedProgram program = original[size_t(p)];
            program.m_strName.clear();
            program.m_outputs[size_t(p % 4)] = PackedOutChannel{};
            sim.SetProgram(p, program);
        }
        std::vector<std::string> restore = {"restore"};
        restore.insert(restore.end(), common.begin(), common.end());
        restore.push_back(file);
        const Result put = Vrkctl(restore);
        ASSERT_EQ(put.status, 0) << name << ": " << put.err;
        for (int p = 1; p <= 30; ++p)
            EXPECT_EQ(sim.Program(p), original[size_t(p)]) << name << ", program " << p;
    }
}

TEST_F(VrkctlOnSim, StoreRecallDeleteGetAndPut)
{
    // The leading spaces are dropped from the stored name, as the next line checks.
    Result r = Vrkctl(Device("store", {"7", "  Hall"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sim.Program(7).m_strName, "Hall");
    r = Vrkctl(Device("recall", {"7"}));
    EXPECT_EQ(r.status, 0) << r.err;
    r = Vrkctl(Device("delete", {"7"}));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sim.Program(7).m_strName, "");
    r = Vrkctl(Device("recall", {"7"})); // a deleted program has no name to recall
    EXPECT_EQ(r.status, 1);
    // vrkctl's own message text, matched as it stands.
    EXPECT_NE(r.err.find("Program Name is not empty"), std::string::npos);

    // Program 0 holds the working state, which get reads and put writes.
    PackedProgram state = sim.Program(0);
    state.m_outputs[3].m_nGain = 222;
    sim.SetProgram(0, state);
    // Given "now", get writes "now.dia24" and names the program after the file, as the loads below
    // show.
    r = Vrkctl(Device("get", {Path("now")}));
    ASSERT_EQ(r.status, 0) << r.err;
    CTarnQZLinkDoc doc;
    ASSERT_EQ(doc.LoadParameterFile(Path("now.dia24")), CTarnQZLinkDoc::FileStatus::ok);
    EXPECT_EQ(doc.Data().Output(3).Gain(), 222);
    EXPECT_EQ(doc.Data().Name(), "now");

    doc.Data().Output(3).SetGain(111);
    ASSERT_EQ(doc.SaveParameterFile(Path("next.dia24"), "next"), CTarnQZLinkDoc::FileStatus::ok);
    r = Vrkctl(Device("put", {Path("next.dia24")}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(sim.Program(0).m_outputs[3].m_nGain, 111);
    // The name passed to SaveParameterFile becomes the working state's name.
    EXPECT_EQ(sim.Program(0).m_strName, "next");
}

TEST_F(VrkctlOnSim, FailuresEndWithTheirStatusAndTheProgramsMessage)
{
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // The cases run in order against one simulator; each message is matched as a substring of the
    // error text, so a two-line message must appear with exactly that newline. Port 70000 is above
    // 65535, and id 9 gets no answer from a processor that answers id 1.
    const Case cases[] = {
        {{}, 2, "usage:"},
        {{"fly"}, 2, "unknown command"},
        {Device("recall", {"31"}), 2, "1 to 30"},
        {Device("store", {"3", "   "}), 2, "Program Name is not empty"},
        {Device("info", {"--id", "0"}), 2, "--id"},
        {Device("recall", {"--fast", "3"}), 2, "--fast goes with get, put, backup and restore"},
        {Device("get", {"--verify", Path("x.dia24")}), 2, "--verify goes with put and store"},
        {Device("info", {}, "99"), 2, "unknown model"},
        {{"info", "--port", Path("no-such-tty")}, 1, "Unable to open COM-port"},
        {{"info", "--port", "tcp://127.0.0.1:70000"}, 2, "has a port out of range"},
        {{"show", "--port", "rfc2217://:4001"}, 2, "names no host"},
        {{"info", "--port", "tcp://127.0.0.1:1"},
         1,
         "Unable to open COM-port\nConnection refused: nothing listens on 127.0.0.1 port 1"},
        {Device("info", {"--id", "9"}), 1,
         "Unable to Open COM-Port\nNothing answered on " + sim.SlavePath() + ", device id 9."},
        {Device("restore", {Path("missing.dat24")}), 3, "File read Error"},
        {Device("get", {Path("missing-dir/x.dia24")}), 3,
         "MusicFile Write Error\nCannot write " + Path("missing-dir/x.dia24") +
             ": No such file or directory"},
        {{"report", Path("missing.dia24")}, 3, "File read Error"},
        {{"response", Path("x.dia24")}, 2, "--channel"},
        {Device("info", {"--log", Path("missing-dir/frames.txt")}), 3,
         "cannot write " + Path("missing-dir/frames.txt") + ": No such file or directory"},
        {Device("info", {"--log"}), 2, "--log needs a value"},
        {{"info", "--rs485", "--port", "tcp://127.0.0.1:1"},
         2,
         "vrkctl: No RS-485 mode on a network port: the device server at tcp://127.0.0.1:1 "
         "drives its own line; connect without RS-485"},
        {Device("info", {"--rs485"}), 1,
         "Unable to open COM-port\nRS-485 mode cannot be set on " + sim.SlavePath() +
             ": its driver does not support it"},
        {{"report", Path("x.dia24"), "--rs485"},
         2,
         "--rs485 goes with a command that opens a port (--port DEV)"},
    };
    for (const Case& c : cases) {
        const Result r = Vrkctl(c.args);
        // Names the failing case by its first argument, or "(none)" for the empty argument list.
        const std::string line = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.status, c.status) << line << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << line << ": " << r.err;
    }
}

// The index of the first line at or after `from` that holds `text`; lines.size() when none.
size_t Find(const std::vector<std::string>& lines, const std::string& text, size_t from = 0)
{
    // Returning lines.size() lets a search chained from a failed one fail too: Find from
    // lines.size() returns lines.size() again.
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return i;
    return lines.size();
}

TEST_F(VrkctlOnSim, LogWritesEveryFrameOfTheCommandInOrder)
{
    // --log comes before the command, so global options are taken in that position.
    const Result r = Vrkctl({"--log", Path("frames.txt"), "get", "--port", sim.SlavePath(),
                             "--model", "24", Path("now")});
    ASSERT_EQ(r.status, 0) << r.err;
    std::ifstream file(Path("frames.txt"));
    const std::vector<std::string> lines =
        Lines(std::string(std::istreambuf_iterator<char>(file), {}));
    ASSERT_GT(lines.size(), 40u);

    // The connect sequence as the wire saw it: the settings, then the working state.
    EXPECT_TRUE(std::regex_search(lines[0], std::regex("  send  read program name 0 +FF A5 A5 "
                                                       "A5 A2 01 00 03 00 00 00 08")))
        << lines[0];
    EXPECT_NE(lines[1].find("  recv  program name 0 "), std::string::npos) << lines[1];
    // Each search starts at the line the previous one found, so these checks also fix the order:
    // settings, their answer, then the input and output reads.
    const size_t settings = Find(lines, "  send  read delay unit  ");
    const size_t settingsAnswer = Find(lines, "  recv  delay unit ", settings);
    const size_t firstRead = Find(lines, "  send  read input A whole channel  ", settingsAnswer);
    const size_t firstData = Find(lines, "  recv  input A whole channel  ", firstRead);
    EXPECT_LT(firstData, lines.size());
    EXPECT_LT(Find(lines, "  recv  output 4 whole channel  ", firstData), lines.size());
    // Searched from the top, since the identification answer may come anywhere in the log.
    EXPECT_LT(Find(lines, "  recv  identification QZ_P_V1.0, model 2400  "), lines.size());
    EXPECT_EQ(Find(lines, "dropped"), lines.size()); // a healthy line drops nothing

    // Every frame names the processor's id, the one asked for, both ways.
    const std::regex shape(
        R"( *(\d+)\.(\d{3})  id   1  (send|recv)  .+  [0-9A-F]{2}( [0-9A-F]{2})*)");
    double last = 0;
    for (const std::string& line : lines) {
        std::smatch m;
        // ASSERT stops at the first line of another shape, before its time is parsed.
        ASSERT_TRUE(std::regex_match(line, m, shape)) << line;
        const double time = std::stod(m[1].str() + "." + m[2].str());
        // Times may repeat but never go back, so frames are logged in the order they were sent and
        // received.
        EXPECT_GE(time, last) << line;
        last = time;
    }
}

TEST(VrkctlModel, AProcessorOfAnotherModelIsRefused)
{
    // Model 3 is refused when --model 24 is given, with status 1 and the device's own message.
    CSimProcessor sim(3, 1);
    ASSERT_TRUE(sim.Start());
    const Result r = Vrkctl({"info", "--port", sim.SlavePath(), "--model", "24"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("DeviceType is error!"), std::string::npos) << r.err;
}

TEST(VrkctlFiles, ReportAndResponseReadAParameterFile)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("set.dia26").toStdString();
    CTarnQZLinkDoc doc;
    doc.Data().Output(0).SetGain(410);
    // The comma and the quote make the CSV writer quote the field and double the quote.
    doc.Data().Output(1).SetName("A,B\"x");
    ASSERT_EQ(doc.SaveParameterFile(path, "set"), CTarnQZLinkDoc::FileStatus::ok);

    Result r = Vrkctl({"report", path, "--format", "csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Lines(r.out);
    // 41 rows: the name row followed by 40 parameter rows.
    ASSERT_EQ(rows.size(), 41u);
    EXPECT_EQ(rows[0], "Name,A,B,1,\"A,B\"\"x\",3,4,5,6");      // quoted as RFC 4180 says
    // The gain of 410 set on output 0 is shown as 1.0 in the column headed "1".
    EXPECT_EQ(rows[1], "Gain,0.0,0.0,1.0,0.0,0.0,0.0,0.0,0.0"); // 2 in/6 out from ".dia26"
    r = Vrkctl({"report", path, "--model", "48"});
    ASSERT_EQ(r.status, 0);
    // --model 48 decides the header's type even though the file is a ".dia26"; the colon after
    // "Type" is matched exactly as vrkctl writes it.
    EXPECT_EQ(r.out.rfind("QZDriver Type：QZ_48\nProgram Name:set\n", 0), 0u) << r.out;

    r = Vrkctl({"response", path, "--channel", "1", "--format", "csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 241u);
    // Flat sections: the sum is 0 dB and the total the channel gain (+1 dB).
    EXPECT_EQ(lines[120].substr(lines[120].find(',')), ",0.000,1.000");
}

TEST(VrkctlUsage, HelpAndVersionPrintOnStdoutWithStatusZero)
{
    // Every form prints the same usage on stdout; -q before help does not silence it.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"help"},
                                                 {"--help"},
                                                 {"-h"},
                                                 {"backup", "--help"},
                                                 {"-q", "help"}}) {
        const Result r = Vrkctl(args);
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_EQ(r.out.rfind("usage: vrkctl ports\n", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    const Result r = Vrkctl({"--version"});
    EXPECT_EQ(r.status, 0);
    // VRK_VERSION is a string literal joined to the ones around it.
    EXPECT_EQ(r.out, "vrkctl " VRK_VERSION "\n");
}

TEST_F(VrkctlOnSim, ModelTextsAreTakenLikeTheirShortForms)
{
    // "2400" is taken as the short form 24.
    EXPECT_EQ(Vrkctl(Device("info", {}, "2400")).status, 0);
    CTarnQZLinkDoc doc;
    ASSERT_EQ(doc.SaveParameterFile(Path("set.dia24"), "set"), CTarnQZLinkDoc::FileStatus::ok);
    const Result r = Vrkctl({"report", Path("set.dia24"), "--model", "4800"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("QZDriver Type：QZ_48\n", 0), 0u) << r.out;
    // Each of these texts is refused with status 2, so only the exact long forms are taken.
    for (const char* wrong : {"2500", "480", "48000", "4800x"})
        EXPECT_EQ(Vrkctl({"report", Path("set.dia24"), "--model", wrong}).status, 2) << wrong;
}

// On a terminal a transfer counts its messages on stderr, rewriting one line, and the command
// ends with a line saying what it did; --quiet silences both, and without a terminal only the
// closing line is written.
TEST_F(VrkctlOnSim, ProgressOnATerminalAndTheClosingLine)
{
    // With errIsTerminal true the progress line is written to err.
    Result r = Vrkctl(Device("store", {"3", "Hall"}), true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "stored program 3 as Hall\n");
    EXPECT_NE(r.err.find("\rmessage 1 of "), std::string::npos) << r.err;
    // The progress line is cleared at the end, so err ends with the carriage return.
    EXPECT_EQ(r.err.back(), '\r') << "the progress line is blanked at the end";

    // -q and --log go with every command, before it as well as after.
    for (const std::vector<std::string>& quiet :
         {Device("store", {"4", "Foyer", "--quiet"}),
          std::vector<std::string>{"-q", "--log", Path("frames.txt"), "store", "--port",
                                   sim.SlavePath(), "--model", "24", "4", "Foyer"}}) {
        r = Vrkctl(quiet, true);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.find("message"), std::string::npos) << r.err;
    }
    // --log still writes its file when -q silences the output.
    EXPECT_GT(std::filesystem::file_size(Path("frames.txt")), 0u);

    // Without a terminal, delete writes only its closing line and no progress.
    r = Vrkctl(Device("delete", {"4"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "deleted program 4\n");
    EXPECT_EQ(r.err.find("message"), std::string::npos) << r.err;
}

} // namespace

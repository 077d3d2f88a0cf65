#include "cli/Vrkctl.h"
#include "model/TarnQZLinkDoc.h"
#include "sim/SimProcessor.h"

#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>

// vrkctl in-process against the simulated processor, with the panel's real pump timer.
namespace {

struct Result
{
    int status;
    std::string out;
    std::string err;
};

Result Vrkctl(std::vector<std::string> args, bool errIsTerminal = false)
{
    std::ostringstream out, err;
    const int status = Vrkctl::Run(args, out, err, errIsTerminal);
    return {status, out.str(), err.str()};
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class VrkctlOnSim : public ::testing::Test
{
protected:
    explicit VrkctlOnSim(int model = 0) : sim(model, 1) { EXPECT_TRUE(sim.Start()); }

    std::vector<std::string> Device(std::string command, std::vector<std::string> rest = {},
                                    std::string model = "24")
    {
        std::vector<std::string> args = {std::move(command), "--port", sim.SlavePath(), "--model",
                                         std::move(model)};
        args.insert(args.end(), rest.begin(), rest.end());
        return args;
    }
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

    CSimProcessor sim;
    QTemporaryDir dir;
};

TEST_F(VrkctlOnSim, InfoPrintsTheIdentificationAndTheProgramNames)
{
    PackedProgram program = sim.Program(4);
    program.m_strName = "Ballroom";
    sim.SetProgram(4, program);
    const Result r = Vrkctl(Device("info"));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string& out = r.out;
    EXPECT_NE(out.find("identification: QZ_P_V1.0\n"), std::string::npos) << out;
    EXPECT_NE(out.find("model: 2400\n"), std::string::npos);
    EXPECT_NE(out.find("\n4: Ballroom\n"), std::string::npos);
    EXPECT_NE(out.find("\n30: "), std::string::npos);
    EXPECT_NE(out.find("LED mode: Light On\n"), std::string::npos);
}

TEST_F(VrkctlOnSim, BackupAndRestoreRoundTrip)
{
    std::array<PackedProgram, 31> original{};
    for (int p = 1; p <= 30; ++p) {
        PackedProgram program = sim.Program(p);
        program.m_strName = "P" + std::to_string(p);
        program.m_outputs[1].m_nDelay = static_cast<int16_t>(p * 3);
        sim.SetProgram(p, program);
        original[size_t(p)] = sim.Program(p);
    }
    const Result backup = Vrkctl(Device("backup", {Path("bank.dat24")}));
    ASSERT_EQ(backup.status, 0) << backup.err;
    CTarnQZLinkDoc doc;
    ASSERT_EQ(doc.LoadBankFile(Path("bank.dat24")), CTarnQZLinkDoc::FileStatus::ok);
    EXPECT_EQ(doc.ProgramBank()[29].m_program.m_strName, "P30");

    for (int p = 1; p <= 30; ++p) {
        PackedProgram program = original[size_t(p)];
        program.m_strName.clear();
        program.m_outputs[1] = PackedOutChannel{};
        sim.SetProgram(p, program);
    }
    // The fast transfer moves the same programs.
    const Result restore = Vrkctl(Device("restore", {"--fast", Path("bank.dat24")}));
    ASSERT_EQ(restore.status, 0) << restore.err;
    for (int p = 1; p <= 30; ++p)
        EXPECT_EQ(sim.Program(p), original[size_t(p)]) << "program " << p;
}

TEST_F(VrkctlOnSim, StoreRecallDeleteGetAndPut)
{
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
    EXPECT_NE(r.err.find("Program Name is not empty"), std::string::npos);

    PackedProgram state = sim.Program(0);
    state.m_outputs[3].m_nGain = 222;
    sim.SetProgram(0, state);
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
        {Device("info", {"--id", "9"}), 1,
         "Unable to Open COM-Port\nNothing answered on " + sim.SlavePath() + ", device id 9."},
        {Device("restore", {Path("missing.dat24")}), 3, "File read Error"},
        {Device("get", {Path("missing-dir/x.dia24")}), 3, "MusicFile Write Error"},
        {{"report", Path("missing.dia24")}, 3, "File read Error"},
        {{"response", Path("x.dia24")}, 2, "--channel"},
    };
    for (const Case& c : cases) {
        const Result r = Vrkctl(c.args);
        const std::string line = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(r.status, c.status) << line << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << line << ": " << r.err;
    }
}

TEST(VrkctlModel, AProcessorOfAnotherModelIsRefused)
{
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
    ASSERT_EQ(doc.SaveParameterFile(path, "set"), CTarnQZLinkDoc::FileStatus::ok);

    Result r = Vrkctl({"report", path, "--format", "csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto rows = Lines(r.out);
    ASSERT_EQ(rows.size(), 41u);
    EXPECT_EQ(rows[1], "Gain,0.0,0.0,1.0,0.0,0.0,0.0,0.0,0.0"); // 2 in/6 out from ".dia26"
    r = Vrkctl({"report", path, "--model", "48"});
    ASSERT_EQ(r.status, 0);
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
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"help"}, {"--help"}, {"-h"}, {"backup", "--help"}}) {
        const Result r = Vrkctl(args);
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_EQ(r.out.rfind("usage: vrkctl ports\n", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
    const Result r = Vrkctl({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "vrkctl " VRK_VERSION "\n");
}

TEST_F(VrkctlOnSim, ModelTextsAreTakenLikeTheirShortForms)
{
    EXPECT_EQ(Vrkctl(Device("info", {}, "2400")).status, 0);
    CTarnQZLinkDoc doc;
    ASSERT_EQ(doc.SaveParameterFile(Path("set.dia24"), "set"), CTarnQZLinkDoc::FileStatus::ok);
    const Result r = Vrkctl({"report", Path("set.dia24"), "--model", "4800"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("QZDriver Type：QZ_48\n", 0), 0u) << r.out;
    for (const char* wrong : {"2500", "480", "48000", "4800x"})
        EXPECT_EQ(Vrkctl({"report", Path("set.dia24"), "--model", wrong}).status, 2) << wrong;
}

// On a terminal a transfer counts its messages on stderr, rewriting one line, and the command
// ends with a line saying what it did; --quiet silences both, and without a terminal only the
// closing line is written.
TEST_F(VrkctlOnSim, ProgressOnATerminalAndTheClosingLine)
{
    Result r = Vrkctl(Device("store", {"3", "Hall"}), true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "stored program 3 as Hall\n");
    EXPECT_NE(r.err.find("\rmessage 1 of "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.back(), '\r') << "the progress line is blanked at the end";

    r = Vrkctl(Device("store", {"4", "Foyer", "--quiet"}), true);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("message"), std::string::npos) << r.err;

    r = Vrkctl(Device("delete", {"4"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "deleted program 4\n");
    EXPECT_EQ(r.err.find("message"), std::string::npos) << r.err;
}

} // namespace

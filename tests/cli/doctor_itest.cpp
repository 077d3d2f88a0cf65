// vrkctl doctor against the simulated processor on a pseudo-terminal: a healthy line and the
// line's faults, each named in the report, and the scan that finds a processor's id.
#include "cli/Vrkctl.h"
#include "sim/SimNetworkServer.h"
#include "sim/SimProcessor.h"

#include <gtest/gtest.h>
#include <sstream>

namespace {

// status is what Vrkctl::Run returns. These tests expect 0 for a healthy line, 1 when a problem is
// found and 2 when the arguments are refused.
struct Result
{
    int status;
    std::string out;
    std::string err;
};

Result Doctor(std::vector<std::string> args)
{
    // The command name is put first, so callers pass only the options.
    args.insert(args.begin(), "doctor");
    std::ostringstream out, err;
    const int status = Vrkctl::Run(args, out, err);
    return {status, out.str(), err.str()};
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(VrkctlDoctor, HealthyLineReportsTheIdentificationAndModel)
{
    // The simulator answers on the device id given as its second argument (17 in the scan test).
    // The first argument goes with the model reported: 3600 here, 4800 for 3, 2400 for 0.
    CSimProcessor sim(2, 1);
    ASSERT_TRUE(sim.Start());
    // No --id is given, so the level poll goes to device id 1, the id this simulator answers on.
    const Result r = Doctor({"--port", sim.SlavePath()});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(Has(r.out, "ok       you may read and write " + sim.SlavePath())) << r.out;
    EXPECT_TRUE(Has(r.out, "ok       opened " + sim.SlavePath() + " at 9600 baud")) << r.out;
    EXPECT_TRUE(Has(r.out, "ok       level poll: device id 1 answered")) << r.out;
    EXPECT_TRUE(Has(r.out, "ok       identification QZ_P_V1.0, model 3600")) << r.out;
    EXPECT_TRUE(Has(r.out, "a processor answers at device id 1")) << r.out;
    EXPECT_FALSE(Has(r.out, "PROBLEM")) << r.out;
}

// The kernel's RS-485 mode asked of a port whose driver has none (a pseudo-terminal) is the
// problem named, and nothing is sent.
TEST(VrkctlDoctor, AnRs485ModeThePortCannotTakeIsTheProblemNamed)
{
    CSimProcessor sim(2, 1);
    ASSERT_TRUE(sim.Start());
    const Result r = Doctor({"--port", sim.SlavePath(), "--rs485"});
    // Status 1 means a problem was found on the line, not that the options were refused.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_TRUE(Has(r.out, "PROBLEM  RS-485 mode cannot be set on " + sim.SlavePath() +
                               ": its driver does not support it"))
        << r.out;
    EXPECT_FALSE(Has(r.out, "opened " + sim.SlavePath())) << r.out;
    // An empty frame log shows that doctor stopped before any byte reached the simulator.
    EXPECT_TRUE(sim.FrameLog().empty());
}

// Over a device server there is no device node to look at: the connection is checked instead,
// and a name not of the form is refused before anything is opened.
TEST(VrkctlDoctor, NetworkPortsAreCheckedByTheirConnection)
{
    CSimProcessor sim(2, 1);
    ASSERT_TRUE(sim.Start());
    // Each server mode is paired with the wording doctor appends to its "connected to" line for
    // that mode.
    const struct
    {
        CSimNetworkServer::Mode mode;
        const char* connected;
    } cases[] = {
        {CSimNetworkServer::Mode::raw, "; a raw port carries the bytes as they are"},
        {CSimNetworkServer::Mode::telnet, "; the device server took 9600 baud"},
    };
    for (const auto& c : cases) {
        CSimNetworkServer server(sim.SlavePath(), c.mode);
        ASSERT_TRUE(server.Start("127.0.0.1", 0));
        const Result r = Doctor({"--port", server.PortName()});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(Has(r.out, "ok       connected to " + server.PortName() + c.connected))
            << r.out;
        EXPECT_TRUE(Has(r.out, "ok       identification QZ_P_V1.0, model 3600")) << r.out;
        EXPECT_FALSE(Has(r.out, "PROBLEM")) << r.out;
    }
    const Result bad = Doctor({"--port", "tcp://127.0.0.1:0"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_TRUE(Has(bad.err, "has a port out of range")) << bad.err;
}

TEST(VrkctlDoctor, EachFaultOfTheLineIsNamed)
{
    // silentAfterFrames = 0 silences the simulator from the very first frame. echo returns the
    // sent bytes, noise returns bytes that hold no frame, and corruptCheckBytes spoils only the
    // check bytes.
    const struct
    {
        const char* name;
        SimFaults faults;
        const char* finding;
    } cases[] = {
        {"silent", {.silentAfterFrames = 0}, "PROBLEM  level poll: no answer from device id 1"},
        {"looped", {.echo = true}, "PROBLEM  level poll: the bytes sent came back unchanged"},
        {"wrong baud rate",
         {.noise = true},
         "PROBLEM  level poll: bytes came back but no frame among them"},
        {"damaged frames",
         {.corruptCheckBytes = true},
         "PROBLEM  level poll: frames came back with wrong check bytes"},
    };
    for (const auto& c : cases) {
        // Each fault gets a fresh simulator, so one case's fault cannot carry into the next.
        CSimProcessor sim(3, 1);
        ASSERT_TRUE(sim.Start());
        sim.SetFaults(c.faults);
        const Result r = Doctor({"--port", sim.SlavePath(), "--id", "1"});
        EXPECT_EQ(r.status, 1) << c.name << '\n' << r.out;
        EXPECT_TRUE(Has(r.out, c.finding)) << c.name << '\n' << r.out;
        EXPECT_TRUE(Has(r.out, "no processor answered")) << c.name << '\n' << r.out;
    }
}

TEST(VrkctlDoctor, WrongIdIsSilentAndTheScanFindsTheRightOne)
{
    CSimProcessor sim(3, 17);
    ASSERT_TRUE(sim.Start());
    // The simulator answers only on id 17, so the poll at id 1 hears nothing and the report points
    // to --scan.
    const Result wrong = Doctor({"--port", sim.SlavePath(), "--id", "1"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(Has(wrong.out, "(--scan finds it)")) << wrong.out;

    const Result scan = Doctor({"--port", sim.SlavePath(), "--scan"});
    EXPECT_EQ(scan.status, 0) << scan.out;
    EXPECT_TRUE(Has(scan.out, "device id 17: identification QZ_P_V1.0, model 4800\n")) << scan.out;
    // The scan lists only the ids that answered, so id 1 never appears.
    EXPECT_FALSE(Has(scan.out, "device id 1:")) << scan.out;

    // Once silenced, the scan goes through the whole range from 1 to 250 without an answer and
    // ends with status 1.
    sim.SetFaults({.silentAfterFrames = 0});
    const Result none = Doctor({"--port", sim.SlavePath(), "--scan"});
    EXPECT_EQ(none.status, 1);
    EXPECT_TRUE(Has(none.out, "no processor answered on device ids 1 to 250")) << none.out;
}

TEST(VrkctlDoctor, MissingPortAndWrongOptions)
{
    // Opening a device path that does not exist fails. That failure is the problem reported, and
    // nothing is opened.
    const Result missing = Doctor({"--port", "/dev/ttyUSB_vrk_doctor_missing"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Has(missing.out, "PROBLEM  No such device")) << missing.out;
    EXPECT_FALSE(Has(missing.out, "opened")) << missing.out;

    // Refused option combinations all end with status 2: device id 0, --id given together with
    // --scan, and no --port at all.
    EXPECT_EQ(Doctor({"--port", "/dev/null", "--id", "0"}).status, 2);
    EXPECT_EQ(Doctor({"--port", "/dev/null", "--id", "3", "--scan"}).status, 2);
    EXPECT_EQ(Doctor({"--id", "3"}).status, 2);
}

} // namespace

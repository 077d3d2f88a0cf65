#include "sim/SimLine.h"
#include "support/qt/VrkctlRun.h"

#include <gtest/gtest.h>

// vrkctl in-process, with the panel's real session, against three simulated processors on one
// line, reaching them one device id at a time: open with an id, talk, close, open with the next.
namespace {

struct OnTheLine
{
    int id;
    int modelIndex;
    const char* model; // as vrkctl takes it and the processor reports it
};
// vrkctl talks to 2 and 5 (the 2 in/4 out panel's short tick keeps it quick); 1 only listens.
constexpr OnTheLine kLine[] = {{1, 3, "4800"}, {2, 0, "2400"}, {5, 0, "2400"}};

TEST(VrkctlOnALine, EachIdReachesItsOwnProcessorAndNoOther)
{
    std::vector<CSimLine::Device> devices;
    for (const OnTheLine& d : kLine)
        devices.push_back({d.modelIndex, d.id});
    CSimLine line(devices);
    std::string error;
    ASSERT_TRUE(line.Start(&error)) << error;
    auto device = [&](const char* command, const OnTheLine& d, std::vector<std::string> rest) {
        std::vector<std::string> args = {
            command, "--port", line.SlavePath(), "--id", std::to_string(d.id), "--model", d.model};
        args.insert(args.end(), rest.begin(), rest.end());
        return RunVrkctl(args);
    };

    constexpr int kProgram = 6;
    for (const OnTheLine& d : kLine) {
        if (d.id == 1) continue;
        const VrkctlResult stored =
            device("store", d, {std::to_string(kProgram), "Id " + std::to_string(d.id)});
        ASSERT_EQ(stored.status, 0) << d.id << ": " << stored.err;
    }
    for (const OnTheLine& d : kLine) {
        if (d.id == 1) continue;
        const VrkctlResult info = device("info", d, {});
        ASSERT_EQ(info.status, 0) << d.id << ": " << info.err;
        EXPECT_NE(info.out.find("model: " + std::string(d.model) + "\n"), std::string::npos)
            << info.out;
        const std::string name = "Id " + std::to_string(d.id);
        EXPECT_EQ(line.Processor(d.id)->Program(kProgram).m_strName, name) << d.id;
        EXPECT_NE(info.out.find("\n6: " + name), std::string::npos) << info.out;
        for (const auto& frame : line.Processor(d.id)->FrameLog())
            ASSERT_EQ(frame.bytes[2], d.id) << "a processor heard another's frame";
    }
    EXPECT_TRUE(line.Processor(1)->FrameLog().empty());
    EXPECT_EQ(line.Processor(1)->Program(kProgram).m_strName, "Program 06");

    // An id no processor on the line has: nothing answers.
    const VrkctlResult absent = device("info", OnTheLine{7, 0, "2400"}, {});
    EXPECT_EQ(absent.status, 1);
    EXPECT_NE(absent.err.find("Nothing answered on " + line.SlavePath() + ", device id 7."),
              std::string::npos)
        << absent.err;
    EXPECT_GT(line.UnaddressedFrameCount(), 0u);
}

} // namespace

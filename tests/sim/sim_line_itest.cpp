// Several simulated processors on one line, driven through the real serial port with the PC's
// own message builders and answer decoder, one device id at a time as a program on a shared
// line asks them: each processor answers only its own frames and keeps its own state.
#include "link/AnswerDecoder.h"
#include "link/ChannelBlock.h"
#include "link/Frame.h"
#include "link/LinkNotifications.h"
#include "link/ParameterMessages.h"
#include "model/Audio_Data.h"
#include "sim/SimFaultSwitches.h"
#include "sim/SimLine.h"
#include "support/SessionLink.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using Bytes = std::vector<uint8_t>;

// The line: three processors, two models.
struct OnTheLine
{
    int id;
    int modelIndex;
    const char* modelText;
};
constexpr OnTheLine kLine[] = {{1, 3, "4800"}, {2, 0, "2400"}, {5, 3, "4800"}};

class SimLineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(line.Start(&error)) << error;
    }

    // The PC's side of one processor: its message builders address that id.
    struct Pc
    {
        explicit Pc(int id) { set.SetAddress(id); }
        AnswerOutcome Take(const Bytes& frame)
        {
            const auto parsed = ParseFrame(frame);
            EXPECT_TRUE(parsed.has_value());
            if (!parsed) return {};
            return TakeAnswer(*parsed, {rxSet, rxImage, names, ident, model, levels, 8});
        }
        CAudio_Data set, rxSet;
        PackedProgram rxImage;
        std::array<std::string, kProgramCount> names;
        std::string ident, model;
        std::array<int, kLevelCount> levels{};
    };

    static std::vector<CSimLine::Device> Devices()
    {
        std::vector<CSimLine::Device> devices;
        for (const OnTheLine& d : kLine)
            devices.push_back({d.modelIndex, d.id});
        return devices;
    }

    CSimLine line{Devices()};
};

TEST_F(SimLineTest, EachProcessorAnswersOnlyItsOwnFramesAndReportsItsOwnModel)
{
    for (const OnTheLine& d : kLine) {
        SessionLink link(line.SlavePath()); // opened with this id, closed after it
        Pc pc(d.id);
        // Two level polls in a row, then the processor's identification comes unasked.
        for (int poll = 0; poll < 3; ++poll) {
            const Bytes answer = link.Ask(BuildLevelPoll(pc.set));
            ASSERT_FALSE(answer.empty()) << d.id;
            EXPECT_EQ(answer[2], d.id) << "answered by another address";
            pc.Take(answer);
        }
        EXPECT_EQ(pc.ident, "QZ_P_V1.0") << d.id;
        EXPECT_EQ(pc.model, d.modelText) << d.id;
    }
    for (const OnTheLine& d : kLine) {
        const auto log = line.Processor(d.id)->FrameLog();
        EXPECT_EQ(log.size(), 3u) << d.id;
        for (const auto& frame : log)
            EXPECT_EQ(frame.bytes[2], d.id) << "a processor heard another's frame";
    }
}

TEST_F(SimLineTest, EachProcessorKeepsItsOwnPrograms)
{
    constexpr int kProgram = 4, kOutput = 3;
    SessionLink link(line.SlavePath());
    for (const OnTheLine& d : kLine) {
        Pc pc(d.id);
        pc.set.Output(kOutput).SetGain(100 + d.id);
        const Bytes ack = link.Ask(BuildChannelData(pc.set, kChannelOutput, kProgram, kOutput));
        ASSERT_FALSE(ack.empty()) << d.id;
        EXPECT_EQ(ack[2], d.id);
    }
    for (const OnTheLine& d : kLine) {
        EXPECT_EQ(line.Processor(d.id)->Program(kProgram).m_outputs[kOutput].m_nGain, 100 + d.id)
            << d.id;
        Pc pc(d.id);
        pc.Take(
            link.Ask(BuildChannelRead(pc.set, kProgram, kChannelOutput, kOutput, kUploadReadCode)));
        EXPECT_EQ(pc.rxImage.m_outputs[kOutput].m_nGain, 100 + d.id) << d.id;
    }
}

TEST_F(SimLineTest, AFrameForAnAbsentIdGetsNoAnswer)
{
    SessionLink link(line.SlavePath());
    Pc absent(7), present(5);
    link.Send(BuildLevelPoll(absent.set));
    // The next answer on the line is the one to the frame written after it.
    const Bytes answer = link.Ask(BuildLevelPoll(present.set));
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer[2], 5);
    EXPECT_EQ(line.UnaddressedFrameCount(), 1u);
    for (const OnTheLine& d : kLine)
        EXPECT_EQ(line.Processor(d.id)->FrameLog().size(), d.id == 5 ? 1u : 0u) << d.id;
}

TEST_F(SimLineTest, AFaultNamingAnIdStrikesOnlyThatProcessor)
{
    CSimFaultPlan plan;
    std::string error;
    ASSERT_TRUE(plan.Add("silent-after=1@2", error)) << error;
    for (const OnTheLine& d : kLine)
        line.Processor(d.id)->SetFaults(plan.For(d.id).faults);

    SessionLink link(line.SlavePath());
    for (const OnTheLine& d : kLine) {
        Pc pc(d.id);
        const Bytes first = link.Ask(BuildLevelPoll(pc.set));
        ASSERT_FALSE(first.empty()) << d.id;
        EXPECT_EQ(first[2], d.id);
        CSimProcessor& processor = *line.Processor(d.id);
        link.Send(BuildLevelPoll(pc.set));
        ASSERT_TRUE(processor.WaitForFrames(2));
        EXPECT_EQ(processor.WithheldCount(), d.id == 2 ? 1 : 0) << d.id;
        if (d.id != 2) {
            const Bytes second = link.NextAnswer();
            ASSERT_FALSE(second.empty()) << d.id;
            EXPECT_EQ(second[2], d.id);
        }
    }
    // The silence of 2 left nothing on the line: the next answer is the one asked for.
    Pc pc(1);
    const Bytes answer = link.Ask(BuildLevelPoll(pc.set));
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer[2], 1);
}

// With every processor gone the line goes too; until then the others keep answering.
TEST_F(SimLineTest, AnUnpluggedProcessorLeavesTheOthersAnswering)
{
    line.Processor(2)->SetFaults(SimFaults{.unplugAfterFrames = 0});
    SessionLink link(line.SlavePath());
    Pc two(2), five(5);
    link.Send(BuildLevelPoll(two.set));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!line.Processor(2)->IsUnplugged() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    ASSERT_TRUE(line.Processor(2)->IsUnplugged());
    link.Send(BuildLevelPoll(two.set)); // nobody hears it now
    const Bytes answer = link.Ask(BuildLevelPoll(five.set));
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer[2], 5);
    EXPECT_FALSE(line.IsUnplugged());
}

} // namespace

/*
 * Drives a simulated processor through the program's own serial port classes, as the PC would. The
 * Pc helper writes each frame after a preamble and assembles answers from whatever bytes arrive.
 * The tests check what the simulator answers, which state it changes, and what it logs and sends.
 * They also check how it behaves under fault switches, random noise, a closed and reopened port,
 * and an unplug.
 */
#include "link/Frame.h"
#include "link/Serial.h"
#include "link/SerialWnd.h"
#include "sim/ChannelPayload.h"
#include "sim/SimProcessor.h"
#include "support/PostedMessages.h"

#include <chrono>
#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using Bytes = std::vector<uint8_t>;
using namespace SerialResult;

// Builds a frame with its header fields in the order type, address, program, kind, item, code, and
// copies its bytes out. The address defaults to 1, the fixture's device id.
Bytes Frame(uint8_t type, uint8_t program, uint8_t kind, uint8_t item, uint8_t code,
            const Bytes& payload, uint8_t address = 1)
{
    const auto message = BuildFrame({type, address, program, kind, item, code}, payload);
    const auto bytes = message->Frame();
    return Bytes(bytes.begin(), bytes.end());
}

// A read of system item 3 with eight zero bytes, which the simulator answers with levels.
Bytes LevelPoll(uint8_t address = 1)
{
    return Frame(kTypeRead, 0, kKindSystem, 3, 0, Bytes(8, 0), address);
}

// The PC's side, on the program's real serial port: writes as the link does (FF A5 A5, then
// the frame) and hunts the answer as the link does (0xFF, then 0xA5 starts a frame).
class Pc
{
public:
    // EXPECT rather than ASSERT, since a constructor cannot return early; a failed open is
    // recorded and the test goes on.
    explicit Pc(const std::string& path) { EXPECT_EQ(m_port.Open(path), kSuccess); }

    void Write(const Bytes& bytes)
    {
        ASSERT_EQ(m_port.Write(bytes.data(), bytes.size(), nullptr, 1000), kSuccess);
    }
    void Send(const Bytes& frame)
    {
        Write({0xFF, 0xA5, 0xA5});
        Write(frame);
    }
    // The next frame from the processor (empty when none comes within waitMs).
    Bytes Receive(int waitMs = 3000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (std::chrono::steady_clock::now() < until) {
            // Bytes left over from an earlier read are searched first, so a second frame that
            // arrived along with the first is returned without another read.
            if (Bytes frame = TakeFrame(); !frame.empty()) return frame;
            uint8_t chunk[150];
            size_t n = 0;
            // Reads at most 150 bytes, waiting up to 80 ms; when nothing came, it waits up to 20
            // ms for a port event before the next pass.
            m_port.Read(chunk, sizeof chunk, &n, 80);
            m_rx.insert(m_rx.end(), chunk, chunk + n);
            if (n == 0) m_port.WaitEvent(20);
            m_port.GetEventType();
        }
        return {};
    }
    Bytes Ask(const Bytes& frame, int waitMs = 3000)
    {
        Send(frame);
        return Receive(waitMs);
    }
    CSerialEx& Port() { return m_port; }

private:
    Bytes TakeFrame()
    {
        // Looks for 0xFF followed by kFrameStart; the returned frame starts at kFrameStart, so the
        // 0xFF is not part of it.
        for (size_t i = 0; i + 1 < m_rx.size(); ++i) {
            if (m_rx[i] != 0xFF || m_rx[i + 1] != kFrameStart) continue;
            const std::span<const uint8_t> rest(m_rx.data() + i + 1, m_rx.size() - i - 1);
            // An incomplete header or body returns empty and erases nothing, so the bytes wait for
            // the next read. The first marker found decides, even if a later one would be
            // complete.
            if (rest.size() < size_t(kFrameHeaderSize)) return {};
            // The frame's total length comes from the header byte at offset 8.
            const size_t length = size_t(FrameLengthFor(rest[8]));
            if (rest.size() < length) return {};
            Bytes frame(rest.begin(), rest.begin() + long(length));
            // Erases everything through the frame's end, junk before the marker included: with the
            // marker at i = 3 and a 20-byte frame, 3 + 1 + 20 = 24 bytes go.
            m_rx.erase(m_rx.begin(), m_rx.begin() + long(i + 1 + length));
            return frame;
        }
        return {};
    }

    CSerialEx m_port;
    Bytes m_rx;
};

struct Answer
{
    FrameHeader header;
    Bytes payload;
};

Answer Parse(const Bytes& frame)
{
    const auto parsed = ParseFrame(frame);
    // A bad frame is recorded as a failure and gives an empty Answer, so the test goes on and
    // fails its own checks.
    EXPECT_TRUE(parsed.has_value()) << "not a good frame, " << frame.size() << " bytes";
    if (!parsed) return {};
    return {parsed->header, Bytes(parsed->payload.begin(), parsed->payload.end())};
}

class Simulator : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(sim.Start()); }

    // The first argument is the model index and the second the device id, as the model test below
    // uses them with id 7.
    CSimProcessor sim{3, 1};
};

TEST_F(Simulator, AnswersALevelPollThroughTheRealSerialPort)
{
    Pc pc(sim.SlavePath());
    const Answer answer = Parse(pc.Ask(LevelPoll()));
    EXPECT_EQ(answer.header.type, kTypeData);
    EXPECT_EQ(answer.header.kind, kKindSystem);
    EXPECT_EQ(answer.header.item, 3);
    // Twelve levels: four inputs, then eight outputs, as the model test reads them.
    ASSERT_EQ(answer.payload.size(), 12u);
    for (uint8_t v : answer.payload)
        EXPECT_TRUE(v <= 8 || (v >= 16 && v <= 24)) << int(v);
    // The levels move from one poll to the next.
    EXPECT_NE(Parse(pc.Ask(LevelPoll())).payload, answer.payload);

    // The log holds frames as heard, without the preamble, so the first entry equals the poll's
    // bytes.
    const auto log = sim.FrameLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].bytes, LevelPoll());
    EXPECT_LE(log[0].time, log[1].time);
}

TEST_F(Simulator, AMutedChannelReportsSilence)
{
    Pc pc(sim.SlavePath());
    // Mute output 3 (CH3) and input B through the channel-parameter message, as the PC does.
    pc.Ask(Frame(kTypeWrite, 0, kKindOutput, 2, 6, {0, 1, 0, 0, 0x90, 1, 1, 0}));
    pc.Ask(Frame(kTypeWrite, 0, kKindInput, 1, 6, {0, 1, 0, 0, 0x90, 1, 0, 0}));
    ASSERT_EQ(sim.Program(0).m_outputs[2].m_bOn, 0);
    bool othersMoved = false;
    for (int poll = 0; poll < 20; ++poll) {
        const Answer levels = Parse(pc.Ask(LevelPoll()));
        if (levels.header.item != 3) continue; // an unasked report in place of the levels
        ASSERT_EQ(levels.payload.size(), 12u);
        // Output index 2 is at level 4 + 2, and input index 1 at level 1.
        EXPECT_EQ(levels.payload[4 + 2], 0) << "poll " << poll;
        EXPECT_EQ(levels.payload[1], 0) << "poll " << poll;
        othersMoved = othersMoved || levels.payload[4 + 3] >= 16;
    }
    EXPECT_TRUE(othersMoved); // the channels still on keep peaking
}

TEST_F(Simulator, AcknowledgesWritesAndAppliesThem)
{
    Pc pc(sim.SlavePath());
    // Input 0 on, polarity +, delay 0x0102, gain 0x0123, echo 1.
    Answer ack = Parse(pc.Ask(Frame(kTypeWrite, 0, kKindInput, 0, 6, {1, 1, 2, 1, 0x23, 1, 1, 0})));
    EXPECT_EQ(ack.header.type, kTypeAck);
    const PackedInChannel input = sim.Program(0).m_inputs[0];
    EXPECT_EQ(input.m_nDelay, 0x0102);
    EXPECT_EQ(input.m_nGain, 0x0123);
    EXPECT_EQ(input.m_nEcho, 1);

    // Output 7 limiter, then crossover, then band 2, then name.
    pc.Ask(Frame(kTypeWrite, 0, kKindOutput, 7, 8, {0x10, 0x01, 9, 3, 0, 0, 0, 0}));
    pc.Ask(Frame(kTypeWrite, 0, kKindOutput, 7, 7, {0x50, 0, 1, 2, 0x10, 0x27, 2, 3}));
    pc.Ask(Frame(kTypeWrite, 0, kKindOutput, 7, 2, {0x2C, 0x01, 0xE8, 0x03, 10, 0, 1, 2}));
    pc.Ask(Frame(kTypeWrite, 0, kKindOutput, 7, 9, {'S', 'u', 'b', 0, 0, 0, 0, 0}));
    const PackedOutChannel output = sim.Program(0).m_outputs[7];
    EXPECT_EQ(output.m_nLimThreshold, 0x110);
    EXPECT_EQ(output.m_nLimAttack, 9);
    EXPECT_EQ(output.m_nLimRelease, 3);
    EXPECT_EQ(output.m_nHighPassFreq, 80);
    EXPECT_EQ(output.m_nLowPassFreq, 10000);
    EXPECT_EQ(output.m_nLowPassSlope, 3);
    EXPECT_EQ(output.m_bands[2], (PackedBand{300, 1000, 10, 1, 2}));
    EXPECT_EQ(output.m_strName, "Sub");

    // Generator, LED mode, delay unit and temperature.
    pc.Ask(Frame(kTypeWrite, 0, kKindSystem, 1, 0, {2, 0xE8, 0x03, 0, 0, 0, 0, 0}));
    pc.Ask(Frame(kTypeWrite, 0, kKindSystem, 19, 0, {1}));
    pc.Ask(Frame(kTypeWrite, 0, kKindSystem, 20, 0, {2, 80}));
    const SimSettings settings = sim.Settings();
    EXPECT_EQ(settings.genType, 2);
    EXPECT_EQ(settings.genFreq, 1000);
    EXPECT_EQ(settings.ledMode, 1);
    EXPECT_EQ(settings.delayUnit, 2);
    EXPECT_EQ(settings.temperature, 80);
}

TEST_F(Simulator, StoresUploadsRecallsAndErasesPrograms)
{
    Pc pc(sim.SlavePath());
    PackedOutChannel stored;
    stored.m_nGain = 222;
    stored.m_nSources = 0x0F;
    stored.m_strName = "Top L";
    const Bytes data = EncodeOutputData(stored);
    // A write addressed to program 5 changes the stored program 5, not the working state in
    // program 0.
    EXPECT_EQ(Parse(pc.Ask(Frame(kTypeWrite, 5, kKindOutput, 2, 0, data))).header.type, kTypeAck);
    // The name is padded with spaces to 15 bytes, and the stored name drops the padding.
    pc.Ask(Frame(kTypeWrite, 5, kKindSystem, 0, 0, TextField("Concert", 15, ' ')));
    EXPECT_EQ(sim.Program(5).m_outputs[2], stored);
    EXPECT_EQ(sim.Program(5).m_strName, "Concert");

    // An upload read (code 119) answers the stored channel and leaves the working state.
    const Answer upload = Parse(pc.Ask(Frame(kTypeRead, 5, kKindOutput, 2, 119, Bytes(8, 0))));
    EXPECT_EQ(upload.header.code, 119);
    EXPECT_EQ(upload.header.program, 5);
    EXPECT_EQ(upload.payload, data);
    EXPECT_NE(sim.Program(0).m_outputs[2], stored);

    // A recall read (code 0) makes the program's channel the working state.
    const Answer name = Parse(pc.Ask(Frame(kTypeRead, 5, kKindSystem, 0, 0, Bytes(8, 0))));
    // The name read answers 14 bytes, seven letters and seven spaces, matching the length system
    // item 0 has in the next test.
    EXPECT_EQ(std::string(name.payload.begin(), name.payload.end()), "Concert       ");
    pc.Ask(Frame(kTypeRead, 5, kKindOutput, 2, 0, Bytes(8, 0)));
    EXPECT_EQ(sim.Program(0).m_outputs[2], stored);

    pc.Ask(Frame(kTypeWrite, 5, kKindSystem, 0, 0, Bytes(15, 0)));
    EXPECT_EQ(sim.Program(5).m_strName, "");
}

TEST_F(Simulator, AnswersEverySystemItemTheLinkReads)
{
    Pc pc(sim.SlavePath());
    struct Case
    {
        uint8_t item;
        size_t length;
    };
    const Case cases[] = {{0, 14}, {1, 8}, {2, 8}, {3, 12}, {16, 108}, {17, 108}, {19, 1}, {20, 2}};
    for (const auto& c : cases) {
        const Answer answer =
            Parse(pc.Ask(Frame(kTypeRead, 0, kKindSystem, c.item, 0, Bytes(8, 0))));
        EXPECT_EQ(answer.header.type, kTypeData) << int(c.item);
        EXPECT_EQ(answer.header.item, c.item);
        EXPECT_EQ(answer.payload.size(), c.length) << int(c.item);
    }
    const Answer input = Parse(pc.Ask(Frame(kTypeRead, 0, kKindInput, 3, 0, Bytes(8, 0))));
    EXPECT_EQ(input.payload, EncodeInputData(sim.Program(0).m_inputs[3]));
    EXPECT_EQ(input.payload.size(), 64u);
}

TEST_F(Simulator, ReportsIdentificationAndProgramCountOnceTheLinkIsIdle)
{
    Pc pc(sim.SlavePath());
    // A transfer: no unasked frame comes between its answers.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Parse(pc.Ask(Frame(kTypeRead, 0, kKindSystem, 19, 0, Bytes(8, 0)))).header.item,
                  19);
    EXPECT_EQ(Parse(pc.Ask(LevelPoll())).header.item, 3);
    EXPECT_EQ(Parse(pc.Ask(LevelPoll())).header.item, 3);
    // The third poll in a row is answered by the identification, item 21, and the fourth by the
    // program count, item 4.
    const Answer ident = Parse(pc.Ask(LevelPoll()));
    EXPECT_EQ(ident.header.item, 21);
    EXPECT_EQ(std::string(ident.payload.begin(), ident.payload.end()), "QZ_P4800_V1.0");
    const Answer count = Parse(pc.Ask(LevelPoll()));
    EXPECT_EQ(count.header.item, 4);
    EXPECT_EQ(count.payload, Bytes{20});
    // Once per connection: after that the polls get levels again.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Parse(pc.Ask(LevelPoll())).header.item, 3);

    // Each report stands apart from the frames around it, so that the PC reads it on its own
    // (the rest of a read after a frame's end is dropped).
    ASSERT_TRUE(sim.WaitForSent(11)); // the PC may read an answer before it is counted
    const auto sent = sim.SentLog();
    ASSERT_EQ(sent.size(), 11u);
    for (size_t i : {size_t(6), size_t(7)}) {
        EXPECT_GE(sent[i].time - sent[i - 1].time, std::chrono::milliseconds(150)) << i;
        EXPECT_GE(sent[i + 1].time - sent[i].time, std::chrono::milliseconds(150)) << i;
    }
}

TEST(SimulatorModels, EveryModelNamesItselfAndFillsOnlyItsChannels)
{
    struct Case
    {
        const char* model;
        int inputs, outputs;
    };
    const Case cases[] = {{"2400", 2, 4}, {"26", 2, 6}, {"3600", 3, 6}, {"48", 4, 8}};
    for (const auto& c : cases) {
        // ModelIndexOf maps a model's text to the index the constructor takes, here paired with
        // device id 7.
        const auto index = CSimProcessor::ModelIndexOf(c.model);
        ASSERT_TRUE(index.has_value()) << c.model;
        CSimProcessor sim(*index, 7);
        EXPECT_EQ(sim.InputCount(), c.inputs);
        EXPECT_EQ(sim.OutputCount(), c.outputs);
        sim.SetIdentText("QZ_P_V1.1");
        ASSERT_TRUE(sim.Start());
        Pc pc(sim.SlavePath());
        for (int i = 0; i < 2; ++i)
            pc.Ask(LevelPoll(7));
        const Answer ident = Parse(pc.Ask(LevelPoll(7)));
        const std::string text(ident.payload.begin(), ident.payload.end());
        // Four model characters go after the ident's first four, so QZ_P_V1.1 becomes QZ_P, then
        // the model, then _V1.1. Only the first two are compared, since models such as 26 and 48
        // are two characters long.
        EXPECT_EQ(text.substr(4, 4).substr(0, 2), std::string(c.model).substr(0, 2));
        EXPECT_EQ(text.substr(0, 4) + text.substr(8), "QZ_P_V1.1");
        const auto levels = sim.Levels();
        // Levels past the model's channel counts stay zero: inputs fill slots 0 to 3 and outputs
        // slots 4 to 11.
        for (int i = c.inputs; i < 4; ++i)
            EXPECT_EQ(levels[size_t(i)], 0) << c.model;
        for (int o = c.outputs; o < 8; ++o)
            EXPECT_EQ(levels[size_t(4 + o)], 0) << c.model;
    }
    EXPECT_FALSE(CSimProcessor::ModelIndexOf("5000").has_value());
}

TEST_F(Simulator, AnswersOnlyItsOwnDeviceId)
{
    Pc pc(sim.SlavePath());
    // No answer comes within 300 ms, yet the log below counts both frames: the processor logs
    // frames addressed to other ids too.
    EXPECT_TRUE(pc.Ask(LevelPoll(2), 300).empty());
    EXPECT_FALSE(pc.Ask(LevelPoll(1)).empty());
    EXPECT_EQ(sim.FrameLog().size(), 2u);
}

TEST_F(Simulator, FaultSwitches)
{
    Pc pc(sim.SlavePath());
    sim.SetModelText("2400");
    sim.SetIdentText("QZ_X_V2.0");
    pc.Ask(LevelPoll());
    pc.Ask(LevelPoll());
    const Answer ident = Parse(pc.Ask(LevelPoll()));
    // SetModelText and SetIdentText together give QZ_X, then 2400, then _V2.0.
    EXPECT_EQ(std::string(ident.payload.begin(), ident.payload.end()), "QZ_X2400_V2.0");
    // Takes the program-count report, so the next polls get levels.
    pc.Ask(LevelPoll());

    sim.CorruptNextCheckByte();
    EXPECT_FALSE(IsGoodFrame(pc.Ask(LevelPoll())));
    EXPECT_TRUE(IsGoodFrame(pc.Ask(LevelPoll())));

    SimFaults faults;
    faults.garbageBetweenFrames = true;
    faults.splitParts = 3;
    faults.splitDelayMs = 30;
    faults.answerDelayMs = 20;
    // Garbage, a three-way split 30 ms apart and a 20 ms delay still leave good frames, since the
    // Pc helper skips junk and collects the parts.
    sim.SetFaults(faults);
    EXPECT_TRUE(IsGoodFrame(pc.Ask(LevelPoll())));
    EXPECT_TRUE(IsGoodFrame(pc.Ask(LevelPoll())));

    faults = {};
    faults.silentAfterFrames = 1;
    sim.SetFaults(faults);
    EXPECT_TRUE(IsGoodFrame(pc.Ask(LevelPoll())));
    EXPECT_TRUE(pc.Ask(LevelPoll(), 300).empty());
    // Four identification polls, two corruption polls, two fault polls and two silence polls make
    // 10.
    EXPECT_EQ(sim.FrameLog().size(), 10u); // a silent processor still logs what it hears
}

TEST_F(Simulator, SurvivesAnyByteSequence)
{
    Pc pc(sim.SlavePath());
    // A fixed seed makes the noise the same on every run.
    std::mt19937 random(4);
    Bytes noise(20000);
    for (auto& b : noise)
        b = uint8_t(random());
    // Frame starts without their frames, and a frame that announces more than follows.
    const Bytes starts = {0xFF, 0xA5, 0xA5, 0xA5, 0xA1, 0x01, 0x00, 0x03, 0x00, 0x00, 0xFF};
    noise.insert(noise.begin() + 5000, starts.begin(), starts.end());
    pc.Write(noise);
    // Only that some answer comes is checked here; the next poll must then be a good frame.
    EXPECT_FALSE(pc.Ask(LevelPoll()).empty());
    EXPECT_GT(sim.BadFrameCount(), 0u);
    EXPECT_TRUE(IsGoodFrame(pc.Ask(LevelPoll())));
    EXPECT_TRUE(sim.IsRunning());
}

TEST_F(Simulator, KeepsTheLineWhileNoProgramHasThePortAndCanBeUnplugged)
{
    {
        Pc pc(sim.SlavePath());
        EXPECT_FALSE(pc.Ask(LevelPoll()).empty());
    }
    // The port was closed and opened again: the processor still answers.
    Pc again(sim.SlavePath());
    EXPECT_FALSE(again.Ask(LevelPoll()).empty());

    PostedMessages owner; // outlives the port, whose listener posts to it
    CSerialWnd port;
    // The helper's port is closed first so that CSerialWnd can open the same slave path.
    again.Port().Close();
    ASSERT_EQ(port.Open(sim.SlavePath(), &owner), kSuccess);
    sim.Unplug();
    // The unplug reaches the owner as a posted message whose wParam carries the hangup error.
    ASSERT_TRUE(owner.WaitForPosted(1));
    const uintptr_t event = owner.Posted().front().wParam;
    EXPECT_TRUE(CSerialWnd::ErrorsOf(event) & CSerial::EErrorHangup);
    EXPECT_FALSE(sim.IsRunning());
}

} // namespace

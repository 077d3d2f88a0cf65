// The catalogue and the decoders against the simulated processor, over a real pseudo-terminal:
// every frame the PC builds is taken by a processor written separately from the same rules,
// and every answer it gives is decoded back.
#include "link/AnswerDecoder.h"
#include "link/ChangeSearch.h"
#include "link/ChannelBlock.h"
#include "link/LinkNotifications.h"
#include "link/ParameterMessages.h"
#include "model/Audio_Data.h"
#include "sim/SimProcessor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The PC's end of the line in raw mode: writes FF A5 A5 before each frame, hunts answers by
// 0xFF followed by 0xA5.
class RawLine
{
public:
    // O_NOCTTY keeps the pseudo-terminal from becoming the controlling terminal, and cfmakeraw
    // stops any byte translation; a failed open leaves m_fd negative, which IsOpen reports and
    // SetUp asserts on.
    explicit RawLine(const std::string& path) : m_fd(::open(path.c_str(), O_RDWR | O_NOCTTY))
    {
        termios tio{};
        if (m_fd >= 0 && ::tcgetattr(m_fd, &tio) == 0) {
            ::cfmakeraw(&tio);
            ::tcsetattr(m_fd, TCSANOW, &tio);
        }
    }
    ~RawLine()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool IsOpen() const { return m_fd >= 0; }

    // Writes the message and returns the processor's answer frame (empty when none came).
    Bytes Ask(const MessagePtr& message)
    {
        EXPECT_TRUE(message);
        if (!message) return {};
        Bytes out(kWritePrefix.begin(), kWritePrefix.end());
        out.insert(out.end(), message->Frame().begin(), message->Frame().end());
        EXPECT_EQ(::write(m_fd, out.data(), out.size()), static_cast<ssize_t>(out.size()));
        return Receive();
    }

private:
    Bytes Receive()
    {
        // Waits up to 3 seconds; a frame already buffered is taken before polling again, and each
        // poll waits at most 50 ms before the deadline is checked.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < until) {
            if (Bytes frame = TakeFrame(); !frame.empty()) return frame;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            uint8_t chunk[150];
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n > 0) m_rx.insert(m_rx.end(), chunk, chunk + n);
        }
        return {};
    }
    Bytes TakeFrame()
    {
        // The frame begins at the byte after 0xFF; its header must be there before the byte at
        // offset 8 is read for FrameLengthFor, and an incomplete frame returns nothing and stays
        // buffered for the next read.
        for (size_t i = 0; i + 1 < m_rx.size(); ++i) {
            if (m_rx[i] != 0xFF || m_rx[i + 1] != kFrameStart) continue;
            const size_t start = i + 1;
            if (m_rx.size() - start < static_cast<size_t>(kFrameHeaderSize)) return {};
            const size_t length = static_cast<size_t>(FrameLengthFor(m_rx[start + 8]));
            if (m_rx.size() - start < length) return {};
            Bytes frame(m_rx.begin() + static_cast<ptrdiff_t>(start),
                        m_rx.begin() + static_cast<ptrdiff_t>(start + length));
            // Everything before the frame's end is erased, so noise ahead of the lead byte is
            // dropped with it.
            m_rx.erase(m_rx.begin(), m_rx.begin() + static_cast<ptrdiff_t>(start + length));
            return frame;
        }
        return {};
    }

    int m_fd;
    Bytes m_rx;
};

// A set with every kind of value away from its default.
void MakeBusy(CAudio_Data& set)
{
    // Values depend on the channel index so a channel swap shows: input 3 gets gain 303, delay 300
    // and polarity 1, and output 4 gets a high-pass at 40 + 40 = 80, a low-pass at 18000 - 4000 =
    // 14000 and band 4 at 250 * 5 = 1250, the values checked after upload.
    for (int i = 0; i < set.InputCount(); ++i) {
        auto& in = set.Input(i);
        in.SetName("In " + std::to_string(i));
        in.SetGain(300 + i);
        in.SetDelay(100 * i);
        in.SetPolarity(i % 2);
        for (int j = 0; j < 6; ++j) {
            in.Band(j).SetFreq(60 + 1000 * j + i);
            in.Band(j).SetGainStep(280 + 5 * j);
            in.Band(j).SetBandwidthStep(10 * j + i);
        }
    }
    for (int i = 0; i < set.OutputCount(); ++i) {
        auto& out = set.Output(i);
        out.SetName("Out " + std::to_string(i));
        out.SetGain(380 + i);
        out.SetSources(1 << (i % 4));
        out.SetOn(i % 3 != 0);
        out.Band(i % 6).SetType(1 + i % 2);
        out.Band(i % 6).SetGainStep(330);
        out.Band(i % 6).SetFreq(250 * (i + 1));
        out.HighPass().SetFreq(40 + 10 * i);
        out.HighPass().SetFamily(i % 3);
        out.HighPass().SetSlope(i % 4);
        out.LowPass().SetFreq(18000 - 1000 * i);
        out.LowPass().SetSlope(3 - i % 4);
        out.SetLimThreshold(100 + i);
        out.SetLimAttack(i);
        out.SetLimRelease(i % 6);
    }
    set.SetAddress(1);
}

class WireAgainstSimulator : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.Start());
        line = std::make_unique<RawLine>(sim.SlavePath());
        ASSERT_TRUE(line->IsOpen());
    }

    // A missing or unparsable answer fails the test but returns DropFrame so the caller goes on; a
    // good frame is decoded by TakeAnswer into the fixture members that target refers to.
    AnswerOutcome Exchange(const MessagePtr& message)
    {
        const Bytes answer = line->Ask(message);
        const auto frame = ParseFrame(answer);
        EXPECT_TRUE(frame) << "no good answer";
        if (!frame) {
            AnswerOutcome none;
            none.action = AnswerAction::DropFrame;
            return none;
        }
        return TakeAnswer(*frame, target);
    }
    // An acknowledged message is one the decoder removes from the head with no problem reported.
    void ExpectAcknowledged(const MessagePtr& message)
    {
        const auto outcome = Exchange(message);
        EXPECT_EQ(outcome.action, AnswerAction::RemoveHead);
        EXPECT_EQ(outcome.problem, AnswerProblem::None);
    }

    CSimProcessor sim{3, 1};
    std::unique_ptr<RawLine> line;
    CAudio_Data rxSet;
    PackedProgram rxImage;
    std::array<std::string, kProgramCount> names;
    std::string ident;
    std::string model;
    std::array<int, kLevelCount> levels{};
    // target holds references to the members declared above it, so those are constructed first;
    // decoded answers land in rxSet, rxImage, names, ident, model and levels.
    AnswerTarget target{rxSet, rxImage, names, ident, model, levels, 8};
};

TEST_F(WireAgainstSimulator, StoredProgramComesBackByUpload)
{
    CAudio_Data set;
    MakeBusy(set);
    set.SetName("Round trip");
    // Program 9 is written channel by channel and then named, after which sim.Program(9) shows
    // what the processor stored.
    for (int i = 0; i < set.InputCount(); ++i)
        ExpectAcknowledged(BuildChannelData(set, kChannelInput, 9, i));
    for (int i = 0; i < set.OutputCount(); ++i)
        ExpectAcknowledged(BuildChannelData(set, kChannelOutput, 9, i));
    ExpectAcknowledged(BuildProgramName(set, 9));

    const PackedProgram stored = sim.Program(9);
    EXPECT_EQ(stored.m_strName, "Round trip");
    EXPECT_EQ(stored.m_outputs[4].m_nHighPassFreq, 80);
    EXPECT_EQ(stored.m_outputs[4].m_nLowPassFreq, 14000);
    EXPECT_EQ(stored.m_outputs[4].m_bands[4], (PackedBand{330, 1250, 0, 0, 1}));
    EXPECT_EQ(stored.m_inputs[3].m_strName, "In 3");

    // Upload reads fill rxImage; the last output read is the one that reports the whole program,
    // with its number 9 in wParam.
    for (int i = 0; i < set.InputCount(); ++i)
        Exchange(BuildChannelRead(set, 9, kChannelInput, i, kUploadReadCode));
    AnswerOutcome last;
    for (int i = 0; i < set.OutputCount(); ++i)
        last = Exchange(BuildChannelRead(set, 9, kChannelOutput, i, kUploadReadCode));
    EXPECT_EQ(last.notification, WM_LINK_PROGRAM);
    EXPECT_EQ(last.wParam, 9u);
    EXPECT_EQ(rxImage.m_inputs, stored.m_inputs);
    EXPECT_EQ(rxImage.m_outputs, stored.m_outputs);

    EXPECT_EQ(Exchange(BuildSystemRead(set, kSystemProgramName, 9)).action,
              AnswerAction::RemoveHead);
    EXPECT_EQ(names[9], "Round trip");
}

TEST_F(WireAgainstSimulator, PendingChangesReachTheWorkingStateAndARecallBringsThemBack)
{
    CAudio_Data set;
    set.SetAddress(1);
    ClearAllChanges(set);
    MakeBusy(set);
    int sent = 0;
    // NextPendingMessage yields change messages until nothing is pending and the level poll, a
    // read message, comes instead; the limit of 400 stops a queue that never empties.
    for (;; ++sent) {
        auto message = NextPendingMessage(set);
        ASSERT_TRUE(message);
        if (message->Bytes()[1] == kTypeRead) break; // the level poll: nothing left
        ExpectAcknowledged(message);
        ASSERT_LT(sent, 400);
    }
    EXPECT_GT(sent, 12 + 8 * 6);

    // Channel reads of the working state go into rxSet, and the last output read reports the
    // recall, after which every value is compared with the set that was sent.
    for (int i = 0; i < set.InputCount(); ++i)
        Exchange(BuildChannelRead(set, 0, kChannelInput, i, kChannelReadCode));
    AnswerOutcome last;
    for (int i = 0; i < set.OutputCount(); ++i)
        last = Exchange(BuildChannelRead(set, 0, kChannelOutput, i, kChannelReadCode));
    EXPECT_EQ(last.notification, WM_LINK_RECALLED);

    for (int i = 0; i < set.InputCount(); ++i) {
        const auto& want = set.Input(i);
        const auto& got = rxSet.Input(i);
        EXPECT_EQ(got.Name(), want.Name()) << i;
        EXPECT_EQ(got.Gain(), want.Gain()) << i;
        EXPECT_EQ(got.Delay(), want.Delay()) << i;
        EXPECT_EQ(got.Polarity(), want.Polarity()) << i;
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(got.Band(j).Freq(), want.Band(j).Freq()) << i << "/" << j;
            EXPECT_EQ(got.Band(j).GainCode(), want.Band(j).GainCode()) << i << "/" << j;
            EXPECT_EQ(got.Band(j).BandwidthCode(), want.Band(j).BandwidthCode());
        }
    }
    for (int i = 0; i < set.OutputCount(); ++i) {
        const auto& want = set.Output(i);
        const auto& got = rxSet.Output(i);
        EXPECT_EQ(got.Name(), want.Name()) << i;
        EXPECT_EQ(got.Gain(), want.Gain()) << i;
        EXPECT_EQ(got.On(), want.On()) << i;
        EXPECT_EQ(got.Sources(), want.Sources()) << i;
        EXPECT_EQ(got.Band(i % 6).Type(), want.Band(i % 6).Type()) << i;
        EXPECT_EQ(got.Band(i % 6).Freq(), want.Band(i % 6).Freq()) << i;
        // The octave steps ended on the target frequency.
        EXPECT_EQ(got.HighPass().Freq(), want.HighPass().Freq()) << i;
        EXPECT_EQ(got.HighPass().Family(), want.HighPass().Family()) << i;
        EXPECT_EQ(got.HighPass().Slope(), want.HighPass().Slope()) << i;
        EXPECT_EQ(got.LowPass().Freq(), want.LowPass().Freq()) << i;
        EXPECT_EQ(got.LowPass().Slope(), want.LowPass().Slope()) << i;
        EXPECT_EQ(got.LimThreshold(), want.LimThreshold()) << i;
        EXPECT_EQ(got.LimAttack(), want.LimAttack()) << i;
        EXPECT_EQ(got.LimRelease(), want.LimRelease()) << i;
    }
}

TEST_F(WireAgainstSimulator, DeviceSettingsLevelsAndTheUnaskedIdentification)
{
    CAudio_Data set;
    set.SetAddress(1);
    set.SetGenType(1);
    set.SetGenFreq(440);
    set.SetLedMode(1);
    set.SetDelayUnit(2);
    set.SetTemperature(77);
    for (int item : {kSystemGenerator, kSystemLedMode, kSystemDelayUnit})
        ExpectAcknowledged(BuildSystem(set, item));
    const SimSettings settings = sim.Settings();
    EXPECT_EQ(settings.genType, 1);
    EXPECT_EQ(settings.genFreq, 440);
    EXPECT_EQ(settings.ledMode, 1);
    EXPECT_EQ(settings.delayUnit, 2);
    EXPECT_EQ(settings.temperature, 77);

    // Each read is taken as answered; the delay-unit read, asked last, reports the settings as a
    // whole.
    for (int item : {kSystemGenerator, kSystemInterface, kSystemInformation, kSystemLedMode})
        EXPECT_EQ(Exchange(BuildSystemRead(set, item, 0)).action, AnswerAction::RemoveHead);
    EXPECT_EQ(Exchange(BuildSystemRead(set, kSystemDelayUnit, 0)).notification, WM_LINK_SETTINGS);
    EXPECT_EQ(rxSet.GenFreq(), 440);
    EXPECT_EQ(rxSet.LedMode(), 1);
    EXPECT_EQ(rxSet.DelayUnit(), 2);
    EXPECT_EQ(rxSet.Temperature(), 77);
    EXPECT_EQ(rxSet.Interface(0), "RS-232 9600 8N1");
    EXPECT_EQ(rxSet.Info(1), "Firmware V1.0");

    // While the link polls, the processor reports its identification and program count.
    bool identified = false;
    // The identification comes in reply to a level poll; up to 8 polls are made, and every poll
    // that does not bring it must bring levels.
    for (int k = 0; k < 8 && !identified; ++k) {
        const auto outcome = Exchange(BuildLevelPoll(set));
        EXPECT_EQ(outcome.action, AnswerAction::RemoveHead);
        identified = outcome.notification == WM_LINK_IDENT;
        if (!identified) {
            EXPECT_EQ(outcome.notification, WM_LINK_LEVELS);
        }
    }
    EXPECT_TRUE(identified);
    EXPECT_EQ(ident, "QZ_P_V1.0");
    EXPECT_EQ(model, "4800");
    for (int v : levels)
        EXPECT_TRUE(v <= 8 || (v >= 16 && v <= 24)) << v;
}

} // namespace

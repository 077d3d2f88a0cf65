// The PC's own message builders and answer decoder against the simulated processor, through
// the real serial port: both sides agree on every byte of the channel blocks and system items.
#include "link/AnswerDecoder.h"
#include "link/ChannelBlock.h"
#include "link/Frame.h"
#include "link/LinkNotifications.h"
#include "link/ParameterMessages.h"
#include "link/SerialEx.h"
#include "model/Audio_Data.h"
#include "sim/ChannelPayload.h"
#include "sim/SimProcessor.h"

#include <chrono>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes a message as the session does and hunts the processor's answer as the session does.
class Link
{
public:
    explicit Link(const std::string& path)
    {
        EXPECT_EQ(m_port.Open(path), SerialResult::kSuccess);
        EXPECT_EQ(m_port.Setup(9600), SerialResult::kSuccess);
    }

    Bytes Ask(const MessagePtr& message)
    {
        static constexpr uint8_t prefix[] = {0xFF, 0xA5, 0xA5};
        m_port.Write(prefix, sizeof prefix, nullptr, 150);
        m_port.Write(message->Bytes(), size_t(message->Length()), nullptr, 150);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        Bytes rx;
        while (std::chrono::steady_clock::now() < until) {
            uint8_t chunk[150];
            size_t n = 0;
            m_port.Read(chunk, sizeof chunk, &n, 80);
            rx.insert(rx.end(), chunk, chunk + n);
            for (size_t i = 0; i + 1 < rx.size(); ++i) {
                if (rx[i] != 0xFF || rx[i + 1] != kFrameStart) continue;
                const Bytes frame(rx.begin() + long(i + 1), rx.end());
                if (frame.size() >= size_t(kFrameHeaderSize) &&
                    frame.size() >= size_t(FrameLengthFor(frame[8])))
                    return Bytes(frame.begin(), frame.begin() + FrameLengthFor(frame[8]));
            }
            if (n == 0) m_port.WaitEvent(20);
        }
        return {};
    }

private:
    CSerialEx m_port;
};

class SimulatorAndLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.Start());
        set.SetAddress(1);
    }

    AnswerOutcome Take(const Bytes& frame)
    {
        const auto parsed = ParseFrame(frame);
        EXPECT_TRUE(parsed.has_value());
        if (!parsed) return {};
        return TakeAnswer(*parsed, {rxSet, rxImage, names, ident, model, levels, 8});
    }

    CSimProcessor sim{3, 1};
    CAudio_Data set;
    CAudio_Data rxSet;
    PackedProgram rxImage;
    std::array<std::string, kProgramCount> names;
    std::string ident, model;
    std::array<int, kLevelCount> levels{};
};

TEST_F(SimulatorAndLink, StoredChannelsComeBackByteForByteInAnUpload)
{
    Link link(sim.SlavePath());
    set.Output(3).SetGain(250);
    set.Output(3).SetDelay(100);
    set.Output(3).SetName("Bass");
    set.Input(1).SetGain(300);
    set.Input(1).SetName("Mic 2");

    for (const auto& [kind, index] : {std::pair{kChannelOutput, 3}, std::pair{kChannelInput, 1}}) {
        const MessagePtr store = BuildChannelData(set, kind, 4, index);
        ASSERT_NE(store, nullptr);
        const Bytes ack = link.Ask(store);
        ASSERT_FALSE(ack.empty());
        EXPECT_EQ(Take(ack).action, AnswerAction::RemoveHead);
        const auto written = store->Frame().subspan(kFrameHeaderSize, store->Bytes()[8]);
        const Bytes kept = kind == kChannelOutput
                               ? EncodeOutputData(sim.Program(4).m_outputs[size_t(index)])
                               : EncodeInputData(sim.Program(4).m_inputs[size_t(index)]);
        EXPECT_EQ(kept, Bytes(written.begin(), written.end())) << kind;

        const Bytes upload = link.Ask(BuildChannelRead(set, 4, kind, index, kUploadReadCode));
        EXPECT_EQ(Take(upload).problem, AnswerProblem::None);
    }
    EXPECT_EQ(rxImage.m_outputs[3], sim.Program(4).m_outputs[3]);
    EXPECT_EQ(rxImage.m_inputs[1], sim.Program(4).m_inputs[1]);
    EXPECT_EQ(rxImage.m_outputs[3].m_strName, "Bass");
    EXPECT_EQ(rxImage.m_inputs[1].m_nGain, 300);
}

TEST_F(SimulatorAndLink, SettingsLevelsAndIdentificationAreTakenByThePc)
{
    Link link(sim.SlavePath());
    Take(link.Ask(BuildSystemRead(set, kSystemProgramName, 0)));
    EXPECT_EQ(names[0], "NewProgram");
    Take(link.Ask(BuildSystemRead(set, kSystemInformation, 0)));
    EXPECT_EQ(rxSet.Info(0), "VRK simulated processor");
    const AnswerOutcome settings = Take(link.Ask(BuildSystemRead(set, kSystemDelayUnit, 0)));
    EXPECT_EQ(settings.notification, WM_LINK_SETTINGS);
    EXPECT_EQ(rxSet.Temperature(), 71);

    const AnswerOutcome poll = Take(link.Ask(BuildLevelPoll(set)));
    EXPECT_EQ(poll.notification, WM_LINK_LEVELS);
    const auto expected = levels;
    Take(link.Ask(BuildLevelPoll(set)));
    EXPECT_NE(levels, expected);
    const AnswerOutcome identified = Take(link.Ask(BuildLevelPoll(set)));
    EXPECT_EQ(identified.notification, WM_LINK_IDENT);
    EXPECT_EQ(ident, "QZ_P_V1.0");
    EXPECT_EQ(model, "4800");
    Take(link.Ask(BuildLevelPoll(set)));
    EXPECT_EQ(rxSet.UserPrograms(), 20);
}

} // namespace

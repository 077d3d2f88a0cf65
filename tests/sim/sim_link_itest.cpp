// The PC's own message builders and answer decoder against the simulated processor, through
// the real serial port: both sides agree on every byte of the channel blocks and system items.
#include "link/AnswerDecoder.h"
#include "link/ChannelBlock.h"
#include "link/Frame.h"
#include "link/LinkNotifications.h"
#include "link/ParameterMessages.h"
#include "model/Audio_Data.h"
#include "sim/ChannelPayload.h"
#include "sim/SimProcessor.h"
#include "support/SessionLink.h"

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Fixture: a started simulator plus the PC-side state that TakeAnswer fills in. `set` is what
// messages are built from; `rxSet`, `rxImage`, `names`, `ident`, `model` and `levels` receive what
// each decoded answer carries.
class SimulatorAndLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Start must succeed before any test opens `sim.SlavePath()`; otherwise the test stops
        // here.
        ASSERT_TRUE(sim.Start());
        // Gives `set` address 1 before any message is built from it.
        set.SetAddress(1);
    }

    // Parses a raw answer frame and passes it to TakeAnswer with the fixture's receiving fields. A
    // frame that does not parse fails the test and yields a default-constructed outcome, so later
    // checks still run.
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
    // Zero-initialised, so copying it after the first level poll compares defined values.
    std::array<int, kLevelCount> levels{};
};

TEST_F(SimulatorAndLink, StoredChannelsComeBackByteForByteInAnUpload)
{
    SessionLink link(sim.SlavePath());
    set.Output(3).SetGain(250);
    set.Output(3).SetDelay(100);
    set.Output(3).SetName("Bass");
    set.Input(1).SetGain(300);
    set.Input(1).SetName("Mic 2");

    // The same store, check and upload steps run for output 3 and then for input 1, both in
    // program 4.
    for (const auto& [kind, index] : {std::pair{kChannelOutput, 3}, std::pair{kChannelInput, 1}}) {
        const MessagePtr store = BuildChannelData(set, kind, 4, index);
        ASSERT_NE(store, nullptr);
        const Bytes ack = link.Ask(store);
        ASSERT_FALSE(ack.empty());
        // The processor's answer to a store makes the decoder drop the head message.
        EXPECT_EQ(Take(ack).action, AnswerAction::RemoveHead);
        // Only the payload after the header is compared; its length is the byte at offset 8 of the
        // built message.
        const auto written = store->Frame().subspan(kFrameHeaderSize, store->Bytes()[8]);
        // The simulator's own encoders re-encode the channel it stored, so equality with the
        // written bytes shows both sides agree byte for byte.
        const Bytes kept = kind == kChannelOutput
                               ? EncodeOutputData(sim.Program(4).m_outputs[size_t(index)])
                               : EncodeInputData(sim.Program(4).m_inputs[size_t(index)]);
        EXPECT_EQ(kept, Bytes(written.begin(), written.end())) << kind;

        // The upload read's answer is decoded into `rxImage`, which the checks after the loop
        // compare with the simulator's program.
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
    SessionLink link(sim.SlavePath());
    Take(link.Ask(BuildSystemRead(set, kSystemProgramName, 0)));
    EXPECT_EQ(names[0], "NewProgram");
    Take(link.Ask(BuildSystemRead(set, kSystemInformation, 0)));
    EXPECT_EQ(rxSet.Info(0), "VRK simulated processor");
    const AnswerOutcome settings = Take(link.Ask(BuildSystemRead(set, kSystemDelayUnit, 0)));
    EXPECT_EQ(settings.notification, WM_LINK_SETTINGS);
    EXPECT_EQ(rxSet.Temperature(), 71);

    const AnswerOutcome poll = Take(link.Ask(BuildLevelPoll(set)));
    EXPECT_EQ(poll.notification, WM_LINK_LEVELS);
    // A copy of the levels after the first poll; the second poll must change them.
    const auto expected = levels;
    Take(link.Ask(BuildLevelPoll(set)));
    EXPECT_NE(levels, expected);
    // The test relies on the simulator's answer order: the third poll brings the identification
    // and the fourth the user program count.
    const AnswerOutcome identified = Take(link.Ask(BuildLevelPoll(set)));
    EXPECT_EQ(identified.notification, WM_LINK_IDENT);
    EXPECT_EQ(ident, "QZ_P_V1.0");
    EXPECT_EQ(model, "4800");
    Take(link.Ask(BuildLevelPoll(set)));
    EXPECT_EQ(rxSet.UserPrograms(), 20);
}

} // namespace

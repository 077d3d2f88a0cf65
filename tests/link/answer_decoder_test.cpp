/*
 * Tests TakeAnswer, which decodes one received frame into an AnswerTarget and returns an
 * AnswerOutcome: remove the queue head or drop the frame, a problem code, an optional message, and
 * a notification with its wParam and a flag for whether it was posted. Channel blocks go into the
 * receive set or, with the upload read code and a program number, into the packed upload image.
 * System items fill program names, levels, settings texts and the identification. The tests also
 * cover what gets stored from short, oversized and out-of-range input.
 */
#include "link/AnswerDecoder.h"
#include "link/ChannelBlock.h"
#include "link/LinkNotifications.h"
#include "model/Audio_Data.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes v little-endian, low byte first: 8000 (0x1F40) becomes 0x40 at `at` and 0x1F at `at + 1`.
void Put16(Bytes& b, int at, int v)
{
    b[static_cast<size_t>(at)] = static_cast<uint8_t>(v & 0xFF);
    b[static_cast<size_t>(at + 1)] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Each test gets a fresh receive set and image, so defaults such as a gain of 400 can be checked
// afterwards.
class AnswerDecoder : public ::testing::Test
{
protected:
    // The payload lives in its own heap block of exactly its length, so that a read past its
    // end is caught by the address sanitizer.
    AnswerOutcome Take(uint8_t type, uint8_t kind, uint8_t item, const Bytes& payload,
                       uint8_t program = 0, uint8_t code = 0)
    {
        // Replacing m_payload frees the previous frame's bytes, so a frame stays readable only
        // until the next Take.
        m_payload = std::make_unique<uint8_t[]>(payload.size());
        std::copy(payload.begin(), payload.end(), m_payload.get());
        ReceivedFrame frame;
        // The header carries type, program, kind, item and code as passed; the second field is 1
        // in every test here.
        frame.header = {type, 1, program, kind, item, code};
        frame.payload = {m_payload.get(), payload.size()};
        return TakeAnswer(frame, target);
    }
    // Shortcut for data frames of the system kind; the item picks the setting, and program matters
    // only for item 0, the program name.
    AnswerOutcome System(uint8_t item, const Bytes& payload, uint8_t program = 0)
    {
        return Take(kTypeData, kKindSystem, item, payload, program);
    }

    CAudio_Data rxSet;
    PackedProgram rxImage;
    std::array<std::string, kProgramCount> names;
    std::string ident;
    std::string model;
    std::array<int, kLevelCount> levels{};
    // The target holds references to the members above, so tests read the decoded results straight
    // from them. With the last argument at 4, output item 3 completes a recall or upload in the
    // tests below.
    AnswerTarget target{rxSet, rxImage, names, ident, model, levels, 4};

private:
    std::unique_ptr<uint8_t[]> m_payload;
};

// A plain answer removes the queue head and carries no notification and no message, whatever
// problem is reported.
void ExpectPlainAnswer(const AnswerOutcome& o, AnswerProblem problem = AnswerProblem::None)
{
    EXPECT_EQ(o.action, AnswerAction::RemoveHead);
    EXPECT_EQ(o.problem, problem);
    EXPECT_EQ(o.notification, 0u);
    EXPECT_TRUE(o.message.empty());
}

// Both acknowledgement types answer the head with nothing stored. A write-type frame or kind 4 is
// unrecognised and dropped without touching the head.
TEST_F(AnswerDecoder, AcknowledgementsAnswerAndStrangeFramesAreDropped)
{
    ExpectPlainAnswer(Take(kTypeAck, kKindSystem, 0, {}));
    ExpectPlainAnswer(Take(kTypeAckAlt, kKindInput, 3, Bytes(8, 0)));
    const auto wrongType = Take(kTypeWrite, kKindSystem, 3, Bytes(8, 0));
    EXPECT_EQ(wrongType.action, AnswerAction::DropFrame);
    EXPECT_EQ(wrongType.problem, AnswerProblem::UnknownType);
    const auto wrongKind = Take(kTypeData, 4, 0, Bytes(64, 0));
    EXPECT_EQ(wrongKind.action, AnswerAction::DropFrame);
    EXPECT_EQ(wrongKind.problem, AnswerProblem::UnknownKind);
}

TEST_F(AnswerDecoder, InputBlockGoesIntoTheReceiveSetWithItsLimits)
{
    Bytes block(kInputBlockLength, 0);
    Put16(block, 8, 460);   // band 1 gain above its limit
    Put16(block, 10, 8000); // band 1 frequency
    Put16(block, 12, 40);   // band 1 bandwidth
    block[15] = 7;          // band 1 type above its limit
    block[48] = 0;
    block[49] = 2;
    Put16(block, 50, 2000);
    Put16(block, 52, 600);
    block[54] = 5;
    block[55] = 0x99;
    const char name[] = "Mic\x01\x02  ";
    std::copy(name, name + 8, block.begin() + 56);

    // The control bytes in the name report TextFiltered, but the answer still removes the head.
    // Out-of-limit values are clamped: gain 460 is stored as 450 and type 7 as 2.
    ExpectPlainAnswer(Take(kTypeData, kKindInput, 2, block), AnswerProblem::TextFiltered);
    const auto& in = rxSet.Input(2);
    EXPECT_EQ(in.Band(1).GainCode(), 450);
    EXPECT_EQ(in.Band(1).Freq(), 8000);
    EXPECT_EQ(in.Band(1).BandwidthCode(), 40);
    EXPECT_EQ(in.Band(1).Type(), 2);
    EXPECT_EQ(in.Band(0).Freq(), 20); // zero frequency held at 20 Hz
    EXPECT_EQ(in.On(), 0);
    EXPECT_EQ(in.Polarity(), 1);
    EXPECT_EQ(in.Delay(), 1466);
    EXPECT_EQ(in.Gain(), 600); // no limit on an input's gain
    EXPECT_EQ(in.Echo(), 1);
    EXPECT_EQ(in.EchoValue(), 0x99);
    EXPECT_EQ(in.Name(), "Mic");
    // Code 0 is not the upload read code, so only the receive set is written.
    EXPECT_EQ(rxImage, PackedProgram{}); // the upload image is untouched
}

// Output gains are limited where input gains are not (600 is stored as 520), and a low-pass of
// 25000 is held at 20000.
TEST_F(AnswerDecoder, LastOutputOfTheModelCompletesARecall)
{
    Bytes block(kOutputBlockLength, 0);
    Put16(block, 52, 600);
    Put16(block, 56, 1000);
    block[58] = 1;
    Put16(block, 60, 25000);
    Put16(block, 64, 900);
    const auto first = Take(kTypeData, kKindOutput, 2, block);
    ExpectPlainAnswer(first);
    EXPECT_EQ(rxSet.Output(2).Gain(), 520);
    EXPECT_EQ(rxSet.Output(2).HighPass().Freq(), 1000);
    EXPECT_EQ(rxSet.Output(2).HighPass().Bypass(), 0);
    EXPECT_EQ(rxSet.Output(2).HighPass().Family(), 1);
    EXPECT_EQ(rxSet.Output(2).LowPass().Freq(), 20000);
    EXPECT_EQ(rxSet.Output(2).LowPass().Bypass(), 1);
    EXPECT_EQ(rxSet.Output(2).LimThreshold(), 400);

    // Item 3 with program and code 0 ends a recall: the RECALLED notification is returned for the
    // caller to handle, not posted.
    const auto last = Take(kTypeData, kKindOutput, 3, block, 0, 0);
    EXPECT_EQ(last.action, AnswerAction::RemoveHead);
    EXPECT_EQ(last.notification, WM_LINK_RECALLED);
    EXPECT_EQ(last.wParam, 0u);
    EXPECT_FALSE(last.posted);
}

// With the upload read code, blocks go to rxImage under the given program and the receive set
// keeps its defaults.
TEST_F(AnswerDecoder, UploadFillsTheImageAndNamesTheProgram)
{
    Bytes in(kInputBlockLength, 0);
    Put16(in, 52, 600);
    in[55] = 0x42;
    ExpectPlainAnswer(Take(kTypeData, kKindInput, 1, in, 17, kUploadReadCode));
    EXPECT_EQ(rxImage.m_inputs[1].m_nGain, 600);
    EXPECT_EQ(rxImage.m_inputs[1].m_nEchoValue, 0x42);
    EXPECT_EQ(rxSet.Input(1).Gain(), 400); // the receive set is untouched

    Bytes out(kOutputBlockLength, 0);
    Put16(out, 52, 600);
    const char name[] = "Sub  \x7f  ";
    std::copy(name, name + 8, out.begin() + 72);
    const auto middle = Take(kTypeData, kKindOutput, 0, out, 17, kUploadReadCode);
    ExpectPlainAnswer(middle);
    EXPECT_EQ(rxImage.m_outputs[0].m_nGain, 520);
    // Trailing spaces are trimmed but the 0x7f byte is kept, and no TextFiltered problem is
    // reported.
    EXPECT_EQ(rxImage.m_outputs[0].m_strName, "Sub  \x7f");

    // The last output of an upload returns WM_LINK_PROGRAM with the program number as wParam.
    const auto last = Take(kTypeData, kKindOutput, 3, out, 17, kUploadReadCode);
    EXPECT_EQ(last.notification, WM_LINK_PROGRAM);
    EXPECT_EQ(last.wParam, 17u);
    EXPECT_FALSE(last.posted);
    EXPECT_EQ(rxSet.Output(3).Gain(), 400);
}

// A wrong input length still removes the head and gives a message. A wrong output length drops the
// frame, with a message only in the case with program 5 and code 119. Input 4 and output 8 are out
// of range. Upload programs 0 and 31 are refused, while 17 is accepted above.
TEST_F(AnswerDecoder, BadChannelData)
{
    struct Case
    {
        const char* what;
        uint8_t kind;
        uint8_t item;
        size_t length;
        uint8_t program;
        uint8_t code;
        AnswerAction action;
        AnswerProblem problem;
        std::string_view message;
    };
    using enum AnswerProblem;
    const auto remove = AnswerAction::RemoveHead;
    const auto drop = AnswerAction::DropFrame;
    const Case cases[] = {
        {"input 63 bytes", kKindInput, 0, 63, 0, 0, remove, InputLength, kInputLengthErrorText},
        {"input 80 bytes", kKindInput, 0, 80, 0, 119, remove, InputLength, kInputLengthErrorText},
        {"input 0 bytes", kKindInput, 0, 0, 0, 0, remove, InputLength, kInputLengthErrorText},
        {"output 64 bytes", kKindOutput, 3, 64, 0, 0, drop, OutputLength, {}},
        {"output 81 bytes, upload", kKindOutput, 3, 81, 5, 119, drop, OutputLength,
         kOutputLengthErrorText},
        {"input 4", kKindInput, 4, 64, 0, 0, remove, ChannelIndex, {}},
        {"input 255, upload", kKindInput, 255, 64, 3, 119, remove, ChannelIndex, {}},
        {"output 8", kKindOutput, 8, 80, 0, 0, remove, ChannelIndex, {}},
        {"upload of program 31", kKindOutput, 3, 80, 31, 119, remove, ProgramNumber, {}},
        {"upload of program 0", kKindOutput, 3, 80, 0, 119, remove, ProgramNumber, {}},
    };
    for (const auto& c : cases) {
        // Filling with 0x33 makes any stray store show up in the checks after the loop.
        Bytes payload(c.length, 0x33);
        const auto o = Take(kTypeData, c.kind, c.item, payload, c.program, c.code);
        EXPECT_EQ(o.action, c.action) << c.what;
        EXPECT_EQ(o.problem, c.problem) << c.what;
        EXPECT_EQ(o.message, c.message) << c.what;
        EXPECT_EQ(o.notification, 0u) << c.what;
    }
    // Nothing was stored anywhere.
    EXPECT_EQ(rxImage.m_outputs[3], PackedOutChannel{});
    // 400 is a fresh set's default gain, so these checks show that nothing reached the receive
    // set.
    EXPECT_EQ(rxSet.Output(3).Gain(), 400);
    EXPECT_EQ(rxSet.Input(0).Gain(), 400);
}

// Item 0 takes a 14-byte program name into names[program]. The 0x07 byte between the words ends up
// as a space and the padding is trimmed. Only program 0 also renames the receive set.
TEST_F(AnswerDecoder, ProgramNames)
{
    const Bytes name = {'P', 'a', 'r', 't', 'y', 0x07, 'H', 'a', 'l', 'l', ' ', ' ', ' ', ' '};
    ExpectPlainAnswer(System(0, name, 12), AnswerProblem::TextFiltered);
    EXPECT_EQ(names[12], "Party Hall");
    EXPECT_EQ(rxSet.Name(), "NewProgram");

    ExpectPlainAnswer(System(0, Bytes{'L', 'i', 'v', 'e', ' ', ' '}, 0));
    EXPECT_EQ(names[0], "Live");
    EXPECT_EQ(rxSet.Name(), "Live");

    // A name made only of control bytes ends up empty.
    ExpectPlainAnswer(System(0, Bytes(14, 0x01), 30), AnswerProblem::TextFiltered);
    EXPECT_EQ(names[30], "");

    // 15 bytes as the PC writes them: only the first 14 are the name.
    ExpectPlainAnswer(System(0, Bytes(15, 'x'), 1));
    EXPECT_EQ(names[1], std::string(14, 'x'));

    // Program numbers 31 and above are refused without storing anything.
    ExpectPlainAnswer(System(0, name, 31), AnswerProblem::ProgramNumber);
    ExpectPlainAnswer(System(0, name, 200), AnswerProblem::ProgramNumber);
}

// Item 3 folds each byte with FoldLevel: 9 to 15 become 8 and anything above 24 becomes 24. It is
// the only item here whose notification is posted. The two bytes after the twelfth leave no trace
// in the expected array.
TEST_F(AnswerDecoder, LevelsAreFoldedAndPosted)
{
    const Bytes values = {0, 8, 9, 12, 15, 16, 24, 25, 30, 255, 3, 20, 30, 30};
    const auto o = System(3, values);
    EXPECT_EQ(o.action, AnswerAction::RemoveHead);
    EXPECT_EQ(o.notification, WM_LINK_LEVELS);
    EXPECT_EQ(o.wParam, 0u);
    EXPECT_TRUE(o.posted);
    EXPECT_EQ(levels, (std::array<int, kLevelCount>{0, 8, 8, 8, 8, 16, 24, 24, 24, 24, 3, 20}));

    // A two-byte answer updates only the first two levels.
    System(3, Bytes{12, 30});
    EXPECT_EQ(levels[0], 8);
    EXPECT_EQ(levels[1], 24);
    EXPECT_EQ(levels[2], 8); // values not sent keep what they were
}

TEST_F(AnswerDecoder, SettingsItems)
{
    // Item 1: type byte 2, then a 16-bit frequency of 30000 stored as 20000.
    ExpectPlainAnswer(System(1, Bytes{2, 0x30, 0x75})); // 30000 Hz
    EXPECT_EQ(rxSet.GenType(), 2);
    EXPECT_EQ(rxSet.GenTone(), 1);
    EXPECT_EQ(rxSet.GenFreq(), 20000);

    const auto count = System(4, Bytes{25});
    EXPECT_EQ(count.action, AnswerAction::RemoveHead);
    EXPECT_EQ(count.notification, WM_LINK_USER_PROGRAMS); // the panel takes it at once
    EXPECT_EQ(count.wParam, 4u);
    EXPECT_FALSE(count.posted);
    EXPECT_EQ(rxSet.UserPrograms(), 25);
    ExpectPlainAnswer(System(19, Bytes{1}));
    EXPECT_EQ(rxSet.LedMode(), 1);

    // Items 16 and 17 hold four texts in 27-byte fields; each field is trimmed and stripped of
    // control bytes.
    Bytes texts(108, ' ');
    const std::string lines[4] = {"  RS232 ", "USB", "", "  \x01 LAN  "};
    for (int k = 0; k < 4; ++k)
        std::copy(lines[k].begin(), lines[k].end(), texts.begin() + 27 * k);
    ExpectPlainAnswer(System(16, texts), AnswerProblem::TextFiltered);
    EXPECT_EQ(rxSet.Interface(0), "RS232");
    EXPECT_EQ(rxSet.Interface(1), "USB");
    EXPECT_EQ(rxSet.Interface(2), "");
    EXPECT_EQ(rxSet.Interface(3), "LAN");
    texts[0] = 'V';
    ExpectPlainAnswer(System(17, texts), AnswerProblem::TextFiltered);
    EXPECT_EQ(rxSet.Info(0), "V RS232");

    ExpectPlainAnswer(System(18, Bytes{'V', '2', '.', '1', ' ', ' ', ' '}));
    EXPECT_EQ(rxSet.ShortText(), "V2.1");

    // Item 20 sets delay unit and temperature and returns WM_LINK_SETTINGS with the item as
    // wParam.
    const auto settings = System(20, Bytes{2, 68});
    EXPECT_EQ(settings.action, AnswerAction::RemoveHead);
    EXPECT_EQ(settings.notification, WM_LINK_SETTINGS);
    EXPECT_EQ(settings.wParam, 20u);
    EXPECT_FALSE(settings.posted);
    EXPECT_EQ(rxSet.DelayUnit(), 2);
    EXPECT_EQ(rxSet.Temperature(), 68);

    const auto item2 = System(2, {});
    EXPECT_EQ(item2.notification, WM_LINK_ITEM2);
    EXPECT_EQ(item2.wParam, 0u);
    // Item 5 is not a known system item.
    ExpectPlainAnswer(System(5, Bytes(8, 1)), AnswerProblem::UnknownItem);
}

// The answer is split into four characters, four model characters and five more; the first and
// last parts join into ident, so "QZ_P2400_V1.0" gives "QZ_P_V1.0" and model "2400". Model padding
// is trimmed, but the ident tail is taken unfiltered.
TEST_F(AnswerDecoder, IdentificationIsSplitFourFourFive)
{
    const std::string answer = "QZ_P2400_V1.0";
    const auto o = System(21, Bytes(answer.begin(), answer.end()));
    EXPECT_EQ(o.action, AnswerAction::RemoveHead);
    EXPECT_EQ(o.notification, WM_LINK_IDENT);
    EXPECT_EQ(o.wParam, 21u);
    EXPECT_EQ(ident, "QZ_P_V1.0");
    EXPECT_EQ(model, "2400");

    const std::string padded = "QZ_P48  _V1 \x01";
    System(21, Bytes(padded.begin(), padded.end()));
    EXPECT_EQ(ident, "QZ_P_V1 \x01"); // taken unfiltered
    EXPECT_EQ(model, "48");
}

// Short fixed-size items store nothing (the generator keeps 440 Hz, the delay unit stays 0), while
// text items keep the bytes that arrived. Item 20 still notifies so the panel copies the settings.
TEST_F(AnswerDecoder, ShortSystemItemsTakeOnlyWhatArrived)
{
    rxSet.SetGenFreq(440);
    ExpectPlainAnswer(System(1, Bytes{1, 0x10}), AnswerProblem::ShortPayload);
    EXPECT_EQ(rxSet.GenType(), 0);
    EXPECT_EQ(rxSet.GenFreq(), 440);
    ExpectPlainAnswer(System(4, {}), AnswerProblem::ShortPayload);
    EXPECT_EQ(rxSet.UserPrograms(), 20);
    ExpectPlainAnswer(System(19, {}), AnswerProblem::ShortPayload);

    const auto settings = System(20, Bytes{1});
    EXPECT_EQ(settings.notification, WM_LINK_SETTINGS); // the panel still copies the settings
    EXPECT_EQ(settings.problem, AnswerProblem::ShortPayload);
    EXPECT_EQ(rxSet.DelayUnit(), 0);

    ExpectPlainAnswer(System(16, Bytes{' ', 'A', 'B'}), AnswerProblem::ShortPayload);
    EXPECT_EQ(rxSet.Interface(0), "AB");
    EXPECT_EQ(rxSet.Interface(1), "");

    const auto shortIdent = System(21, Bytes{'Q', 'Z', '_', 'P', '2', '4'});
    EXPECT_EQ(shortIdent.notification, WM_LINK_IDENT);
    EXPECT_EQ(shortIdent.problem, AnswerProblem::ShortPayload);
    EXPECT_EQ(ident, "QZ_P");
    EXPECT_EQ(model, "24");

    System(0, Bytes{'A', 'B'}, 3);
    EXPECT_EQ(names[3], "AB");
}

// Checks the fold rule over every byte value.
TEST(FoldLevel, EveryValue)
{
    for (int v = 0; v <= 255; ++v) {
        const int expected = v > 24 ? 24 : (v >= 9 && v <= 15) ? 8 : v;
        EXPECT_EQ(FoldLevel(v), expected) << v;
    }
}

} // namespace

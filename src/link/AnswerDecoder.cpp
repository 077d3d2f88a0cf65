/*
 * Turns one parsed processor frame into stores on the receive-side state and an AnswerOutcome that
 * tells the session what to do next; nothing here sends, posts or shows anything. TakeAnswer sorts
 * frames by type, then by kind. System items write single settings, texts, levels or
 * identification. Channel blocks are checked for length, channel index and, on uploads, program
 * number; they are then decoded and stored into either the upload image or the live set.
 */
#include "link/AnswerDecoder.h"

#include "link/ChannelBlock.h"
#include "link/LinkNotifications.h"
#include "link/ParameterMessages.h"
#include "link/PayloadReader.h"
#include "link/WireText.h"
#include "model/Audio_Data.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kShortTextLength = 7;
constexpr int kDeviceTextLength = 27;
constexpr int kDeviceTexts = 4;
constexpr int kIdentAnswerLength = 13;

// Default outcome: the head is removed, with no notification or message.
AnswerOutcome Removed(AnswerProblem problem = AnswerProblem::None)
{
    AnswerOutcome outcome;
    outcome.problem = problem;
    return outcome;
}

AnswerOutcome Dropped(AnswerProblem problem)
{
    AnswerOutcome outcome;
    outcome.action = AnswerAction::DropFrame;
    outcome.problem = problem;
    return outcome;
}

AnswerOutcome Notify(unsigned notification, uintptr_t wParam, AnswerProblem problem)
{
    AnswerOutcome outcome = Removed(problem);
    outcome.notification = notification;
    outcome.wParam = wParam;
    return outcome;
}

// The panel files an uploaded program under its number: data for a program outside the bank
// (1 to 30) would land in no record, or mix into the next program's image.
bool IsBankProgram(int program)
{
    // Program 0, the working state, is refused here, as are 31 and above.
    return program >= 1 && program <= kLastProgram;
}

AnswerProblem NameProblem(const ChannelBlock& block)
{
    return block.nameFiltered ? AnswerProblem::TextFiltered : AnswerProblem::None;
}

// The auto parameter makes this a template, so the same copy serves input and output records.
void StoreBands(const ChannelBlock& block, auto& rec)
{
    for (int j = 0; j < kBlockBands; ++j) {
        const auto& from = block.bands[static_cast<size_t>(j)];
        CFilter& band = rec.Band(j);
        band.SetGainStep(from.gain);
        band.SetFreq(from.freq);
        band.SetBandwidthStep(from.bandwidth);
        band.SetSlope(from.slope);
        band.SetType(from.type);
    }
}

void StoreCrossoverSection(CFilter& section, int freq, int family, int slope)
{
    section.SetFreq(freq);
    section.SetFamily(family);
    section.SetSlope(slope);
}

// Both channel kinds take the bands, on, polarity, delay and gain alike.
void StoreChannelHead(const ChannelBlock& block, auto& rec)
{
    StoreBands(block, rec);
    rec.SetOn(block.on);
    rec.SetPolarity(block.polarity);
    rec.SetDelay(block.delay);
    rec.SetGain(block.gain);
}

void StoreBlock(const ChannelBlock& block, CAudio_InData& rec)
{
    StoreChannelHead(block, rec);
    rec.SetEcho(block.echo);
    rec.SetEchoValue(block.echoValue);
    rec.SetName(block.name);
}

void StoreBlock(const ChannelBlock& block, CAudio_OutData& rec)
{
    StoreChannelHead(block, rec);
    rec.SetSources(block.sources);
    StoreCrossoverSection(rec.HighPass(), block.highPassFreq, block.highPassFamily,
                          block.highPassSlope);
    StoreCrossoverSection(rec.LowPass(), block.lowPassFreq, block.lowPassFamily,
                          block.lowPassSlope);
    rec.SetLimThreshold(block.limThreshold);
    rec.SetLimAttack(block.limAttack);
    rec.SetLimRelease(block.limRelease);
    rec.SetName(block.name);
}

AnswerOutcome TakeInputData(const ReceivedFrame& frame, const AnswerTarget& target)
{
    // A wrong-length input block still removes the head and always carries the operator message,
    // unlike the output case below.
    if (frame.payload.size() != static_cast<size_t>(kInputBlockLength)) {
        AnswerOutcome outcome = Removed(AnswerProblem::InputLength);
        outcome.message = kInputLengthErrorText;
        return outcome;
    }
    const int index = frame.header.item;
    if (index >= target.rxSet.InputCount()) return Removed(AnswerProblem::ChannelIndex);
    // Uploads are told apart by the read code; any other code writes into the live set.
    const bool upload = frame.header.code == kUploadReadCode;
    if (upload && !IsBankProgram(frame.header.program))
        return Removed(AnswerProblem::ProgramNumber);
    const ChannelBlock block = ReadInputBlock(frame.payload);
    // Each call resolves to whichever StoreBlock overload matches the record type it is given.
    if (upload)
        StoreBlock(block, target.rxImage.m_inputs[static_cast<size_t>(index)]);
    else
        StoreBlock(block, target.rxSet.Input(index));
    // The block is stored even when its name had bytes filtered; the filtering is only reported.
    return Removed(NameProblem(block));
}

AnswerOutcome TakeOutputData(const ReceivedFrame& frame, const AnswerTarget& target)
{
    const bool upload = frame.header.code == kUploadReadCode;
    // A wrong-length output block drops the frame and leaves the head queued; the message goes out
    // only for uploads.
    if (frame.payload.size() != static_cast<size_t>(kOutputBlockLength)) {
        AnswerOutcome outcome = Dropped(AnswerProblem::OutputLength);
        if (upload) outcome.message = kOutputLengthErrorText;
        return outcome;
    }
    const int index = frame.header.item;
    if (index >= target.rxSet.OutputCount()) return Removed(AnswerProblem::ChannelIndex);
    if (upload && !IsBankProgram(frame.header.program))
        return Removed(AnswerProblem::ProgramNumber);
    const ChannelBlock block = ReadOutputBlock(frame.payload);
    if (upload)
        StoreBlock(block, target.rxImage.m_outputs[static_cast<size_t>(index)]);
    else
        StoreBlock(block, target.rxSet.Output(index));
    // Only the last output's block completes a read: with 8 outputs, index 7 notifies while 0 to 6
    // just remove the head. A live read reports WM_LINK_RECALLED; an upload reports
    // WM_LINK_PROGRAM with the program number as wParam.
    if (index + 1 != target.outputs) return Removed(NameProblem(block));
    if (!upload) return Notify(WM_LINK_RECALLED, 0, NameProblem(block));
    return Notify(WM_LINK_PROGRAM, frame.header.program, NameProblem(block));
}

AnswerOutcome TakeProgramName(const ReceivedFrame& frame, const AnswerTarget& target)
{
    const int program = frame.header.program;
    // Program names 0 to 30 are kept in a 31-entry table; name 0 also becomes the working set's
    // name.
    if (program > kLastProgram) return Removed(AnswerProblem::ProgramNumber);
    bool filtered = false;
    const PayloadReader in(frame.payload);
    std::string name = FilterReceivedText(in.Span(0, kProgramNameLength), false, &filtered);
    if (program == 0) target.rxSet.SetName(name);
    target.programNames[static_cast<size_t>(program)] = std::move(name);
    return Removed(filtered ? AnswerProblem::TextFiltered : AnswerProblem::None);
}

AnswerOutcome TakeLevels(const ReceivedFrame& frame, const AnswerTarget& target)
{
    // A short payload updates only the first levels and leaves the rest unchanged; extra bytes are
    // ignored.
    const size_t count = std::min(frame.payload.size(), target.levels.size());
    for (size_t i = 0; i < count; ++i)
        target.levels[i] = FoldLevel(frame.payload[i]);
    AnswerOutcome outcome = Notify(WM_LINK_LEVELS, 0, AnswerProblem::None);
    outcome.posted = true;
    return outcome;
}

// Items 16 and 17: four texts of 27 characters, trimmed on both sides.
template <class Store> AnswerOutcome TakeDeviceTexts(const ReceivedFrame& frame, Store store)
{
    const PayloadReader in(frame.payload);
    bool anyFiltered = false;
    for (int k = 0; k < kDeviceTexts; ++k) {
        bool filtered = false;
        store(k, FilterReceivedText(in.Span(k * kDeviceTextLength, kDeviceTextLength), true,
                                    &filtered));
        anyFiltered = anyFiltered || filtered;
    }
    // All four texts are stored before this check, which only decides the reported problem; the
    // full answer is 108 bytes.
    if (!in.Has(0, kDeviceTexts * kDeviceTextLength)) return Removed(AnswerProblem::ShortPayload);
    return Removed(anyFiltered ? AnswerProblem::TextFiltered : AnswerProblem::None);
}

AnswerOutcome TakeIdent(const ReceivedFrame& frame, const AnswerTarget& target)
{
    // 13 characters: the identification's first four, the model's four, the identification's
    // last five.
    const PayloadReader in(frame.payload);
    std::vector<uint8_t> ident;
    for (auto part : {in.Span(0, 4), in.Span(8, 5)})
        ident.insert(ident.end(), part.begin(), part.end());
    target.ident = UnfilteredReceivedText(ident);
    target.model = UnfilteredReceivedText(in.Span(4, 4));
    // A short answer still sets both strings and notifies, with ShortPayload as the problem.
    const bool complete = in.Has(0, kIdentAnswerLength);
    return Notify(WM_LINK_IDENT, kSystemIdent,
                  complete ? AnswerProblem::None : AnswerProblem::ShortPayload);
}

} // namespace

int FoldLevel(int value)
{
    // Worked: 5 gives 5, 12 gives 8, 20 gives 20, 30 gives 24.
    if (value > 24) return 24;
    if (value >= 9 && value <= 15) return 8;
    return value;
}

AnswerOutcome TakeChannelData(const ReceivedFrame& frame, const AnswerTarget& target)
{
    if (frame.header.kind == kKindInput) return TakeInputData(frame, target);
    if (frame.header.kind == kKindOutput) return TakeOutputData(frame, target);
    // A data frame of any other kind is dropped, and its head stays queued.
    return Dropped(AnswerProblem::UnknownKind);
}

AnswerOutcome TakeSystemItem(const ReceivedFrame& frame, const AnswerTarget& target)
{
    const PayloadReader in(frame.payload);
    CAudio_Data& set = target.rxSet;
    switch (frame.header.item) {
    case kSystemProgramName:
        return TakeProgramName(frame, target);
    case kSystemGenerator:
        // Needs three bytes: the type byte, then the frequency word at offset 1.
        if (!in.Has(0, 3)) return Removed(AnswerProblem::ShortPayload);
        set.SetGenType(in.Byte(0));
        set.SetGenFreq(in.Word(1));
        return Removed();
    case kSystemItem2:
        // This item stores nothing and only raises its notification.
        return Notify(WM_LINK_ITEM2, 0, AnswerProblem::None);
    case kSystemLevels:
        return TakeLevels(frame, target);
    case kSystemUserPrograms:
        // The count is stored here, before the session raises the notification.
        if (!in.Has(0, 1)) return Removed(AnswerProblem::ShortPayload);
        set.SetUserPrograms(in.Byte(0));
        return Notify(WM_LINK_USER_PROGRAMS, kSystemUserPrograms, AnswerProblem::None);
    case kSystemInterface:
        // Interface and information texts share one reader; only the setter differs.
        return TakeDeviceTexts(frame, [&](int k, std::string text) { set.SetInterface(k, text); });
    case kSystemInformation:
        return TakeDeviceTexts(frame, [&](int k, std::string text) { set.SetInfo(k, text); });
    case kSystemShortText: {
        bool filtered = false;
        // This item has no length check; only filtering is reported.
        set.SetShortText(FilterReceivedText(in.Span(0, kShortTextLength), false, &filtered));
        return Removed(filtered ? AnswerProblem::TextFiltered : AnswerProblem::None);
    }
    case kSystemLedMode:
        if (!in.Has(0, 1)) return Removed(AnswerProblem::ShortPayload);
        set.SetLedMode(in.Byte(0));
        return Removed();
    case kSystemDelayUnit: {
        // The panel copies the settings on this notification, so it comes even when the
        // answer was short and nothing new was taken.
        if (!in.Has(0, 2))
            return Notify(WM_LINK_SETTINGS, kSystemDelayUnit, AnswerProblem::ShortPayload);
        set.SetDelayUnit(in.Byte(0));
        set.SetTemperature(in.Byte(1));
        return Notify(WM_LINK_SETTINGS, kSystemDelayUnit, AnswerProblem::None);
    }
    case kSystemIdent:
        return TakeIdent(frame, target);
    default:
        // Unused items still remove the head, so the queue moves on.
        return Removed(AnswerProblem::UnknownItem);
    }
}

AnswerOutcome TakeAnswer(const ReceivedFrame& frame, const AnswerTarget& target)
{
    switch (frame.header.type) {
    case kTypeAck:
    case kTypeAckAlt:
        // Acknowledgements remove the head and change no state.
        return Removed();
    case kTypeData:
        if (frame.header.kind == kKindSystem) return TakeSystemItem(frame, target);
        return TakeChannelData(frame, target);
    default:
        // Any other type is dropped, and the head is kept.
        return Dropped(AnswerProblem::UnknownType);
    }
}

/*
 * Turns raw frames and frame events into one-line English for the frame log. FrameTarget reads the
 * header bytes (type at 1, program at 3, kind at 4, item at 5, code at 6, payload length at 8) and
 * names the channel parameter or system item. SummarizeFrame puts a type word in front of that
 * and, when the frame is as long as its length byte asks, adds the payload values worth reading.
 * SummarizeEvent puts a fault's reason around that summary or appends the session's problem. Names
 * come from small constant tables searched in order.
 */
#include "link/FrameSummary.h"

#include "link/ChannelBlock.h"
#include "link/Frame.h"
#include "link/ParameterMessages.h"
#include "link/PayloadReader.h"
#include "link/WireText.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// The identification payload: bytes 0-3 and 8-12 form the ident text, bytes 4-7 the model.
constexpr int kIdentLength = 13;

struct SystemItemName
{
    int item;
    const char* name;
};

// System items with a log name; FrameTarget shows any item not listed here by its number.
constexpr SystemItemName kSystemItems[] = {
    {.item = kSystemProgramName, .name = "program name"},
    {.item = kSystemGenerator, .name = "generator"},
    {.item = kSystemItem2, .name = "item 2"},
    {.item = kSystemLevels, .name = "levels"},
    {.item = kSystemUserPrograms, .name = "user programs"},
    {.item = kSystemInterface, .name = "interface texts"},
    {.item = kSystemInformation, .name = "information texts"},
    {.item = kSystemShortText, .name = "short text"},
    {.item = kSystemLedMode, .name = "LED mode"},
    {.item = kSystemDelayUnit, .name = "delay unit"},
    {.item = kSystemIdent, .name = "identification"},
};

struct ProblemText
{
    AnswerProblem problem;
    const char* text;
};

// Log text for each answer problem, found by AnswerProblemText; None maps to an empty text.
constexpr ProblemText kProblemTexts[] = {
    {.problem = AnswerProblem::None, .text = ""},
    {.problem = AnswerProblem::InputLength, .text = "input data not 64 bytes long"},
    {.problem = AnswerProblem::OutputLength, .text = "output data not 80 bytes long"},
    {.problem = AnswerProblem::ChannelIndex, .text = "no such channel"},
    {.problem = AnswerProblem::ProgramNumber, .text = "no such program"},
    {.problem = AnswerProblem::ShortPayload, .text = "payload too short"},
    {.problem = AnswerProblem::TextFiltered, .text = "unprintable bytes in a text"},
    {.problem = AnswerProblem::UnknownItem, .text = "an item the program does not use"},
    {.problem = AnswerProblem::UnknownType, .text = "not an answer"},
    {.problem = AnswerProblem::UnknownKind, .text = "unknown kind"},
};

struct FaultText
{
    FrameFault fault;
    const char* text;
};

// Log text for each FrameFault value, one entry each, found by SummarizeEvent.
constexpr FaultText kFaultTexts[] = {
    {.fault = FrameFault::none, .text = ""},
    {.fault = FrameFault::badCheck, .text = "bad check byte"},
    {.fault = FrameFault::badEnd, .text = "bad end byte"},
    {.fault = FrameFault::tooLong, .text = "frame too long"},
    {.fault = FrameFault::garbage, .text = "garbage dropped"},
    {.fault = FrameFault::trailing, .text = "dropped after a frame"},
    {.fault = FrameFault::foreignAddress, .text = "dropped: no panel has this device id open"},
};

// Two upper-case hex digits of the low byte only; higher bits are masked away, so 0x1A5 gives
// "A5".
std::string Hex2(unsigned value)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

// Inputs are lettered from the zero-based index, outputs numbered from one: index 1 gives "input
// B" or "output 2".
std::string ChannelName(int kind, int index)
{
    if (kind == kKindInput) return std::string("input ") + char('A' + index);
    return "output " + std::to_string(index + 1);
}

// A channel frame's parameter code; the payload length tells band 0 from the whole channel.
std::string ParameterName(int type, int kind, int code, int length)
{
    if (code == kUploadReadCode) return "whole channel for upload";
    if (type == kTypeRead && code == kChannelReadCode) return "whole channel";
    // Code 0 with a whole-block payload length (64 or 80) is a whole-channel write, so this test
    // must come before the EQ band range.
    if (code == 0 && (length == kInputBlockLength || length == kOutputBlockLength))
        return "whole channel";
    // Codes 0 to 5 are the six bands, shown one-based: code 2 reads "EQ band 3".
    if (code >= 0 && code <= 5) return "EQ band " + std::to_string(code + 1);
    if (code == 6) return "channel parameters";
    // Code 7 is the name for an input but the crossover for an output, whose name is code 9; other
    // codes fall back to their number.
    if (kind == kKindInput && code == 7) return "name";
    if (kind == kKindOutput && code == 7) return "crossover";
    if (kind == kKindOutput && code == 8) return "limiter";
    if (kind == kKindOutput && code == 9) return "name";
    return "code " + std::to_string(code);
}

std::string SystemName(int item)
{
    const auto* found = std::find_if(std::begin(kSystemItems), std::end(kSystemItems),
                                     [item](const SystemItemName& n) { return n.item == item; });
    return found != std::end(kSystemItems) ? found->name : "system item " + std::to_string(item);
}

// The text goes through FilterReceivedText before it is put in double quotes.
std::string Quoted(std::span<const uint8_t> text)
{
    return '"' + FilterReceivedText(text) + '"';
}

// The values worth reading in the log, for the frames that carry them.
std::string Values(const FrameHeader& header, std::span<const uint8_t> payload)
{
    // Only system frames that are not reads show values; channel frames and read requests add
    // nothing.
    if (header.kind != kKindSystem || header.type == kTypeRead) return {};
    const PayloadReader in(payload);
    switch (header.item) {
    case kSystemProgramName:
        // An all-zero program name is shown as an erase on a write and as nothing on any other
        // type.
        if (std::all_of(payload.begin(), payload.end(), [](uint8_t b) { return b == 0; }))
            return header.type == kTypeWrite ? " (erase)" : "";
        return ' ' + Quoted(in.Span(0, kProgramNameLength));
    case kSystemLevels: {
        std::string values;
        // At most the first 12 level bytes are listed, each as a decimal number after a space.
        for (uint8_t value : payload.first(std::min<size_t>(payload.size(), 12)))
            values += ' ' + std::to_string(value);
        return values;
    }
    case kSystemUserPrograms:
    case kSystemLedMode:
    case kSystemDelayUnit:
        // These items carry one byte; a payload without it adds nothing.
        return in.Has(0, 1) ? ' ' + std::to_string(in.Byte(0)) : std::string();
    case kSystemIdent: {
        // A payload shorter than 13 bytes adds nothing; otherwise the two ident pieces are joined
        // before filtering and the model follows.
        if (!in.Has(0, kIdentLength)) return {};
        std::vector<uint8_t> ident;
        for (auto part : {in.Span(0, 4), in.Span(8, 5)})
            ident.insert(ident.end(), part.begin(), part.end());
        return ' ' + FilterReceivedText(ident) + ", model " + FilterReceivedText(in.Span(4, 4));
    }
    default:
        return {};
    }
}

const char* TypeWord(uint8_t type)
{
    // Both acknowledgement type values give the same word; data and any unlisted type give an
    // empty word.
    switch (type) {
    case kTypeWrite:
        return "write ";
    case kTypeRead:
        return "read ";
    case kTypeAck:
    case kTypeAckAlt:
        return "acknowledgement ";
    default:
        return "";
    }
}

} // namespace

std::string FrameTarget(std::span<const uint8_t> frame)
{
    const PayloadReader in(frame);
    const int type = in.Byte(1), program = in.Byte(3), kind = in.Byte(4), item = in.Byte(5),
              code = in.Byte(6), length = in.Byte(8);
    std::string target;
    // Channel frames read as channel then parameter; e.g. kind output, item 1, code 7, program 0
    // gives "output 2 crossover".
    if (kind == kKindInput || kind == kKindOutput) {
        target = ChannelName(kind, item) + ' ' + ParameterName(type, kind, code, length);
        // The program is added when it is not 0, or for an upload read even at program 0.
        if (program != 0 || code == kUploadReadCode)
            target += ", program " + std::to_string(program);
        return target;
    }
    // A kind that is neither channel nor system is shown by its number alone.
    if (kind != kKindSystem) return "kind " + std::to_string(kind);
    target = SystemName(item);
    // The program name always shows its program number, even 0; other system items show it only
    // when non-zero.
    if (item == kSystemProgramName || program != 0) target += ' ' + std::to_string(program);
    return target;
}

std::string SummarizeFrame(std::span<const uint8_t> frame)
{
    const PayloadReader in(frame);
    const uint8_t type = static_cast<uint8_t>(in.Byte(1));
    const char* word = TypeWord(type);
    // An acknowledgement whose kind byte lies between the input and system kinds names the target
    // it echoes; otherwise it is just the word.
    if (type == kTypeAck || type == kTypeAckAlt) {
        // The processor's acknowledgement repeats the header of what it acknowledges.
        return in.Byte(4) >= kKindInput && in.Byte(4) <= kKindSystem
                   ? "acknowledgement (" + FrameTarget(frame) + ')'
                   : std::string("acknowledgement");
    }
    std::string summary = word;
    // A type that is not write, read or data replaces the word with its hex value, e.g. "type 7F
    // ".
    if (type != kTypeWrite && type != kTypeRead && type != kTypeData)
        summary = "type " + Hex2(type) + ' ';
    summary += FrameTarget(frame);
    // A frame spoilt by its check byte still says what it carried: the header and the
    // payload are read whenever the frame is as long as its length byte says.
    if (frame.size() > 8 && frame.size() >= static_cast<size_t>(FrameLengthFor(frame[8]))) {
        // The header is rebuilt from the raw bytes only for Values, which chooses what to print by
        // type, kind and item.
        const FrameHeader header{.type = type,
                                 .address = frame[2],
                                 .program = frame[3],
                                 .kind = frame[4],
                                 .item = frame[5],
                                 .code = frame[6]};
        // Values sees frame[8] payload bytes starting right after the kFrameHeaderSize header
        // bytes.
        summary += Values(header, frame.subspan(kFrameHeaderSize, frame[8]));
    }
    return summary;
}

std::string SummarizeEvent(const FrameEvent& event)
{
    // The frame starts at frameOffset (after a sent prefix); an offset past the end is clamped,
    // giving an empty frame rather than an out-of-range subspan.
    const auto frame = event.bytes.subspan(std::min(event.frameOffset, event.bytes.size()));
    const std::string_view fault =
        std::find_if(std::begin(kFaultTexts), std::end(kFaultTexts), [&](const FaultText& f) {
            return f.fault == event.fault;
        })->text;
    switch (event.fault) {
    case FrameFault::none:
        break;
    case FrameFault::badCheck: {
        const int n = static_cast<int>(frame.size());
        // A frame shorter than kFrameOverhead falls through to the plain summary below.
        if (n < kFrameOverhead) break;
        // The check byte sits just before the end byte; the expected value is what FrameXor
        // computes from index 1, and the frame is still summarized after it.
        return std::string(fault) + ' ' + Hex2(frame[static_cast<size_t>(n - 2)]) + ", expected " +
               Hex2(FrameXor(frame, 1, n - 3)) + ": " + SummarizeFrame(frame);
    }
    case FrameFault::badEnd:
        return std::string(fault) + ' ' + Hex2(frame.back()) + ", not AA";
    case FrameFault::tooLong:
        // The announced payload length comes from byte 8, or 0 when the bytes stop before it.
        return std::string(fault) + ": announces " +
               std::to_string(frame.size() > 8 ? frame[8] : 0) + " payload bytes";
    case FrameFault::garbage:
    case FrameFault::trailing:
        // Dropped runs give only their size, singular for one byte: "garbage dropped (1 byte)".
        return std::string(fault) + " (" + std::to_string(frame.size()) +
               (frame.size() == 1 ? " byte)" : " bytes)");
    case FrameFault::foreignAddress:
        // A frame for an unknown address is summarized in full, with the reason after it.
        return SummarizeFrame(frame) + " - " + std::string(fault);
    }
    // Reached for fault none and for a bad-check frame too short to show; the write failure and
    // the session's problem are appended.
    std::string summary = SummarizeFrame(frame);
    if (event.writeFailed) summary += " - write failed";
    // A dropped frame gets " - dropped: " even with no problem; a kept frame with a problem gets "
    // - " and its text, e.g. " - no such channel".
    if (event.problem != AnswerProblem::None || event.action == AnswerAction::DropFrame) {
        summary += event.action == AnswerAction::DropFrame ? " - dropped: " : " - ";
        summary += AnswerProblemText(event.problem);
    }
    return summary;
}

bool IsLevelTraffic(std::span<const uint8_t> frame)
{
    const PayloadReader in(frame);
    // True for level reads and level data frames only; writes and acknowledgements of levels do
    // not count.
    return in.Byte(4) == kKindSystem && in.Byte(5) == kSystemLevels &&
           (in.Byte(1) == kTypeRead || in.Byte(1) == kTypeData);
}

std::string HexBytes(std::span<const uint8_t> bytes)
{
    std::string hex;
    // Three characters per byte covers two digits and a separator; empty input gives an empty
    // string.
    hex.reserve(bytes.size() * 3);
    for (uint8_t byte : bytes) {
        if (!hex.empty()) hex += ' ';
        hex += Hex2(byte);
    }
    return hex;
}

const char* AnswerProblemText(AnswerProblem problem)
{
    return std::find_if(std::begin(kProblemTexts), std::end(kProblemTexts),
                        [&](const ProblemText& p) { return p.problem == problem; })
        ->text;
}

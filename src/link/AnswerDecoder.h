#pragma once
#include "link/Frame.h"
#include "model/PackedProgram.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class CAudio_Data;

// Taking the processor's answers: a good frame's payload goes into the session's receive-side
// state, and the outcome tells the session what to do with its queue, which notification to
// raise and which text to show. The session finishes its own bookkeeping (assembled count, head
// removal, hunting flags) before it raises the notification or shows the text, since either
// may open a box in which further frames arrive. In the session, per assembled frame:
//   auto frame = ParseFrame(bytes);          // not good: drop, hunt again, the head stays
//   AnswerOutcome o = TakeAnswer(*frame, target);
//   reset the assembly and the hunting flags;
//   if (o.action == AnswerAction::RemoveHead && queue not empty) remove the head;
//   if (!o.message.empty()) show it;
//   if (o.notification) post (o.posted) or send it with o.wParam, lParam 0.

inline constexpr int kProgramCount = 31; // program 0 (working state) and programs 1 to 30
inline constexpr int kLastProgram = 30;
inline constexpr int kLevelCount = 12; // inputs A to D, then outputs 1 to 8

inline constexpr std::string_view kInputLengthErrorText = "输入数据长度错误";
inline constexpr std::string_view kOutputLengthErrorText = "接收输出数据长度错误";

// What the session does with the frame once it is taken.
enum class AnswerAction {
    RemoveHead, // the frame answers the head: remove it (if any) and hunt for the next frame
    DropFrame,  // the frame is dropped and the hunt starts again; the head stays queued
};

// What was wrong with the answer, if anything (for the trace; the operator sees `message`).
enum class AnswerProblem {
    None,
    InputLength,   // input channel data not 64 bytes long: nothing stored
    OutputLength,  // output channel data not 80 bytes long: nothing stored
    ChannelIndex,  // channel index above 3 (input) or 7 (output): ignored
    ProgramNumber, // program name for a program above 30, or an upload of a program outside
                   // 1 to 30: ignored
    ShortPayload,  // a system item shorter than its fields: what is missing is not taken
    TextFiltered,  // a received text held unprintable bytes; they became spaces
    UnknownItem,   // a system item the PC does not use
    UnknownType,   // neither acknowledgement nor data: dropped
    UnknownKind,   // data of a kind other than input, output, system: dropped
};

struct AnswerOutcome
{
    AnswerAction action = AnswerAction::RemoveHead;
    AnswerProblem problem = AnswerProblem::None;
    unsigned notification = 0; // a WM_LINK_* number, 0 for none
    uintptr_t wParam = 0;      // lParam is always 0
    bool posted = false;       // posted (handled later) rather than sent
    std::string_view message;  // shown to the operator; empty for none
};

// Where the answers land: the session's receive-side set, its upload image and its tables.
struct AnswerTarget
{
    CAudio_Data& rxSet;
    PackedProgram& rxImage;
    std::array<std::string, kProgramCount>& programNames;
    std::string& ident; // 9 characters
    std::string& model; // 4 characters
    std::array<int, kLevelCount>& levels;
    int outputs; // the model's output count: the last output's data completes a read
};

// Any good frame from the processor (see ParseFrame).
AnswerOutcome TakeAnswer(const ReceivedFrame& frame, const AnswerTarget& target);
// Data frames of kind 1 or 2 (a channel; any other kind is dropped), and of kind 3.
AnswerOutcome TakeChannelData(const ReceivedFrame& frame, const AnswerTarget& target);
AnswerOutcome TakeSystemItem(const ReceivedFrame& frame, const AnswerTarget& target);

// A level value as the lamps show it: 0-8 and 16-24 stay, 9-15 become 8, above 24 becomes 24.
int FoldLevel(int value);

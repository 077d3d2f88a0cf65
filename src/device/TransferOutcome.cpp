/*
 * Turns a cancelled transfer's counts into a sentence for the operator. For download and
 * upload-all, the number of whole programs done is worked out from the answered messages; the
 * other kinds need only the program number, or whether any message was answered.
 */
#include "device/TransferOutcome.h"

#include <algorithm>

std::string ProgramRun(int first, int last)
{
    // A run of one program takes the singular: ProgramRun(7, 7) is "program 7".
    if (first == last) return "program " + std::to_string(first);
    return "programs " + std::to_string(first) + "-" + std::to_string(last);
}

namespace {

// "programs 1-12 were sent" / "program 1 was sent".
std::string RunWas(int first, int last, const char* what)
{
    return ProgramRun(first, last) + (first == last ? " was " : " were ") + what;
}

std::string DownloadText(const CancelledTransfer& t)
{
    // The divisor is at least 1, and whole is capped at the program count. With 30 programs of 10
    // messages and 125 answered, whole is 12 and part is true (125 % 10 = 5), which gives
    // "programs 1-12 were sent; 13-30 were not. Program 13 was sent only in part."
    const int per = std::max(t.messagesPerProgram, 1);
    const int whole = std::min(t.messagesDone / per, t.programs);
    const bool part = whole < t.programs && t.messagesDone % per != 0;
    std::string text = "Download cancelled: ";
    if (whole == 0)
        text += "no program was sent.";
    else if (whole == t.programs)
        text += RunWas(1, whole, "sent") + ".";
    else
        text += RunWas(1, whole, "sent") + "; " +
                (whole + 1 == t.programs
                     ? std::to_string(t.programs) + " was not."
                     : std::to_string(whole + 1) + "-" + std::to_string(t.programs) + " were not.");
    if (part) text += " Program " + std::to_string(whole + 1) + " was sent only in part.";
    return text;
}

std::string UploadAllText(const CancelledTransfer& t)
{
    // A partly read program is not mentioned, because nothing read is kept.
    const int whole = std::min(t.messagesDone / std::max(t.messagesPerProgram, 1), t.programs);
    const std::string read = whole == 0 ? "no program was read" : RunWas(1, whole, "read");
    return "Upload cancelled: " + read + "; no file was written.";
}

} // namespace

std::string CancelledTransferText(const CancelledTransfer& t)
{
    const std::string program = std::to_string(t.program);
    switch (t.kind) {
    case TransferKind::download:
        return DownloadText(t);
    case TransferKind::uploadAll:
        return UploadAllText(t);
    case TransferKind::upload:
        return "Reading program " + program + " cancelled.";
    case TransferKind::recall:
        return "Recall of program " + program + " cancelled: the working set is as it was.";
    case TransferKind::store:
        // Any answered message means the stored program was changed.
        if (t.messagesDone == 0)
            return "Store of program " + program + " cancelled: nothing was written.";
        return "Store of program " + program + " cancelled: the program holds only part of it.";
    case TransferKind::workingRead:
        return "Reading the working state cancelled: the panel does not show the processor's "
               "values.";
    case TransferKind::workingWrite:
        return "Sending the working set cancelled: the processor holds only part of it.";
    case TransferKind::none:
        break;
    }
    return "Transfer cancelled.";
}

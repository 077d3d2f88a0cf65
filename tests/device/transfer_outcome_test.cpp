/*
 * Feeds CancelledTransferText a hand-filled CancelledTransfer for each row and compares the whole
 * sentence. Messages per program are set by kind: seven for a download and six for every other
 * kind.
 */
#include "device/TransferOutcome.h"

#include <gtest/gtest.h>

// What a cancelled transfer says, at the edges of the runs of programs it names.
namespace {

struct OutcomeCase
{
    TransferKind kind;
    int messagesDone;
    const char* text;
};

constexpr int kPerWrite = 7; // 2 in/4 out: a program's name and six channels
constexpr int kPerRead = 6;

TEST(CancelledTransferText, NamesWhatWasDoneAndWhatWasNot)
{
    // Whole programs done are messagesDone divided by messagesPerProgram, and a nonzero remainder
    // names the next program as sent in part. For example, 12 * 7 + 3 = 87 gives programs 1-12
    // sent and program 13 in part. Upload rows never name a part. 29 * 7 leaves only program 30
    // undone, which is said in the singular.
    const OutcomeCase cases[] = {
        {TransferKind::download, 0, "Download cancelled: no program was sent."},
        {TransferKind::download, 1,
         "Download cancelled: no program was sent. Program 1 was sent only in part."},
        {TransferKind::download, kPerWrite,
         "Download cancelled: program 1 was sent; 2-30 were not."},
        {TransferKind::download, 12 * kPerWrite + 3,
         "Download cancelled: programs 1-12 were sent; 13-30 were not. Program 13 was sent "
         "only in part."},
        {TransferKind::download, 29 * kPerWrite,
         "Download cancelled: programs 1-29 were sent; 30 was not."},
        {TransferKind::uploadAll, 5, "Upload cancelled: no program was read; no file was written."},
        {TransferKind::uploadAll, kPerRead,
         "Upload cancelled: program 1 was read; no file was written."},
        {TransferKind::uploadAll, 30 * kPerRead,
         "Upload cancelled: programs 1-30 were read; no file was written."},
        {TransferKind::store, 0, "Store of program 5 cancelled: nothing was written."},
        {TransferKind::store, 2,
         "Store of program 5 cancelled: the program holds only part of it."},
        {TransferKind::recall, 2, "Recall of program 5 cancelled: the working set is as it was."},
    };
    for (const OutcomeCase& c : cases) {
        CancelledTransfer transfer;
        transfer.kind = c.kind;
        // Only the store and recall texts name this program; the other kinds count from program 1.
        transfer.program = 5;
        transfer.messagesDone = c.messagesDone;
        transfer.messagesPerProgram = c.kind == TransferKind::download ? kPerWrite : kPerRead;
        EXPECT_EQ(CancelledTransferText(transfer), c.text) << c.messagesDone;
    }
}

} // namespace

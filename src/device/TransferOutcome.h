#pragma once
#include <string>

// What a transfer moves, so that a cancel can say what was done.
enum class TransferKind {
    none,
    workingRead,  // the working state read (a connect, a read-back)
    workingWrite, // the working set written into the working state (a file opened)
    recall,       // a stored program read into the working set
    store,        // the working set written into a stored program
    upload,       // one stored program read into the bank, not recalled
    uploadAll,    // programs 1 to 30 read and saved as a bank file
    download,     // a bank file's 30 programs written into programs 1 to 30
};

// A transfer stopped by the operator: its messages that were answered before it stopped.
struct CancelledTransfer
{
    TransferKind kind = TransferKind::none;
    int program = 0;            // recall, store, upload: the program
    int messagesDone = 0;       // of the transfer's own messages, answered
    int messagesPerProgram = 1; // upload and download: the messages of one program
    int programs = 30;          // upload and download: how many they move
};

// The message that says what a cancelled transfer did and left undone ("Download cancelled:
// programs 1-12 were sent; 13-30 were not.").
std::string CancelledTransferText(const CancelledTransfer& transfer);

// "programs 1-12", "program 1", "programs 13-30", "program 30": a run of program numbers.
std::string ProgramRun(int first, int last);

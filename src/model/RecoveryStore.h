#pragma once
#include "model/JournalWriter.h"
#include "model/RecoveryJournal.h"

#include <string>
#include <vector>

// The recovery journals of one working directory, in its folder ".vrk-recovery": one file per
// open panel, "<run>-<n>.journal", and per running program a lock file "<run>.lock" that it
// holds locked while it lives. A journal whose run holds no lock was left by a program that
// ended without closing its panels; a journal of a program still running (a second VRK in the
// same directory) is never touched. A clean end removes the run's journals, its lock file and
// the folder when nothing else is in it.
class CRecoveryStore
{
public:
    static constexpr const char* kFolderName = ".vrk-recovery";

    explicit CRecoveryStore(const std::string& workingDir);
    // Finishes the writes, then lets go of the run's lock.
    ~CRecoveryStore();
    CRecoveryStore(const CRecoveryStore&) = delete;
    CRecoveryStore& operator=(const CRecoveryStore&) = delete;

    const std::string& Folder() const { return m_strFolder; }

    struct Leftover
    {
        std::string path;
        JournalStatus status = JournalStatus::ok;
        PanelJournal journal; // when status is ok
    };
    // The journals of programs that ended without closing their panels, in the order their
    // panels were opened.
    std::vector<Leftover> Leftovers() const;
    // Removes those journals, with what else their runs left (their lock files).
    void Discard(const std::vector<Leftover>& leftovers);

    // Makes the folder and takes this run's lock; false (with the reason) when it cannot, and
    // then nothing is journalled.
    bool Claim(std::string* error = nullptr);
    bool Claimed() const { return m_nLockFd >= 0; }
    // A journal file of its own for a newly opened panel ("" when not claimed).
    std::string NewJournalPath();
    CJournalWriter& Writer() { return m_writer; }

private:
    // Lock files of runs that ended without a clean end and left no journal.
    void RemoveStaleLocks();

    std::string m_strFolder;
    std::string m_strRun;
    int m_nLockFd = -1;
    int m_nNextJournal = 1;
    CJournalWriter m_writer; // goes first: its last removals run before the lock is let go
};

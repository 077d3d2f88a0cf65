#pragma once
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Writes journal files on a thread of its own, so that the GUI thread only hands the bytes
// over. Each file is written whole and safely (a new file renamed over the old one); of the
// bytes handed over for one file only the latest is written, so a burst of edits costs one
// write. A removal handed over after a write is done after it. Safe to call from any thread.
class CJournalWriter
{
public:
    CJournalWriter() = default;
    // Finishes what was handed over, then ends the thread.
    ~CJournalWriter();
    CJournalWriter(const CJournalWriter&) = delete;
    CJournalWriter& operator=(const CJournalWriter&) = delete;

    void Write(const std::string& path, std::vector<uint8_t> bytes);
    void Remove(const std::string& path);
    // Returns once everything handed over so far is done.
    void Flush();
    // Files written or removed so far (the writes that failed included).
    size_t Done() const;

private:
    void Hand(const std::string& path, std::optional<std::vector<uint8_t>> bytes);
    void Run();
    void Perform(const std::string& path, const std::optional<std::vector<uint8_t>>& bytes);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    // Per file the latest bytes to write, or nothing: remove it.
    std::map<std::string, std::optional<std::vector<uint8_t>>> m_pending;
    bool m_bBusy = false;
    bool m_bStop = false;
    size_t m_nDone = 0;
    std::string m_strLastFailure; // said once, not at every write that fails alike
    std::thread m_thread;         // started with the first file
};

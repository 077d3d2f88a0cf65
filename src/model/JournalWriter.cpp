/*
 * Queues file writes and removals by path in a map guarded by one mutex, and carries them out on a
 * worker thread started with the first hand-over. Run takes one entry at a time and drops the lock
 * while it touches the disk. When the queue empties it signals m_idle, so that Flush can return.
 * The destructor raises the stop flag and joins the thread only after the queue has drained.
 */
#include "model/JournalWriter.h"

#include "link/Trace.h"
#include "model/SafeFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

CJournalWriter::~CJournalWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void CJournalWriter::Write(const std::string& path, std::vector<uint8_t> bytes)
{
    Hand(path, std::move(bytes));
}

void CJournalWriter::Remove(const std::string& path)
{
    Hand(path, std::nullopt);
}

void CJournalWriter::Hand(const std::string& path, std::optional<std::vector<uint8_t>> bytes)
{
    {
        std::lock_guard lock(m_mutex);
        // A later hand-over for the same path replaces the pending one, so a removal replaces a
        // write that has not happened yet.
        m_pending[path] = std::move(bytes);
        if (!m_thread.joinable()) m_thread = std::thread([this] { Run(); });
    }
    m_wake.notify_one();
}

void CJournalWriter::Flush()
{
    std::unique_lock lock(m_mutex);
    // Also waits on m_bBusy, because the entry being performed has already left the map.
    m_idle.wait(lock, [this] { return m_pending.empty() && !m_bBusy; });
}

size_t CJournalWriter::Done() const
{
    std::lock_guard lock(m_mutex);
    return m_nDone;
}

void CJournalWriter::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_bStop || !m_pending.empty(); });
        // Stopping still finishes what was handed over: a panel's last removal among it.
        if (m_pending.empty()) return;
        // Entries leave in the map's path order, not in the order they were handed over.
        auto next = m_pending.extract(m_pending.begin());
        m_bBusy = true;
        lock.unlock();
        Perform(next.key(), next.mapped());
        lock.lock();
        m_bBusy = false;
        ++m_nDone;
        if (m_pending.empty()) m_idle.notify_all();
    }
}

void CJournalWriter::Perform(const std::string& path,
                             const std::optional<std::vector<uint8_t>>& bytes)
{
    std::string failure;
    if (bytes) {
        const FileWriteStatus status = WriteFileAtomically(path, bytes->data(), bytes->size());
        if (!status.ok) failure = DescribeWriteFailure(path, status);
    } else if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        failure = "Cannot remove " + path + ": " + std::strerror(errno);
    }
    // Only this thread touches the last failure.
    if (!failure.empty() && failure != m_strLastFailure) Trace("recovery journal: " + failure);
    m_strLastFailure = failure;
}

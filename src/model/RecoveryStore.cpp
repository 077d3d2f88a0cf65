/*
 * Keeps a folder of per-panel journal files and per-run lock files so that journals left by runs
 * without a clean end can be found later. Claim creates the folder, picks a unique run name and
 * holds an exclusive flock on that run's lock file; NewJournalPath then hands out numbered journal
 * paths under that run. A run counts as alive while a non-blocking shared flock on its lock file
 * is refused. Leftovers reads and decodes the journals of runs that are not alive. Discard deletes
 * them, then each run's lock and other files once the run has no journals left.
 */
#include "model/RecoveryStore.h"

#include "model/Archive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view kJournalSuffix = ".journal";
constexpr std::string_view kLockSuffix = ".lock";

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// "<run>-<n>.journal": the run is everything before the last '-'.
std::string RunOf(std::string_view journalName)
{
    // Example: "4321.50.123-3.journal" splits at the last '-' into run "4321.50.123". A name
    // without '-' yields an empty run, which RunIsAlive reports as not alive and Discard skips.
    const size_t dash = journalName.rfind('-');
    return std::string(dash == std::string_view::npos ? std::string_view()
                                                      : journalName.substr(0, dash));
}

// The journal's number in its run, for the order the panels were opened in.
long NumberOf(std::string_view journalName)
{
    const size_t dash = journalName.rfind('-');
    if (dash == std::string_view::npos) return 0;
    // strtol stops at the '.', so "...-12.journal" gives 12; a non-numeric tail gives 0. The
    // number is compared as an integer, so journal 10 sorts after journal 9.
    return std::strtol(std::string(journalName.substr(dash + 1)).c_str(), nullptr, 10);
}

std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    // readdir returns entries in no set order, so callers sort or search the list.
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// A run is alive while some process holds its lock file locked.
bool RunIsAlive(const std::string& folder, const std::string& run)
{
    if (run.empty()) return false;
    const std::string lockPath = folder + "/" + run + std::string(kLockSuffix);
    // O_NOFOLLOW makes the open fail on a symbolic link, and a missing or unopenable lock file
    // means the run is not alive.
    const int fd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    // The shared lock is refused with EWOULDBLOCK only while someone holds an exclusive lock. If
    // it is granted, close releases it again. Any other error counts as not alive.
    const bool alive = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return alive;
}

// Unique among runs: the process id and the moment it claimed its place.
std::string NewRunName()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Every part is digits, so the name holds no '-' and RunOf recovers it from
    // "<run>-<n>.journal".
    return std::to_string(::getpid()) + "." + std::to_string(now.tv_sec) + "." +
           std::to_string(now.tv_nsec / 1000);
}

} // namespace

CRecoveryStore::CRecoveryStore(const std::string& workingDir)
    : m_strFolder((workingDir.empty() ? std::string(".") : workingDir) + "/" + kFolderName)
{}

CRecoveryStore::~CRecoveryStore()
{
    m_writer.Flush();
    if (m_nLockFd < 0) return;
    ::unlink((m_strFolder + "/" + m_strRun + std::string(kLockSuffix)).c_str());
    ::close(m_nLockFd);
    ::rmdir(m_strFolder.c_str()); // only when nothing else is left in it
}

std::vector<CRecoveryStore::Leftover> CRecoveryStore::Leftovers() const
{
    std::vector<std::string> names;
    // Journals of runs that still hold their lock, including another running instance, are never
    // listed.
    for (const std::string& name : NamesIn(m_strFolder))
        if (EndsWith(name, kJournalSuffix) && !RunIsAlive(m_strFolder, RunOf(name)))
            names.push_back(name);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string runA = RunOf(a), runB = RunOf(b);
        // Orders by run name first, then by journal number within a run.
        return runA != runB ? runA < runB : NumberOf(a) < NumberOf(b);
    });
    std::vector<Leftover> leftovers;
    for (const std::string& name : names) {
        Leftover leftover;
        leftover.path = m_strFolder + "/" + name;
        std::vector<uint8_t> bytes;
        // The read stops at kJournalMaxBytes. An oversized file becomes badSize and is not
        // decoded.
        switch (ReadFileBytes(leftover.path, bytes, kJournalMaxBytes)) {
        case ReadResult::ok:
            leftover.status = DecodeJournal(bytes, leftover.journal);
            break;
        case ReadResult::tooLong:
            leftover.status = JournalStatus::badSize;
            break;
        case ReadResult::cannotOpen:
            leftover.status = JournalStatus::tooShort; // nothing readable in its place
            break;
        }
        leftovers.push_back(std::move(leftover));
    }
    return leftovers;
}

void CRecoveryStore::Discard(const std::vector<Leftover>& leftovers)
{
    std::vector<std::string> runs;
    for (const Leftover& leftover : leftovers) {
        ::unlink(leftover.path.c_str());
        const std::string name = leftover.path.substr(leftover.path.rfind('/') + 1);
        // A run may be collected more than once. A repeat pass finds nothing left to unlink.
        if (std::string run = RunOf(name); !run.empty()) runs.push_back(std::move(run));
    }
    // A run's lock file, and a file its program was writing when it stopped, go with the
    // run's last journal.
    const std::vector<std::string> names = NamesIn(m_strFolder);
    // The names were read after the unlinks, so only journals that remain keep a run's files.
    for (const std::string& run : runs) {
        const bool journalsLeft = std::any_of(names.begin(), names.end(), [&](const auto& name) {
            return EndsWith(name, kJournalSuffix) && RunOf(name) == run;
        });
        if (journalsLeft || RunIsAlive(m_strFolder, run)) continue;
        for (const std::string& name : names)
            if (name == run + std::string(kLockSuffix) || name.starts_with(run + "-"))
                ::unlink((m_strFolder + "/" + name).c_str());
    }
}

bool CRecoveryStore::Claim(std::string* error)
{
    if (Claimed()) return true;
    auto fail = [&](const std::string& what) {
        if (error) *error = what + ": " + std::strerror(errno);
        return false;
    };
    // An existing entry is accepted here, but the stat below rejects one that is not a directory.
    if (::mkdir(m_strFolder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("cannot make " + m_strFolder);
    struct stat info
    {};
    if (::stat(m_strFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return fail("cannot use " + m_strFolder);
    }
    m_strRun = NewRunName();
    const std::string lockPath = m_strFolder + "/" + m_strRun + std::string(kLockSuffix);
    // The run name is fresh, so this lock is normally uncontended.
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return fail("cannot make " + lockPath);
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return fail("cannot lock " + lockPath);
    }
    // Setting the descriptor makes Claimed true, which enables NewJournalPath.
    m_nLockFd = fd;
    // Runs after the lock is held: this run's own lock then tests as alive and is kept.
    RemoveStaleLocks();
    return true;
}

void CRecoveryStore::RemoveStaleLocks()
{
    // A run that ended without a clean end but with no panel journalled leaves only its lock.
    const std::vector<std::string> names = NamesIn(m_strFolder);
    for (const std::string& name : names) {
        if (!EndsWith(name, kLockSuffix)) continue;
        const std::string run = name.substr(0, name.size() - kLockSuffix.size());
        const bool journals = std::any_of(names.begin(), names.end(), [&](const auto& other) {
            return EndsWith(other, kJournalSuffix) && RunOf(other) == run;
        });
        if (!journals && !RunIsAlive(m_strFolder, run))
            ::unlink((m_strFolder + "/" + name).c_str());
    }
}

std::string CRecoveryStore::NewJournalPath()
{
    if (!Claimed()) return {};
    // Numbers start at 1 and rise with each call. The file itself is not created here.
    return m_strFolder + "/" + m_strRun + "-" + std::to_string(m_nNextJournal++) +
           std::string(kJournalSuffix);
}

#include "model/SafeFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int kMaxLinkHops = 40;
// Room left in a file name for the temporary file's prefix and suffix.
constexpr size_t kMaxTemporaryStem = 160;

FileWriteStatus Failure(int error)
{
    return {false, std::system_category().message(error)};
}

FileWriteStatus Failure(const char* reason)
{
    return {false, reason};
}

std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file larger than the process may write raises SIGXFSZ, which ends the process unless it is
// ignored; ignored, the write fails with EFBIG and the save is refused like any other. A handler
// the program installed itself is left alone.
void IgnoreFileSizeSignal()
{
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction current
        {};
        if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore
            {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGXFSZ, &ignore, nullptr);
        }
    });
}

// Follows symbolic links from `path` to the file they finally name (which need not exist yet).
FileWriteStatus ResolveLinks(const std::string& path, std::string& target)
{
    target = path;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat info
        {};
        if (::lstat(target.c_str(), &info) != 0)
            return errno == ENOENT ? FileWriteStatus{} : Failure(errno);
        if (!S_ISLNK(info.st_mode)) return {};
        std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) return Failure(errno);
        if (static_cast<size_t>(n) >= link.size()) return Failure(ENAMETOOLONG);
        link.resize(static_cast<size_t>(n));
        target = link.front() == '/' ? link : DirectoryOf(target) + "/" + link;
    }
    return Failure(ELOOP);
}

// The file being replaced, if there is one: what the new file inherits from it.
struct Existing
{
    bool exists = false;
    struct stat info
    {};
};

FileWriteStatus InspectTarget(const std::string& target, bool refuseLink, Existing& existing)
{
    if (::lstat(target.c_str(), &existing.info) != 0)
        return errno == ENOENT ? FileWriteStatus{} : Failure(errno);
    existing.exists = true;
    if (S_ISLNK(existing.info.st_mode) && refuseLink) return Failure("Is a symbolic link");
    if (S_ISDIR(existing.info.st_mode)) return Failure(EISDIR);
    // Renaming over a FIFO, a socket or a device would silently take its place.
    if (!S_ISREG(existing.info.st_mode)) return Failure("Is not a regular file");
    return {};
}

// The new file beside the target, removed again unless it was renamed into place.
class TemporaryFile
{
public:
    ~TemporaryFile()
    {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_path.empty() && !m_placed) ::unlink(m_path.c_str());
    }

    FileWriteStatus Create(const std::string& target)
    {
        static std::atomic<unsigned> counter{0};
        const std::string stem = NameOf(target).substr(0, kMaxTemporaryStem);
        const std::string prefix = DirectoryOf(target) + "/." + stem + ".";
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string path = prefix + std::to_string(::getpid()) + "-" +
                                     std::to_string(counter.fetch_add(1)) + ".tmp";
            // 0666: a new file gets the mode any new file gets under the umask.
            m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            if (m_fd >= 0) {
                m_path = path;
                return {};
            }
            if (errno != EEXIST) return Failure(errno);
        }
        return Failure(EEXIST);
    }

    FileWriteStatus Write(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const char*>(data);
        size_t done = 0;
        while (done < size) {
            const ssize_t n = ::write(m_fd, bytes + done, size - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return Failure(errno);
            if (n == 0) return Failure(EIO);
            done += static_cast<size_t>(n);
        }
        return {};
    }

    FileWriteStatus TakeOver(const Existing& existing, const PrivateFileWrite* how)
    {
        if (existing.exists &&
            (existing.info.st_uid != ::geteuid() || existing.info.st_gid != ::getegid())) {
            // Only a privileged process may give the file away; others write it as their own.
            [[maybe_unused]] const int ignored =
                ::fchown(m_fd, existing.info.st_uid, existing.info.st_gid);
        }
        mode_t mode = 0;
        if (how)
            mode = how->mode;
        else if (existing.exists)
            mode = existing.info.st_mode & 07777;
        else
            return {};
        if (::fchmod(m_fd, mode) != 0) return Failure(errno);
        return {};
    }

    FileWriteStatus Flush()
    {
        if (::fsync(m_fd) != 0) return Failure(errno);
        const int fd = m_fd;
        m_fd = -1;
        // A network file system may report a failed write only here.
        if (::close(fd) != 0) return Failure(errno);
        return {};
    }

    FileWriteStatus PlaceAt(const std::string& target)
    {
        if (::rename(m_path.c_str(), target.c_str()) != 0) return Failure(errno);
        m_placed = true;
        return {};
    }

private:
    int m_fd = -1;
    std::string m_path;
    bool m_placed = false;
};

// The rename is durable only once the directory is flushed too. The file is in place by then
// whatever this returns, so a file system that cannot flush a directory is not an error.
void FlushDirectory(const std::string& target)
{
    const int fd = ::open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

FileWriteStatus WriteWhole(const std::string& target, const void* data, size_t size,
                           const PrivateFileWrite* how)
{
    IgnoreFileSizeSignal();
    Existing existing;
    if (FileWriteStatus status = InspectTarget(target, how != nullptr, existing); !status.ok)
        return status;
    TemporaryFile file;
    if (FileWriteStatus status = file.Create(target); !status.ok) return status;
    if (FileWriteStatus status = file.Write(data, size); !status.ok) return status;
    if (FileWriteStatus status = file.TakeOver(existing, how); !status.ok) return status;
    if (FileWriteStatus status = file.Flush(); !status.ok) return status;
    if (FileWriteStatus status = file.PlaceAt(target); !status.ok) return status;
    FlushDirectory(target);
    return {};
}

} // namespace

FileWriteStatus WriteFileAtomically(const std::string& path, const void* data, size_t size)
{
    std::string target;
    if (FileWriteStatus status = ResolveLinks(path, target); !status.ok) return status;
    return WriteWhole(target, data, size, nullptr);
}

FileWriteStatus WriteFileAtomically(const std::string& path, const void* data, size_t size,
                                    const PrivateFileWrite& how)
{
    return WriteWhole(path, data, size, &how);
}

std::string DescribeWriteFailure(const std::string& path, const FileWriteStatus& status)
{
    if (status.ok) return {};
    return "Cannot write " + path + ": " + status.reason;
}

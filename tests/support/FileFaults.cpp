/*
 * Test scopes that disturb the file system: a lowered file size limit, and a small tmpfs mount
 * that Fill can use up. Each constructor changes process or system state and its destructor undoes
 * it. The limit is put back from the saved copy, and the mount is detached only when mounting
 * succeeded.
 */
#include "support/FileFaults.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    // Starts from the saved limits so only the soft limit changes and the hard limit stays as it
    // was.
    struct rlimit low = m_old;
    low.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &low);
}

FileSizeLimit::~FileSizeLimit()
{
    ::setrlimit(RLIMIT_FSIZE, &m_old);
}

SmallFileSystem::SmallFileSystem(std::string mountPoint, const char* size)
    : m_strMountPoint(std::move(mountPoint))
{
    const std::string options = std::string("size=") + size;
    m_bMounted = ::mount("tmpfs", m_strMountPoint.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_bMounted) ::umount2(m_strMountPoint.c_str(), MNT_DETACH);
}

void SmallFileSystem::Fill() const
{
    const int fd = ::open((m_strMountPoint + "/filler").c_str(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    const std::vector<char> block(4096, 'f');
    // Each failed write halves the piece size, 4096, 2048 and so on down to 1 and then 0. The loop
    // therefore ends only when not even one byte fits.
    for (size_t size = block.size(); size > 0;) {
        const ssize_t n = ::write(fd, block.data(), size);
        if (n < 0 && errno == EINTR) continue;
        // A smaller piece may still fit where a whole block no longer does.
        if (n <= 0) size /= 2;
    }
    ::close(fd);
}

#pragma once
#include <string>
#include <sys/resource.h>

// Faults of the file system for tests of saving.

// Lowers the soft limit of the size of a file the process may write, for as long as it lives.
// Writing past it fails with EFBIG once the program ignores SIGXFSZ, as its saves do.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit m_old
    {};
};

// A small memory file system mounted at an existing empty directory while it lives, where the
// process may mount one (as root outside a restricting container): a disk that fills up.
class SmallFileSystem
{
public:
    SmallFileSystem(std::string mountPoint, const char* size = "64k");
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return m_bMounted; }
    // Writes a file of filler until the file system has no room left.
    void Fill() const;

private:
    std::string m_strMountPoint;
    bool m_bMounted = false;
};

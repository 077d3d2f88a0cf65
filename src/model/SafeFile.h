#pragma once
#include <cstddef>
#include <string>
#include <sys/types.h>

// Files are replaced whole or not at all. The bytes go to a new file beside the target, are
// flushed to the disk, and the new file is renamed over the old one; a failure at any point
// (disk full, file size limit, no permission, a directory or a FIFO in the way) removes the new
// file and leaves the old one byte for byte as it was. Safe to call from any thread. The first
// call makes the process ignore SIGXFSZ unless it handles the signal itself, so that a file
// larger than the process may write fails the save (EFBIG) instead of ending the program.

struct FileWriteStatus
{
    bool ok = true;
    std::string reason; // the system's words for the failure ("No space left on device")
};

// Writes `size` bytes at `data` as the whole content of `path`. A symbolic link is written
// through: its final target is replaced and the link stays a link. An existing file keeps its
// permission bits (and, where the process may set them, its owner); a new file is created as
// any file is, 0666 less the umask.
FileWriteStatus WriteFileAtomically(const std::string& path, const void* data, size_t size);

// How a file that must not be redirected is written (the password file): a symbolic link at
// `path` is refused rather than followed, and the file gets exactly `mode`.
struct PrivateFileWrite
{
    mode_t mode = 0600;
};
FileWriteStatus WriteFileAtomically(const std::string& path, const void* data, size_t size,
                                    const PrivateFileWrite& how);

// "Cannot write /x/a.dat48: No space left on device"; empty when the status is ok.
std::string DescribeWriteFailure(const std::string& path, const FileWriteStatus& status);

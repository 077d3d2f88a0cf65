// A password file of any content, read as a panel reads it at its creation (a real file). The
// file lives in memory (/dev/shm when there is one): on a disk, emptying and rewriting it for
// every input waits for the file system and held the run to a few hundred inputs a second.
#include "device/PasswordFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One file for the whole run, removed when the run ends.
struct ScratchFile
{
    std::string path;

    ScratchFile()
    {
        for (const char* dir : {"/dev/shm", "/tmp"}) {
            std::string name = std::string(dir) + "/vrk_password_fuzz_XXXXXX";
            const int fd = ::mkstemp(name.data());
            if (fd < 0) continue;
            ::close(fd);
            path = name;
            return;
        }
        std::abort();
    }
    ~ScratchFile() { ::unlink(path.c_str()); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFile file;
    if (!WriteNewFile(file.path, std::vector<uint8_t>(data, data + size))) return 0;
    const std::optional<std::string> password = ReadPasswordFile(file.path);
    // Latin-1 in the file, UTF-8 in memory: at most two bytes for each byte read.
    if (password && password->size() > 2 * size) __builtin_trap();
    return 0;
}

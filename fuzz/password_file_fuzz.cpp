// A password file of any content, read as a panel reads it at its creation (a real file).
#include "device/PasswordFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        char name[] = "/tmp/vrk_password_fuzz_XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd >= 0) ::close(fd);
        return std::string(name);
    }();
    if (!WriteNewFile(path, std::vector<uint8_t>(data, data + size))) return 0;
    const std::optional<std::string> password = ReadPasswordFile(path);
    // Latin-1 in the file, UTF-8 in memory: at most two bytes for each byte read.
    if (password && password->size() > 2 * size) __builtin_trap();
    return 0;
}

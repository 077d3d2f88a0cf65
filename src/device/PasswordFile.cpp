#include "device/PasswordFile.h"

#include "model/Archive.h"
#include "model/TarnQZLinkDoc.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::optional<std::string> ReadPasswordFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return std::nullopt;
    CArchive ar(std::move(bytes));
    const std::string password = CTarnQZLinkDoc::SerializeText(ar, {});
    if (!ar.Ok()) return std::nullopt;
    return password;
}

bool WritePasswordFile(const std::string& path, const std::string& password)
{
    CArchive ar;
    CTarnQZLinkDoc::SerializeText(ar, password);
    return WriteNewFile(path, ar.Bytes(), true);
}

bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes, bool ownerOnly)
{
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnly ? 0600 : 0666);
    if (fd < 0) return false;
    // An existing file keeps its owner but loses any access of others.
    if (ownerOnly && ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0;
}

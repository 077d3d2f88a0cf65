#include "device/PasswordFile.h"

#include "model/Archive.h"
#include "model/TarnQZLinkDoc.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

// A password has at most 8 characters; anything much longer is not a password file.
constexpr size_t kMaxPasswordFileBytes = 64 * 1024;

using State = PasswordFileContent::State;

PasswordFileContent Unusable(std::string reason)
{
    return {State::unusable, {}, std::move(reason)};
}

// Closes a descriptor when it goes out of scope.
struct FileDescriptor
{
    int fd = -1;
    ~FileDescriptor()
    {
        if (fd >= 0) ::close(fd);
    }
};

} // namespace

PasswordFileContent ReadPasswordFileContent(const std::string& path)
{
    // Not through a link (a link at the path fails with ELOOP), and non-blocking, so that a
    // FIFO does not wait for a writer; the type is checked on the open file itself.
    FileDescriptor file{
        ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (file.fd < 0) {
        if (errno == ENOENT) return {};
        if (errno == ELOOP) return Unusable("Is a symbolic link");
        return Unusable(std::system_category().message(errno));
    }
    struct stat info
    {};
    if (::fstat(file.fd, &info) != 0) return Unusable(std::system_category().message(errno));
    if (S_ISDIR(info.st_mode)) return Unusable(std::system_category().message(EISDIR));
    if (!S_ISREG(info.st_mode)) return Unusable("Is not a regular file");
    if (static_cast<unsigned long long>(info.st_size) > kMaxPasswordFileBytes)
        return {State::damaged, {}, {}};
    std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Unusable(std::system_category().message(errno));
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    CArchive ar(std::move(bytes));
    std::string password = CTarnQZLinkDoc::SerializeText(ar, {});
    if (!ar.Ok()) return {State::damaged, {}, {}};
    return {State::read, std::move(password), {}};
}

std::optional<std::string> ReadPasswordFile(const std::string& path)
{
    PasswordFileContent content = ReadPasswordFileContent(path);
    if (content.state != State::read) return std::nullopt;
    return std::move(content.password);
}

FileWriteStatus SavePasswordFile(const std::string& path, const std::string& password)
{
    CArchive ar;
    CTarnQZLinkDoc::SerializeText(ar, password);
    return WriteFileAtomically(path, ar.Bytes().data(), ar.Bytes().size(), PrivateFileWrite{});
}

bool WritePasswordFile(const std::string& path, const std::string& password)
{
    return SavePasswordFile(path, password).ok;
}

bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes, bool ownerOnly)
{
    if (ownerOnly)
        return WriteFileAtomically(path, bytes.data(), bytes.size(), PrivateFileWrite{}).ok;
    return WriteFileAtomically(path, bytes.data(), bytes.size()).ok;
}

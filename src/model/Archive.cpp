/*
 * Carries records to and from a flat little-endian byte buffer, and moves whole files in and out
 * of memory. A storing archive appends each field to m_bytes through Put. A loading archive copies
 * fields out from m_pos and advances it. The first short read clears m_ok, and every later read
 * then fails, so a record can call Io on all its fields and test Ok once at the end. ReadFileBytes
 * fills the buffer that the loading constructor takes.
 */
#include "model/Archive.h"

#include "model/Latin1.h"
#include "model/SafeFile.h"

#include <bit>
#include <cstring>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Fields are copied with memcpy in native byte order, so the file layout matches only on a
// little-endian host.
static_assert(std::endian::native == std::endian::little, "archives are little-endian");

CArchive::CArchive() : m_mode(Mode::store) {}

CArchive::CArchive(std::vector<uint8_t> bytes) : m_mode(Mode::load), m_bytes(std::move(bytes)) {}

void CArchive::Put(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + size);
}

bool CArchive::Take(void* data, size_t size)
{
    // m_pos only advances after a check like this one, so it never passes the size and the
    // subtraction cannot wrap.
    if (!m_ok || m_bytes.size() - m_pos < size) {
        m_ok = false;
        return false;
    }
    std::memcpy(data, m_bytes.data() + m_pos, size);
    m_pos += size;
    return true;
}

template <typename T> void CArchive::IoScalar(T& value)
{
    if (IsStoring()) {
        Put(&value, sizeof value);
        return;
    }
    // A copy of a known size compiles to one load; a bank file is some 16000 such fields.
    if (!m_ok || m_bytes.size() - m_pos < sizeof value) {
        m_ok = false;
        return;
    }
    std::memcpy(&value, m_bytes.data() + m_pos, sizeof value);
    m_pos += sizeof value;
}

void CArchive::Io(uint8_t& value)
{
    IoScalar(value);
}
void CArchive::Io(int8_t& value)
{
    IoScalar(value);
}
void CArchive::Io(int16_t& value)
{
    IoScalar(value);
}
void CArchive::Io(uint16_t& value)
{
    IoScalar(value);
}
void CArchive::Io(int32_t& value)
{
    IoScalar(value);
}
void CArchive::Io(double& value)
{
    IoScalar(value);
}

void CArchive::Io(bool& value)
{
    uint8_t b = value ? 1 : 0;
    Io(b);
    // Any nonzero byte loads as true; on a failed read the member keeps its value.
    if (IsLoading() && m_ok) value = b != 0;
}

void CArchive::IoByte(int& value)
{
    // Storing keeps the low byte (300 is written as 44); loading gives 0 to 255.
    uint8_t b = static_cast<uint8_t>(value);
    Io(b);
    if (IsLoading() && m_ok) value = b;
}

void CArchive::IoInt16(int& value)
{
    // Storing keeps the low 16 bits and loading sign-extends, so only -32768 to 32767 come back
    // unchanged.
    int16_t w = static_cast<int16_t>(value);
    Io(w);
    if (IsLoading() && m_ok) value = w;
}

void CArchive::Io(std::string& value)
{
    if (IsStoring()) {
        const std::string bytes = ToLatin1(value);
        const size_t n = bytes.size();
        // Worked lengths: 10 bytes are written as one byte 10; 300 as 0xFF then a 16-bit 300;
        // 70000 as 0xFF, 0xFFFF and a 32-bit 70000.
        if (n < 0xFF) {
            uint8_t b = static_cast<uint8_t>(n);
            Io(b);
        } else {
            uint8_t mark = 0xFF;
            Io(mark);
            if (n < 0xFFFE) {
                uint16_t w = static_cast<uint16_t>(n);
                Io(w);
            } else {
                uint16_t w = 0xFFFF;
                int32_t d = static_cast<int32_t>(n);
                Io(w);
                Io(d);
            }
        }
        Put(bytes.data(), n);
        return;
    }
    uint8_t b = 0;
    Io(b);
    size_t n = b;
    // The wider lengths are read only when the previous marker read succeeded and matched.
    if (m_ok && b == 0xFF) {
        uint16_t w = 0;
        Io(w);
        n = w;
        if (m_ok && w == 0xFFFF) {
            uint32_t d = 0;
            Take(&d, sizeof d);
            n = d;
        }
    }
    // A length longer than the bytes left fails the load and leaves value as it was.
    if (!m_ok || m_bytes.size() - m_pos < n) {
        m_ok = false;
        return;
    }
    value = FromLatin1(std::string_view(reinterpret_cast<const char*>(m_bytes.data() + m_pos), n));
    m_pos += n;
}

namespace {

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

ReadResult ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes, size_t maxBytes)
{
    // Cleared first and filled only at the end, so every failing return leaves bytes empty.
    bytes.clear();
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is checked
    // on the open file, so nothing can swap the path in between.
    FileDescriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
    if (file.fd < 0) return ReadResult::cannotOpen;
    struct stat info
    {};
    // An fstat failure and anything but a regular file are both reported as cannotOpen.
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return ReadResult::cannotOpen;
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) return ReadResult::tooLong;
    std::vector<uint8_t> read;
    read.reserve(static_cast<size_t>(info.st_size));
    uint8_t chunk[16384];
    for (;;) {
        const ssize_t n = ::read(file.fd, chunk, sizeof chunk);
        // An interrupted read is retried; any other error ends the read.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ReadResult::cannotOpen;
        if (n == 0) break;
        // The file may have grown since it was measured.
        if (read.size() + static_cast<size_t>(n) > maxBytes) return ReadResult::tooLong;
        read.insert(read.end(), chunk, chunk + n);
    }
    bytes = std::move(read);
    return ReadResult::ok;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, size_t maxBytes)
{
    return ReadFileBytes(path, bytes, maxBytes) == ReadResult::ok;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    return WriteFileAtomically(path, bytes.data(), bytes.size()).ok;
}

#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The binary archive of parameter, bank and password files: little-endian, no header, no
// tags. One object serves both directions: records write one Serialize function that calls
// Io(...) on every field. A read past the end sets the failure status, leaves the field
// untouched and makes every later read fail too; nothing throws.
class CArchive
{
public:
    enum class Mode { store, load };

    // A storing archive collecting bytes.
    CArchive();
    // A loading archive reading the given bytes.
    explicit CArchive(std::vector<uint8_t> bytes);

    bool IsStoring() const { return m_mode == Mode::store; }
    bool IsLoading() const { return m_mode == Mode::load; }
    bool Ok() const { return m_ok; }
    // Loading: a field was read but holds what no file of this kind holds (a value that is not
    // a number); the load fails as a short file does.
    void Fail() { m_ok = false; }
    // Loading that only checks a file's layout: records read every field as a load does but
    // skip what only a kept load needs (a section's curve).
    void SetCheckOnly() { m_bCheckOnly = true; }
    bool CheckOnly() const { return m_bCheckOnly; }
    // Loading: true when every byte has been read.
    bool AtEnd() const { return m_pos >= m_bytes.size(); }
    size_t Position() const { return m_pos; }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

    // Direction-agnostic transfer of one field.
    void Io(uint8_t& value);
    void Io(int8_t& value);
    void Io(bool& value); // one byte, 0 or 1
    void Io(int16_t& value);
    void Io(uint16_t& value);
    void Io(int32_t& value);
    void Io(double& value);
    // Strings: UTF-8 in memory, Latin-1 in the file behind the length prefix (one byte below
    // 255; 0xFF + 16-bit below 0xFFFE; else 0xFF, 0xFFFF and a 32-bit length).
    void Io(std::string& value);

    // A field stored in a wider or narrower member: an int member kept as one byte or 16 bits.
    void IoByte(int& value);
    void IoInt16(int& value);

    template <typename T> CArchive& operator<<(T value)
    {
        Io(value);
        return *this;
    }
    template <typename T> CArchive& operator>>(T& value)
    {
        Io(value);
        return *this;
    }

private:
    template <typename T> void IoScalar(T& value);
    void Put(const void* data, size_t size);
    bool Take(void* data, size_t size);

    Mode m_mode;
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
    bool m_ok = true;
    bool m_bCheckOnly = false;
};

// Whole-file helpers; both return false (and leave `bytes` empty) on any failure.
// Reading takes regular files only (a directory, a FIFO or a device is refused without
// waiting on it) and at most `maxBytes`: a longer file is refused unread, so an odd path
// never hangs the program or fills its memory. Writing replaces the file whole or leaves it as it
// was (WriteFileAtomically).
enum class ReadResult { ok, cannotOpen, tooLong };
inline constexpr size_t kMaxReadBytes = 1 << 20;
ReadResult ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes,
                         size_t maxBytes = kMaxReadBytes);
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes,
                   size_t maxBytes = kMaxReadBytes);
bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

/*
 * Turns a PanelJournal into one self-checking byte image and reads it back. Writer appends
 * little-endian fields to a growing vector. EncodeJournal writes a zero length, patches it once
 * the size is known, then appends an FNV-1a checksum of every byte before it. DecodeJournal first
 * checks magic, version, length and checksum over the whole image. It then walks the fields again
 * with a Reader bounded to the body, filling a scratch journal that replaces the caller's only
 * after every field passes.
 */
#include "model/RecoveryJournal.h"

#include <cstring>

namespace {

constexpr char kMagic[4] = {'V', 'R', 'K', 'J'};
constexpr uint16_t kVersion = 1;
// Magic, version, length, model, device id, name length, slot count.
constexpr size_t kFixedHeader = 4 + 2 + 4 + 1 + 1 + 2 + 1;
// The trailing checksum is counted in the stored length, so that length equals the whole file
// size.
constexpr size_t kChecksumBytes = 4;

// 32-bit FNV-1a: each byte is XORed into the hash before the multiply by the prime.
uint32_t Fnv1a(const uint8_t* data, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 16777619u;
    }
    return hash;
}

class Writer
{
public:
    void Bytes(const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + size);
    }
    void U8(unsigned value) { m_out.push_back(static_cast<uint8_t>(value)); }
    // Low byte first; U32 likewise writes its low half first, which makes every field
    // little-endian.
    void U16(unsigned value)
    {
        U8(value & 0xFF);
        U8((value >> 8) & 0xFF);
    }
    void U32(uint32_t value)
    {
        U16(value & 0xFFFF);
        U16(value >> 16);
    }
    void Blob(const std::vector<uint8_t>& blob)
    {
        U32(static_cast<uint32_t>(blob.size()));
        Bytes(blob.data(), blob.size());
    }
    std::vector<uint8_t>& Out() { return m_out; }

private:
    std::vector<uint8_t> m_out;
};

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Take(void* out, size_t size)
    {
        // Compared as remaining bytes rather than m_pos + size, which cannot wrap because m_pos
        // never passes m_size.
        if (m_size - m_pos < size) return false;
        std::memcpy(out, m_data + m_pos, size);
        m_pos += size;
        return true;
    }
    bool U8(unsigned& value)
    {
        uint8_t b = 0;
        if (!Take(&b, 1)) return false;
        value = b;
        return true;
    }
    bool U16(unsigned& value)
    {
        unsigned lo = 0, hi = 0;
        if (!U8(lo) || !U8(hi)) return false;
        value = lo | (hi << 8);
        return true;
    }
    bool U32(uint32_t& value)
    {
        unsigned lo = 0, hi = 0;
        if (!U16(lo) || !U16(hi)) return false;
        value = lo | (uint32_t(hi) << 16);
        return true;
    }
    // A blob's length beyond the limit is a bad field; beyond the data a short file.
    JournalStatus Blob(std::vector<uint8_t>& blob)
    {
        uint32_t length = 0;
        if (!U32(length)) return JournalStatus::tooShort;
        // The limit is checked before the remaining data, so a huge length reads as badField, not
        // tooShort.
        if (length > kJournalMaxBlob) return JournalStatus::badField;
        if (m_size - m_pos < length) return JournalStatus::tooShort;
        blob.assign(m_data + m_pos, m_data + m_pos + length);
        m_pos += length;
        return JournalStatus::ok;
    }
    size_t Position() const { return m_pos; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace

std::vector<uint8_t> EncodeJournal(const PanelJournal& journal)
{
    // The limits keep the name length within its 16-bit field and each blob well within its 32-bit
    // one.
    if (journal.name.size() > kJournalMaxName || journal.parameters.size() > kJournalMaxBlob)
        return {};
    for (const auto& slot : journal.compareSlots)
        if (slot.size() > kJournalMaxBlob) return {};
    Writer w;
    w.Bytes(kMagic, sizeof kMagic);
    w.U16(kVersion);
    w.U32(0); // the length, filled in below
    w.U8(static_cast<unsigned>(journal.model));
    w.U8(static_cast<unsigned>(journal.deviceId));
    w.U16(static_cast<unsigned>(journal.name.size()));
    w.Bytes(journal.name.data(), journal.name.size());
    w.U8(PanelJournal::kSlots);
    for (const auto& slot : journal.compareSlots)
        w.Blob(slot);
    w.Blob(journal.parameters);
    std::vector<uint8_t>& out = w.Out();
    // For an empty name and three empty blobs: 15 header bytes, plus 3 × 4 length bytes, plus 4
    // checksum bytes gives 31.
    const auto length = static_cast<uint32_t>(out.size() + kChecksumBytes);
    // Bytes 6 to 9 follow the 4-byte magic and the 2-byte version.
    for (int i = 0; i < 4; ++i)
        out[6 + i] = static_cast<uint8_t>(length >> (8 * i));
    w.U32(Fnv1a(out.data(), out.size()));
    return std::move(out);
}

JournalStatus DecodeJournal(const std::vector<uint8_t>& bytes, PanelJournal& journal)
{
    // Below 19 bytes even the fixed header and checksum cannot fit.
    if (bytes.size() < kFixedHeader + kChecksumBytes) {
        // Even a stub shows whether it was meant to be a journal.
        if (bytes.size() >= 4 && std::memcmp(bytes.data(), kMagic, 4) != 0)
            return JournalStatus::badMagic;
        return JournalStatus::tooShort;
    }
    Reader r(bytes.data(), bytes.size());
    char magic[4] = {};
    // These unchecked reads cannot fail, since at least 19 bytes are present.
    r.Take(magic, 4);
    if (std::memcmp(magic, kMagic, 4) != 0) return JournalStatus::badMagic;
    unsigned version = 0;
    r.U16(version);
    if (version != kVersion) return JournalStatus::badVersion;
    uint32_t length = 0;
    r.U32(length);
    if (length > bytes.size()) return JournalStatus::tooShort;
    // Trailing bytes beyond the stated length make the file the wrong size, not damaged.
    if (length < bytes.size()) return JournalStatus::badSize;
    const size_t body = bytes.size() - kChecksumBytes;
    uint32_t stored = 0;
    // A separate Reader over the last 4 bytes reads the stored checksum.
    Reader(bytes.data() + body, kChecksumBytes).U32(stored);
    if (stored != Fnv1a(bytes.data(), body)) return JournalStatus::badChecksum;

    // The checksum holds: what follows was written by a program that knew the layout, yet
    // every field is still checked against the body's end and its limits.
    Reader fields(bytes.data(), body);
    // The header is read again only to step past it; its values were already checked above.
    fields.Take(magic, 4);
    unsigned skip = 0;
    fields.U16(skip);
    uint32_t skipLength = 0;
    fields.U32(skipLength);
    PanelJournal read;
    unsigned model = 0, deviceId = 0, nameLength = 0, slotCount = 0;
    if (!fields.U8(model) || !fields.U8(deviceId) || !fields.U16(nameLength))
        return JournalStatus::tooShort;
    // Model 0 to 3 and device id up to 250 match the ranges PanelJournal documents.
    if (model > 3 || deviceId > 250 || nameLength > kJournalMaxName) return JournalStatus::badField;
    read.model = static_cast<int>(model);
    read.deviceId = static_cast<int>(deviceId);
    read.name.resize(nameLength);
    if (!fields.Take(read.name.data(), nameLength) || !fields.U8(slotCount))
        return JournalStatus::tooShort;
    if (slotCount != PanelJournal::kSlots) return JournalStatus::badField;
    for (auto& slot : read.compareSlots)
        if (const JournalStatus s = fields.Blob(slot); s != JournalStatus::ok) return s;
    if (const JournalStatus s = fields.Blob(read.parameters); s != JournalStatus::ok) return s;
    // Bytes left between the last blob and the checksum mean the layout and the length disagree.
    if (fields.Position() != body) return JournalStatus::badSize;
    journal = std::move(read);
    return JournalStatus::ok;
}

const char* DescribeJournalStatus(JournalStatus status)
{
    switch (status) {
    case JournalStatus::ok:
        return "intact";
    case JournalStatus::tooShort:
        return "cut short";
    case JournalStatus::badMagic:
        return "not a recovery file";
    case JournalStatus::badVersion:
        return "written by another version";
    case JournalStatus::badSize:
        return "of the wrong size";
    case JournalStatus::badField:
        return "holding a value out of range";
    case JournalStatus::badChecksum:
        return "damaged (checksum)";
    }
    // Reached only for a value outside the enumerators.
    return "damaged";
}

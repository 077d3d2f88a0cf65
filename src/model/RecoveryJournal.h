#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What a panel needs to come back after the program ended without closing it (a crash, a
// kill, a power cut): its model, the device id it last talked to, the name its title showed,
// the two comparison slots and the working set as a parameter file holds it.
//
// A journal file is one fixed small header and the blobs, never appended to:
//   "VRKJ", version (16), whole file length (32), model (8), device id (8),
//   name (16-bit length, UTF-8), slot count (8) and per slot a 32-bit length and its bytes
//   (length 0: the slot holds nothing), the parameter bytes (32-bit length and bytes),
//   then an FNV-1a checksum (32) of everything before it. Little-endian throughout.
struct PanelJournal
{
    static constexpr int kSlots = 2;
    int model = 0;    // 0 to 3
    int deviceId = 0; // 0: never connected, else 1 to 250
    std::string name;
    std::array<std::vector<uint8_t>, kSlots> compareSlots;
    std::vector<uint8_t> parameters;
    bool operator==(const PanelJournal&) const = default;
};

enum class JournalStatus {
    ok,
    tooShort,   // ends before its header or before a field it announces
    badMagic,   // not a journal
    badVersion, // a journal of a later program
    badSize,    // its length field disagrees with the file
    badField,   // a value out of range (model, device id, a blob longer than allowed)
    badChecksum,
};

// The largest name and blob a journal holds: a parameter file is a few KiB.
inline constexpr size_t kJournalMaxName = 1024;
inline constexpr size_t kJournalMaxBlob = 64 * 1024;
inline constexpr size_t kJournalMaxBytes =
    64 + kJournalMaxName + (PanelJournal::kSlots + 1) * (4 + kJournalMaxBlob);

// Empty when the name or a blob exceeds the limits (in practice they are far below).
std::vector<uint8_t> EncodeJournal(const PanelJournal& journal);
JournalStatus DecodeJournal(const std::vector<uint8_t>& bytes, PanelJournal& journal);
// "too short", "not a journal", ...
const char* DescribeJournalStatus(JournalStatus status);

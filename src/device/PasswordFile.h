#pragma once
#include "model/SafeFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The password file holds one archived string. It is written whole (the old one stays as it was
// when a write fails), readable and writable by its owner only, and never through a symbolic
// link: a link, a FIFO or a directory in its place is refused, read or written, without waiting
// on it. Its layout stays as it is.

struct PasswordFileContent
{
    enum class State {
        read,     // `password` holds the stored password
        missing,  // nothing at the path
        damaged,  // a file that does not hold one whole string
        unusable, // something else than a plain file, or a file that cannot be opened
    };
    State state = State::missing;
    std::string password;
    std::string reason; // unusable: the system's words ("Is a directory")
};

PasswordFileContent ReadPasswordFileContent(const std::string& path);
// The stored password; nothing when the file cannot be read or holds no whole string.
std::optional<std::string> ReadPasswordFile(const std::string& path);
// Writes (creating when needed) the file with the password; false when it cannot.
bool WritePasswordFile(const std::string& path, const std::string& password);
FileWriteStatus SavePasswordFile(const std::string& path, const std::string& password);

// Replaces or creates the file at path with the bytes, owner-only when `ownerOnly`; false when
// it cannot be written whole.
bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes,
                  bool ownerOnly = false);

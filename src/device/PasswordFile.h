#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The password file holds one archived string. It is created readable and writable by its
// owner only; its layout stays as it is.

// The stored password; nothing when the file cannot be read or holds no whole string.
std::optional<std::string> ReadPasswordFile(const std::string& path);
// Writes (creating when needed) the file with the password; false when it cannot.
bool WritePasswordFile(const std::string& path, const std::string& password);

// Creates or empties the file at path, owner-only when created, and writes the bytes; false
// when the file cannot be created or written whole.
bool WriteNewFile(const std::string& path, const std::vector<uint8_t>& bytes,
                  bool ownerOnly = false);

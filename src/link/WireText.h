#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Texts on the wire are single-byte Latin-1 in fixed-width fields.

// The text as a field of exactly `width` bytes: its first `maxChars` Latin-1 bytes (at most
// `width`), then spaces.
std::string FixedWidthText(std::string_view utf8, size_t width, size_t maxChars = SIZE_MAX);

// A text the processor sent: every byte below 0x20 or above 0x7F becomes a space, then trailing
// spaces (and leading ones too when asked) are removed. `replaced` (if given) tells whether an
// unprintable byte was met (zero bytes of padding that was trimmed away do not count).
std::string FilterReceivedText(std::span<const uint8_t> bytes, bool trimLeading = false,
                               bool* replaced = nullptr);

// A text taken as it came (Latin-1, converted to UTF-8), with trailing spaces removed.
std::string UnfilteredReceivedText(std::span<const uint8_t> bytes);

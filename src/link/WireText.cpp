/*
 * Builds fixed-width text fields for sending through ToLatin1 and cleans received bytes into text,
 * trimming spaces and optionally reporting replaced bytes.
 */
#include "link/WireText.h"

#include "model/Latin1.h"

#include <algorithm>
#include <vector>

namespace {

void TrimTrailingSpaces(std::string& text)
{
    const auto end = text.find_last_not_of(' ');
    // All spaces leave no non-space character, so npos clears the text; "ab  " keeps "ab".
    text.erase(end == std::string::npos ? 0 : end + 1);
}

void TrimLeadingSpaces(std::string& text)
{
    const auto start = text.find_first_not_of(' ');
    text.erase(0, start == std::string::npos ? text.size() : start);
}

} // namespace

std::string FixedWidthText(std::string_view utf8, size_t width, size_t maxChars)
{
    std::string field = ToLatin1(utf8);
    // Cut to maxChars, then padded or cut to width; "PUMP" with width 8 and maxChars 6 becomes
    // "PUMP" plus four spaces.
    if (field.size() > maxChars) field.resize(maxChars);
    field.resize(width, ' ');
    return field;
}

std::string FilterReceivedText(std::span<const uint8_t> bytes, bool trimLeading, bool* replaced)
{
    std::string text;
    std::vector<bool> wasReplaced;
    text.reserve(bytes.size());
    wasReplaced.reserve(bytes.size());
    bool foreignByte = false;
    for (uint8_t b : bytes) {
        // Bytes 0x20 to 0x7F pass; any other becomes a space and is marked, so trimming can tell
        // padding from replaced bytes.
        const bool printable = b >= 0x20 && b <= 0x7F;
        text.push_back(printable ? static_cast<char>(b) : ' ');
        wasReplaced.push_back(!printable);
        foreignByte = foreignByte || (!printable && b != 0);
    }
    TrimTrailingSpaces(text);
    const size_t end = text.size();
    if (trimLeading) TrimLeadingSpaces(text);
    // start counts the spaces the leading trim removed; bytes " AB\0\0" give end 3 and start 1,
    // and the replaced zeros at 3 and 4 lie outside, so replaced stays false.
    const size_t start = end - text.size();
    // Zero bytes after a short name are the usual padding, not a fault; any other unprintable
    // byte is, and so is a zero byte left inside the text.
    if (replaced)
        *replaced = foreignByte || std::any_of(wasReplaced.begin() + static_cast<ptrdiff_t>(start),
                                               wasReplaced.begin() + static_cast<ptrdiff_t>(end),
                                               [](bool r) { return r; });
    return text;
}

std::string UnfilteredReceivedText(std::span<const uint8_t> bytes)
{
    // Every byte is kept as it came; only trailing spaces are trimmed before FromLatin1.
    std::string latin1(bytes.begin(), bytes.end());
    TrimTrailingSpaces(latin1);
    return FromLatin1(latin1);
}

#include "link/WireText.h"

#include "model/Latin1.h"

namespace {

void TrimTrailingSpaces(std::string& text)
{
    const auto end = text.find_last_not_of(' ');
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
    if (field.size() > maxChars) field.resize(maxChars);
    field.resize(width, ' ');
    return field;
}

std::string FilterReceivedText(std::span<const uint8_t> bytes, bool trimLeading, bool* replaced)
{
    std::string text;
    text.reserve(bytes.size());
    bool any = false;
    for (uint8_t b : bytes) {
        const bool printable = b >= 0x20 && b <= 0x7F;
        any = any || !printable;
        text.push_back(printable ? static_cast<char>(b) : ' ');
    }
    TrimTrailingSpaces(text);
    if (trimLeading) TrimLeadingSpaces(text);
    if (replaced) *replaced = any;
    return text;
}

std::string UnfilteredReceivedText(std::span<const uint8_t> bytes)
{
    std::string latin1(bytes.begin(), bytes.end());
    TrimTrailingSpaces(latin1);
    return FromLatin1(latin1);
}

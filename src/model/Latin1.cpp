#include "model/Latin1.h"

#include <algorithm>

namespace {

// Decodes one UTF-8 sequence starting at text[i]; returns the code point (or -1 for a
// malformed sequence) and advances i past it.
long DecodeUtf8(std::string_view text, size_t& i)
{
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    int extra = 0;
    long cp = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        cp = lead & 0x07;
    } else {
        return -1;
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= text.size()) return -1;
        const auto next = static_cast<unsigned char>(text[i]);
        if ((next & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (next & 0x3F);
        ++i;
    }
    return cp;
}

} // namespace

std::string ToLatin1(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const long cp = DecodeUtf8(utf8, i);
        out.push_back(cp >= 0 && cp <= 0xFF ? static_cast<char>(cp) : '?');
    }
    return out;
}

std::string FromLatin1(std::string_view latin1)
{
    // Every byte from 0x80 up becomes two; the rest stay as they are (names are nearly always
    // plain ASCII, the same in both encodings).
    const auto high = static_cast<size_t>(std::count_if(latin1.begin(), latin1.end(), [](char ch) {
        return static_cast<unsigned char>(ch) >= 0x80;
    }));
    if (high == 0) return std::string(latin1);
    std::string out(latin1.size() + high, '\0');
    size_t at = 0;
    for (const char ch : latin1) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out[at++] = ch;
        } else {
            out[at++] = static_cast<char>(0xC0 | (b >> 6));
            out[at++] = static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

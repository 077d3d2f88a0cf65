#pragma once
#include <cstdint>
#include <span>

// Reads fields of a received payload. Nothing is ever read past the payload: a field beyond its
// end reads as 0 and the span of a text is cut at the end.
class PayloadReader
{
public:
    explicit PayloadReader(std::span<const uint8_t> payload) : m_payload(payload) {}

    int Size() const { return static_cast<int>(m_payload.size()); }
    bool Has(int offset, int count) const
    {
        return offset >= 0 && count >= 0 && offset + count <= Size();
    }
    int Byte(int offset) const { return Has(offset, 1) ? m_payload[offset] : 0; }
    // Unsigned 16-bit little-endian value.
    int Word(int offset) const { return Byte(offset) | (Byte(offset + 1) << 8); }
    std::span<const uint8_t> Span(int offset, int count) const
    {
        if (offset < 0 || offset >= Size() || count <= 0) return {};
        const int available = Size() - offset;
        return m_payload.subspan(static_cast<size_t>(offset),
                                 static_cast<size_t>(count < available ? count : available));
    }

private:
    std::span<const uint8_t> m_payload;
};

#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// Fills a payload field by field. Values that do not fit their field are written as their low
// byte (one-byte fields) or their low 16 bits, little-endian (two-byte fields). Writes beyond the
// capacity are dropped, so a wrong layout shows as a short payload in tests, never as an overrun.
template <size_t Capacity> class PayloadWriter
{
public:
    void Byte(int value) { Put(static_cast<uint8_t>(value & 0xFF)); }
    void Word(int value)
    {
        Byte(value);
        Byte(value >> 8);
    }
    void Zeros(size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            Put(0);
    }
    void Bytes(std::span<const uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            Put(b);
    }
    void Text(std::string_view latin1Field)
    {
        for (char c : latin1Field)
            Put(static_cast<uint8_t>(c));
    }
    std::span<const uint8_t> Payload() const { return {m_bytes.data(), m_size}; }

private:
    void Put(uint8_t b)
    {
        if (m_size < Capacity) m_bytes[m_size++] = b;
    }

    std::array<uint8_t, Capacity> m_bytes{};
    size_t m_size = 0;
};

#pragma once
#include "link/SendData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

// The one frame format of the processor link, in both directions:
//   A5 type address program kind item code 00 L payload[L] check AA
// The check byte is the XOR of every byte from the type up to the last payload byte.

inline constexpr uint8_t kFrameStart = 0xA5;
inline constexpr uint8_t kFrameEnd = 0xAA;
inline constexpr int kFrameOverhead = 11;  // header 9, check byte, end byte
inline constexpr int kFrameHeaderSize = 9; // the payload starts here
inline constexpr int kMaxPayload = 255;
inline constexpr int kMaxFrameLength = kFrameOverhead + kMaxPayload;

// Frame types: the PC writes and reads, the processor acknowledges and answers with data.
inline constexpr uint8_t kTypeWrite = 0xA1;
inline constexpr uint8_t kTypeRead = 0xA2;
inline constexpr uint8_t kTypeAck = 0x51;
inline constexpr uint8_t kTypeAckAlt = 0x52;
inline constexpr uint8_t kTypeData = 0x53;

// Byte 4: what the frame is about.
inline constexpr uint8_t kKindInput = 1;
inline constexpr uint8_t kKindOutput = 2;
inline constexpr uint8_t kKindSystem = 3;

// The session writes these three bytes in front of every frame it sends.
inline constexpr std::array<uint8_t, 3> kWritePrefix = {0xFF, 0xA5, 0xA5};

// Bytes 1 and 3 to 6 of a frame (byte 2 is the address, byte 7 is always 0).
struct FrameHeader
{
    uint8_t type = 0;
    uint8_t address = 0;
    uint8_t program = 0;
    uint8_t kind = 0;
    uint8_t item = 0; // channel identifier, or the system item number
    uint8_t code = 0; // parameter code; 0 for system frames
};

// A good frame taken apart; the payload points into the frame it was parsed from.
struct ReceivedFrame
{
    FrameHeader header;
    std::span<const uint8_t> payload;
};

// The full length of a frame whose byte 8 (payload length) is lengthByte.
constexpr int FrameLengthFor(uint8_t lengthByte)
{
    return kFrameOverhead + lengthByte;
}

// XOR of frame bytes first to last (inclusive); bytes outside the span count as nothing.
uint8_t FrameXor(std::span<const uint8_t> bytes, int first, int last);

// A new unsent message carrying the frame; nullptr when the payload exceeds 255 bytes.
std::unique_ptr<CSendData> BuildFrame(const FrameHeader& header, std::span<const uint8_t> payload);

// True when the bytes begin with a whole frame (start byte, the length byte 8 announces, end
// byte, check byte). Bytes after the frame's end are not looked at; a span too short for the
// frame it announces is not good.
bool IsGoodFrame(std::span<const uint8_t> bytes);

// The header and payload of a good frame; nothing when the frame is not good.
std::optional<ReceivedFrame> ParseFrame(std::span<const uint8_t> bytes);

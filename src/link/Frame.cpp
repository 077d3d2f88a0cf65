/*
 * Builds, checks and takes apart link frames. BuildFrame writes the header, payload, XOR check and
 * end byte into a new message. IsGoodFrame checks the same layout on received bytes, and
 * ParseFrame reads the header fields and a payload view only after that check passes.
 */
#include "link/Frame.h"

#include <algorithm>

uint8_t FrameXor(std::span<const uint8_t> bytes, int first, int last)
{
    uint8_t x = 0;
    first = std::max(first, 0);
    // Clamping to the span means a range past its end XORs only the bytes present, and an empty or
    // inverted range gives 0.
    last = std::min(last, static_cast<int>(bytes.size()) - 1);
    for (int i = first; i <= last; ++i)
        x ^= bytes[static_cast<size_t>(i)];
    return x;
}

std::unique_ptr<CSendData> BuildFrame(const FrameHeader& header, std::span<const uint8_t> payload)
{
    if (payload.size() > static_cast<size_t>(kMaxPayload)) return nullptr;
    const int payloadLength = static_cast<int>(payload.size());
    auto message = std::make_unique<CSendData>();
    message->Allocate(FrameLengthFor(static_cast<uint8_t>(payloadLength)));
    uint8_t* b = message->Bytes();
    b[0] = kFrameStart;
    b[1] = header.type;
    b[2] = header.address;
    b[3] = header.program;
    b[4] = header.kind;
    b[5] = header.item;
    b[6] = header.code;
    b[7] = 0;
    b[8] = static_cast<uint8_t>(payloadLength);
    std::copy(payload.begin(), payload.end(), b + kFrameHeaderSize);
    // The check covers bytes 1 to 8+L; e.g. L=2 XORs bytes 1 to 10, puts the check at 11 and the
    // end byte at 12, 13 bytes in all.
    b[kFrameHeaderSize + payloadLength] = FrameXor(message->Frame(), 1, 8 + payloadLength);
    b[kFrameHeaderSize + payloadLength + 1] = kFrameEnd;
    return message;
}

bool IsGoodFrame(std::span<const uint8_t> bytes)
{
    if (bytes.size() < static_cast<size_t>(kFrameOverhead)) return false;
    if (bytes[0] != kFrameStart) return false;
    // Byte 8 is safe to read here because the 11-byte minimum was checked first.
    const int n = FrameLengthFor(bytes[8]);
    if (bytes.size() < static_cast<size_t>(n)) return false;
    if (bytes[static_cast<size_t>(n - 1)] != kFrameEnd) return false;
    // The check byte sits just before the end byte and covers bytes 1 to n-3.
    return FrameXor(bytes, 1, n - 3) == bytes[static_cast<size_t>(n - 2)];
}

std::optional<ReceivedFrame> ParseFrame(std::span<const uint8_t> bytes)
{
    if (!IsGoodFrame(bytes)) return std::nullopt;
    ReceivedFrame frame;
    frame.header.type = bytes[1];
    frame.header.address = bytes[2];
    frame.header.program = bytes[3];
    frame.header.kind = bytes[4];
    frame.header.item = bytes[5];
    frame.header.code = bytes[6];
    frame.payload = bytes.subspan(kFrameHeaderSize, bytes[8]);
    return frame;
}

/*
 * The PC end of a test line. Send writes the prefix and then the message. NextAnswer finds the
 * next frame in `m_rx`, reading more from the port until one is whole or 3 s pass, and keeps the
 * bytes that follow the frame for the next call.
 */
#include "support/SessionLink.h"

#include "link/Frame.h"

#include <chrono>
#include <gtest/gtest.h>

SessionLink::SessionLink(const std::string& path)
{
    // EXPECT rather than ASSERT, because a fatal assertion cannot stop a constructor. A failed
    // open still fails the test.
    EXPECT_EQ(m_port.Open(path), SerialResult::kSuccess);
    EXPECT_EQ(m_port.Setup(9600), SerialResult::kSuccess);
}

void SessionLink::Send(const MessagePtr& message)
{
    static constexpr uint8_t prefix[] = {0xFF, 0xA5, 0xA5};
    m_port.Write(prefix, sizeof prefix, nullptr, 150);
    m_port.Write(message->Bytes(), size_t(message->Length()), nullptr, 150);
}

std::vector<uint8_t> SessionLink::NextAnswer()
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        // A frame begins at a start byte that follows 0xFF; the returned frame starts at the start
        // byte, without the 0xFF.
        for (size_t i = 0; i + 1 < m_rx.size(); ++i) {
            if (m_rx[i] != 0xFF || m_rx[i + 1] != kFrameStart) continue;
            const size_t start = i + 1;
            // An incomplete header or frame ends the scan so more bytes are read first.
            if (m_rx.size() - start < size_t(kFrameHeaderSize)) break;
            const size_t length = size_t(FrameLengthFor(m_rx[start + 8]));
            if (m_rx.size() - start < length) break;
            const std::vector<uint8_t> frame(m_rx.begin() + long(start),
                                             m_rx.begin() + long(start + length));
            // Drops everything up to the frame's end, including any bytes before the 0xFF. Bytes
            // after the frame stay for the next answer.
            m_rx.erase(m_rx.begin(), m_rx.begin() + long(start + length));
            return frame;
        }
        uint8_t chunk[150];
        size_t n = 0;
        m_port.Read(chunk, sizeof chunk, &n, 80);
        m_rx.insert(m_rx.end(), chunk, chunk + n);
        // When a read brought nothing, waits up to 20 for a port event before trying again.
        if (n == 0) m_port.WaitEvent(20);
    }
    return {};
}

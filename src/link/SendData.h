#pragma once
#include <cstdint>
#include <memory>
#include <span>

// One outgoing frame from the moment a builder creates it until the processor has answered it.
// The message owns its bytes. The session writes it once (the unsent mark drops), then counts
// the pump turns it waits for its answer; transfers mark their messages and the last one.
class CSendData
{
public:
    CSendData() = default;
    CSendData(const CSendData&) = delete;
    CSendData& operator=(const CSendData&) = delete;
    virtual ~CSendData() = default;

    // Creates a zero-filled buffer of n bytes (n < 0 counts as 0) and makes it the frame.
    void Allocate(int n);
    uint8_t* Bytes() { return m_pBytes.get(); }
    const uint8_t* Bytes() const { return m_pBytes.get(); }
    int Length() const { return m_nLength; }
    std::span<const uint8_t> Frame() const
    {
        return {m_pBytes.get(), static_cast<size_t>(m_nLength)};
    }

    int WaitTicks() const { return m_nWaitTicks; }
    void SetWaitTicks(int n) { m_nWaitTicks = n; }
    bool IsUnsent() const { return m_bUnsent; }
    void SetUnsent(bool b) { m_bUnsent = b; }
    bool IsTracked() const { return m_bTracked; }
    void SetTracked(bool b) { m_bTracked = b; }
    bool IsEndOfRead() const { return m_bEndOfRead; }
    void SetEndOfRead(bool b) { m_bEndOfRead = b; }
    bool IsEndOfWrite() const { return m_bEndOfWrite; }
    void SetEndOfWrite(bool b) { m_bEndOfWrite = b; }
    // One of a transfer's messages (tracked or not): what a cancel of the transfer drops.
    bool IsTransfer() const { return m_bTransfer; }
    void SetTransfer(bool b) { m_bTransfer = b; }

private:
    std::unique_ptr<uint8_t[]> m_pBytes;
    int m_nLength = 0;
    int m_nWaitTicks = 0;
    bool m_bUnsent = true;
    bool m_bTracked = false;
    bool m_bEndOfRead = false;
    bool m_bEndOfWrite = false;
    bool m_bTransfer = false;
};

#pragma once
#include "link/Serial.h"

#include <condition_variable>
#include <mutex>
#include <thread>

// A serial port with a listener thread that waits for port events and hands each to OnEvent.
// The listener polls the input and a wake-up descriptor only. After "character received" it
// waits until the owner has read before it looks at the input again (input stays readable
// until then). A hang-up is reported once and ends the listener. A class that overrides OnEvent
// closes the port in its own destructor, so the listener ends before the override goes away.
class CSerialEx : public CSerial
{
public:
    CSerialEx();
    ~CSerialEx() override;

    long Open(const std::string& path, unsigned inQueue = 0, unsigned outQueue = 0,
              bool startListener = false) override;
    long Close() override;
    long SetMask(unsigned mask = EEventBreak | EEventError | EEventRecv) override;

    virtual long StartListener();
    // Ends the listener's wait and waits up to timeoutMs for the thread to finish; 1460 when it
    // did not. Must not be called from the listener thread.
    virtual long StopListener(unsigned timeoutMs = kInfinite);
    bool IsListening() const { return m_hThread.joinable(); }

protected:
    // Called on the listener thread for every event.
    virtual void OnEvent(unsigned events, unsigned errors);
    void OnInputConsumed() override;

private:
    void ThreadProc();
    void Wake();
    void DrainWake();

    std::atomic<bool> m_fStopping{false};
    std::thread m_hThread;
    int m_hevtListener = -1; // eventfd that ends the listener's poll
    std::atomic<bool> m_bArmed{true};
    std::mutex m_doneMutex;
    std::condition_variable m_doneCv;
    bool m_bDone = false;
};

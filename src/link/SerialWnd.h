#pragma once
#include "link/SerialEx.h"

#include <atomic>

class IMessageTarget;

// A serial port whose listener posts every event to an owner as (message, wParam, lParam).
// wParam: bits 0-15 the events, bits 16-31 the line errors, bits 32-63 the port's open
// generation. The owner hands each arriving wParam to IsCurrentEvent and drops the stale ones,
// so that nothing of a port closed or reopened since reaches it.
class CSerialWnd : public CSerialEx
{
public:
    CSerialWnd();
    ~CSerialWnd() override;

    // message 0 means DefaultComMsg().
    virtual long Open(const std::string& path, IMessageTarget* target, unsigned message = 0,
                      intptr_t lParam = 0, unsigned inQueue = 0, unsigned outQueue = 0);
    long Close() override;

    bool IsCurrentEvent(uintptr_t wParam) const;
    static unsigned EventsOf(uintptr_t wParam) { return unsigned(wParam & 0xFFFF); }
    static unsigned ErrorsOf(uintptr_t wParam) { return unsigned((wParam >> 16) & 0xFFFF); }
    static uint32_t GenerationOf(uintptr_t wParam) { return uint32_t(uint64_t(wParam) >> 32); }
    static uintptr_t MakeEventWord(unsigned events, unsigned errors, uint32_t generation);

    // The port event message of ports opened with message 0. The owner's event loop registers
    // its number once at start-up ("CSerialWnd_DefaultComMsg") and sets it here.
    static unsigned DefaultComMsg();
    static void SetDefaultComMsg(unsigned message);

protected:
    void OnEvent(unsigned events, unsigned errors) override;

private:
    std::atomic<IMessageTarget*> m_hwndDest{nullptr};
    unsigned m_nComMsg = 0;
    intptr_t m_lParam = 0;
};

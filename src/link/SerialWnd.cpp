/*
 * Posts each listener event to an owning message target, packing events, line errors and open
 * generation into one word, and keeps the process-wide message number used when a port opens with
 * message 0.
 */
#include "link/SerialWnd.h"

#include "link/MessageTarget.h"
#include "link/Trace.h"

namespace {
// Until the event loop registers its own number: the first of the registered-message range.
std::atomic<unsigned> g_defaultComMsg{0xC000};
} // namespace

CSerialWnd::CSerialWnd() = default;

CSerialWnd::~CSerialWnd()
{
    if (IsOpen()) {
        Trace("CSerialWnd::~CSerialWnd - Serial port not closed\n");
        CSerialWnd::Close();
    }
}

unsigned CSerialWnd::DefaultComMsg()
{
    return g_defaultComMsg;
}

void CSerialWnd::SetDefaultComMsg(unsigned message)
{
    g_defaultComMsg = message;
}

uintptr_t CSerialWnd::MakeEventWord(unsigned events, unsigned errors, uint32_t generation)
{
    static_assert(sizeof(uintptr_t) >= 8, "the event word carries the open generation");
    // Events and errors are cut to 16 bits each; events 0x0001, errors 0x8000 and generation 3
    // give 0x0000000380000001.
    return (uintptr_t(generation) << 32) | (uintptr_t(errors & 0xFFFF) << 16) | (events & 0xFFFF);
}

long CSerialWnd::Open(const std::string& path, IMessageTarget* target, unsigned message,
                      intptr_t lParam, unsigned inQueue, unsigned outQueue)
{
    if (const long result = CSerialEx::Open(path, inQueue, outQueue, false)) return result;
    m_hwndDest = target;
    m_nComMsg = message ? message : DefaultComMsg();
    m_lParam = lParam;
    // The listener starts only after target, message and lParam are stored, so its first post sees
    // them; if it cannot start, the port is closed again.
    if (const long result = StartListener()) {
        Close();
        return m_lLastError = result;
    }
    return Succeed();
}

long CSerialWnd::Close()
{
    // The listener may be posting right now: it is stopped before the target is forgotten.
    const long result = CSerialEx::Close();
    m_hwndDest = nullptr;
    m_nComMsg = 0;
    return result;
}

bool CSerialWnd::IsCurrentEvent(uintptr_t wParam) const
{
    // A closed port rejects every word, and a reopened one rejects words that carry an earlier
    // generation.
    return IsOpen() && GenerationOf(wParam) == OpenGeneration();
}

void CSerialWnd::OnEvent(unsigned events, unsigned errors)
{
    if (IMessageTarget* target = m_hwndDest)
        target->PostMessage(m_nComMsg, MakeEventWord(events, errors, OpenGeneration()), m_lParam);
}

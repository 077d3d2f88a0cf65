#include "link/SerialEx.h"

#include "link/Trace.h"

#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>

using namespace SerialResult;

CSerialEx::CSerialEx() = default;

CSerialEx::~CSerialEx()
{
    if (IsOpen()) {
        Trace("CSerialEx::~CSerialEx - Serial port not closed\n");
        CSerialEx::Close();
    }
}

long CSerialEx::Open(const std::string& path, unsigned inQueue, unsigned outQueue,
                     bool startListener)
{
    if (const long result = CSerial::Open(path, inQueue, outQueue, true)) return result;
    m_hevtListener = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_hevtListener < 0) {
        const long result = FromErrno(errno);
        Trace("CSerialEx::Open - Unable to create event\n");
        CSerial::Close();
        return m_lLastError = result;
    }
    if (startListener) return StartListener();
    return Succeed();
}

long CSerialEx::Close()
{
    StopListener(kInfinite);
    if (m_hevtListener >= 0) {
        ::close(m_hevtListener);
        m_hevtListener = -1;
    }
    return CSerial::Close();
}

long CSerialEx::SetMask(unsigned mask)
{
    const long result = CSerial::SetMask(mask);
    if (result == kSuccess) Wake();
    return result;
}

long CSerialEx::StartListener()
{
    if (IsListening()) return Succeed();
    if (!IsOpen() || m_hevtListener < 0)
        return Fail(kNotOpen, "CSerialEx::StartListener - Unable to start COMM watcher thread\n");
    m_fStopping = false;
    m_bArmed = true;
    m_bDone = false;
    DrainWake();
    try {
        m_hThread = std::thread(&CSerialEx::ThreadProc, this);
    } catch (const std::system_error& error) {
        return Fail(FromErrno(error.code().value()),
                    "CSerialEx::StartListener - Unable to start COMM watcher thread\n");
    }
    return Succeed();
}

long CSerialEx::StopListener(unsigned timeoutMs)
{
    if (!IsListening()) return Succeed();
    m_fStopping = true;
    Wake();
    {
        std::unique_lock lock(m_doneMutex);
        if (timeoutMs == kInfinite) {
            m_doneCv.wait(lock, [this] { return m_bDone; });
        } else if (!m_doneCv.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                      [this] { return m_bDone; })) {
            // The thread still runs and must not be forgotten; a later stop waits again.
            return m_lLastError = kTimeout;
        }
    }
    m_hThread.join();
    m_fStopping = false;
    return Succeed();
}

void CSerialEx::OnEvent(unsigned, unsigned) {}

void CSerialEx::OnInputConsumed()
{
    if (!m_bArmed.exchange(true)) Wake();
}

void CSerialEx::Wake()
{
    if (m_hevtListener >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_hevtListener, &one, sizeof one);
    }
}

void CSerialEx::DrainWake()
{
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_hevtListener, &count, sizeof count);
}

void CSerialEx::ThreadProc()
{
    for (;;) {
        // Looked at before every wait too: a stop request whose wake-up was drained together
        // with an earlier one would otherwise leave the wait below without anything to end it.
        if (m_fStopping) break;
        const bool watchInput = m_bArmed && (m_dwEventMask & (EEventRecv | EEventRcvEv));
        // Modem lines, breaks and line errors are counted by the driver, which cannot wake
        // poll() for them; where it keeps counters they are looked at every 100 ms.
        const bool watchCounters =
            HasCounters() && (m_dwEventMask & ~unsigned(EEventRecv | EEventRcvEv | EEventSend));
        pollfd fds[2] = {{m_hevtListener, POLLIN, 0},
                         {Handle(), short((watchInput ? POLLIN : 0) | POLLRDHUP), 0}};
        const int n = ::poll(fds, 2, watchCounters ? 100 : -1);
        if (m_fStopping) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Trace("CSerialEx::ThreadProc - Unable to wait until COM event has arrived\n");
            break;
        }
        if (fds[0].revents) DrainWake();

        unsigned errors = 0;
        unsigned events = PollCounterEvents(&errors);
        if (watchInput && (fds[1].revents & POLLIN)) events |= EEventRecv;
        // POLLRDHUP: the other end of a network connection closed it.
        const bool hangup = fds[1].revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP);
        if (events & EEventRecv) m_bArmed = false; // until the owner has read
        m_eEvent |= events;
        events = GetEventType();
        if (hangup) {
            OnEvent(events | EEventError, errors | EErrorHangup);
            break;
        }
        if (events) OnEvent(events, errors);
    }
    std::lock_guard lock(m_doneMutex);
    m_bDone = true;
    m_doneCv.notify_all();
}

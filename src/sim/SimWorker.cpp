/*
 * Drives a simulated part's thread and its wake pipe. OpenPipe makes a fresh pipe, Start runs the
 * work, Wake writes a byte that Drain reads back, and Stop wakes and joins the thread, then closes
 * the pipe.
 */
#include "sim/SimWorker.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

void CloseDescriptor(int& fd)
{
    if (fd >= 0) ::close(fd);
    fd = -1;
}

CSimWorker::~CSimWorker()
{
    ClosePipe();
}

bool CSimWorker::OpenPipe(std::string* error)
{
    ClosePipe();
    // Non-blocking, so a full pipe makes Wake drop its byte rather than stall, and Drain stops
    // once the pipe is empty.
    if (::pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) == 0) return true;
    if (error) *error = std::string("cannot create a pipe: ") + std::strerror(errno);
    return false;
}

void CSimWorker::Start(std::function<void()> work)
{
    m_thread = std::thread(std::move(work));
}

void CSimWorker::Stop(const std::function<void()>& askToStop)
{
    if (m_thread.joinable()) {
        askToStop();
        Wake();
        m_thread.join();
    }
    ClosePipe();
}

void CSimWorker::Wake() const
{
    const char wake = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &wake, 1);
}

void CSimWorker::Drain() const
{
    char drained[16];
    while (::read(m_wake[0], drained, sizeof drained) > 0) {
    }
}

void CSimWorker::ClosePipe()
{
    CloseDescriptor(m_wake[0]);
    CloseDescriptor(m_wake[1]);
}

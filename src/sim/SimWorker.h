#pragma once
#include <functional>
#include <string>
#include <thread>

// Closes a descriptor that is open and marks it closed.
void CloseDescriptor(int& fd);

// The thread behind a simulated part. It waits in poll() on the part's descriptors and on the
// read end of a pipe of its own, so a byte written to the pipe wakes it at once: to stop, or to
// look at a request another thread left for it. The stop flag stays with the part, under the
// part's own lock, beside the state the thread reads with it.
class CSimWorker
{
public:
    CSimWorker() = default;
    ~CSimWorker();
    CSimWorker(const CSimWorker&) = delete;
    CSimWorker& operator=(const CSimWorker&) = delete;

    // Opens the wake pipe; false with a text when it cannot.
    bool OpenPipe(std::string* error);
    void Start(std::function<void()> work);
    bool IsRunning() const { return m_thread.joinable(); }
    // While the thread runs: askToStop raises the part's flag, a wake reaches the thread, and
    // this waits for it to end. The pipe is closed either way.
    void Stop(const std::function<void()>& askToStop);

    // Safe from any thread; does nothing while the pipe is closed.
    void Wake() const;
    // The descriptor the thread polls; it reads as ready after a wake until drained.
    int WakeDescriptor() const { return m_wake[0]; }
    void Drain() const;

private:
    void ClosePipe();

    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

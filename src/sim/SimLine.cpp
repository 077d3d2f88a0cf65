/*
 * Simulates a bus. A program opens the slave path of one pseudo-terminal, and each simulated
 * processor's own terminal is opened here through its slave path. A worker thread polls the
 * master, the worker's wake descriptor and each processor. Bytes from any processor go to the
 * master unchanged, while bytes from the program are cut into request frames, and each frame goes
 * to the processor whose id is its byte 2. m_mutex guards the slave path, the stop and unplug
 * flags and the unaddressed count, which other threads read.
 */
#include "sim/SimLine.h"

#include "sim/RequestFrames.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
// The partial frame is cleared in Run once no byte has come from the program for this long.
constexpr auto kStaleInput = std::chrono::milliseconds(500); // a partial frame left this long

void MakeRaw(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        ::tcsetattr(fd, TCSANOW, &tio);
    }
}

} // namespace

// A device whose id is already on the line is skipped, so the first one with that id is kept. The
// descriptor stays -1 until Start.
CSimLine::CSimLine(const std::vector<Device>& devices)
{
    for (const Device& device : devices) {
        if (Processor(device.deviceId)) continue;
        m_devices.push_back(
            {std::make_unique<CSimProcessor>(device.modelIndex, device.deviceId), -1});
    }
}

CSimLine::~CSimLine()
{
    Stop();
}

bool CSimLine::Start(std::string* error)
{
    // Stopping first lets Start be called again; the fail lambda stops whatever had already
    // started.
    Stop();
    auto fail = [&](const std::string& text) {
        if (error) *error = text;
        Stop();
        return false;
    };
    for (Attached& device : m_devices) {
        if (!device.processor->Start(error)) return fail(error ? *error : std::string());
        const std::string path = device.processor->SlavePath();
        // Non-blocking, so the thread's reads never wait; WriteAll polls for room instead.
        device.fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (device.fd < 0) return fail("cannot open " + path + ": " + std::strerror(errno));
        MakeRaw(device.fd);
    }
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        return fail(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
    if (!m_worker.OpenPipe(error)) return fail(error ? *error : std::string());
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Raw until a program opens the port: no echo of what the processors send. The line keeps
    // its slave descriptor, so the master sees no hang-up while no program has the port open.
    MakeRaw(m_slave);
    {
        std::lock_guard lock(m_mutex);
        m_strSlavePath = name;
        m_bStopping = false;
        m_bUnplugged = false;
    }
    // No bytes from an earlier run reach the new one.
    m_rx.clear();
    m_worker.Start([this] { Run(); });
    return true;
}

void CSimLine::Stop()
{
    // The stop flag is set through the worker's callback under the lock; Run sees it after its
    // next poll, within 100 ms. Descriptors are closed only after the worker's Stop returns.
    m_worker.Stop([this] {
        std::lock_guard lock(m_mutex);
        m_bStopping = true;
    });
    CloseDescriptors();
    for (Attached& device : m_devices) {
        device.processor->Stop();
        CloseDescriptor(device.fd);
    }
}

void CSimLine::CloseDescriptors()
{
    std::lock_guard lock(m_mutex);
    CloseDescriptor(m_master);
    CloseDescriptor(m_slave);
}

std::string CSimLine::SlavePath() const
{
    std::lock_guard lock(m_mutex);
    return m_strSlavePath;
}

CSimProcessor* CSimLine::Processor(int deviceId) const
{
    for (const Attached& device : m_devices) {
        if (device.processor->DeviceId() == deviceId) return device.processor.get();
    }
    return nullptr;
}

std::vector<int> CSimLine::DeviceIds() const
{
    std::vector<int> ids;
    for (const Attached& device : m_devices)
        ids.push_back(device.processor->DeviceId());
    return ids;
}

// Frames whose address matched no processor on the line.
size_t CSimLine::UnaddressedFrameCount() const
{
    std::lock_guard lock(m_mutex);
    return m_nUnaddressed;
}

bool CSimLine::IsUnplugged() const
{
    std::lock_guard lock(m_mutex);
    return m_bUnplugged;
}

// ---- the line's thread ----

void CSimLine::Run()
{
    for (;;) {
        // Rebuilt each round because a processor's descriptor may have been closed in the round
        // before.
        std::vector<pollfd> fds = {{m_master, POLLIN, 0}, {m_worker.WakeDescriptor(), POLLIN, 0}};
        std::vector<Attached*> listening;
        for (Attached& device : m_devices) {
            if (device.fd < 0) continue;
            fds.push_back({device.fd, POLLIN, 0});
            listening.push_back(&device);
        }
        if (listening.empty()) {
            // Every processor went away: the line goes with them.
            CloseDescriptors();
            std::lock_guard lock(m_mutex);
            m_bUnplugged = true;
            return;
        }
        // The 100 ms limit lets the stop flag and the stale-input check run even when nothing
        // arrives.
        const int n = ::poll(fds.data(), fds.size(), 100);
        {
            std::lock_guard lock(m_mutex);
            if (m_bStopping) return;
        }
        // A poll error other than EINTR ends the thread without setting either flag.
        if (n < 0 && errno != EINTR) return;
        for (size_t i = 0; n > 0 && i < listening.size(); ++i) {
            // Entry 2 + i belongs to listening[i], because both were filled together after the two
            // fixed entries.
            const short events = fds[2 + i].revents;
            if ((events & (POLLIN | POLLHUP | POLLERR)) && !FromProcessor(*listening[i]))
                CloseDescriptor(listening[i]->fd);
        }
        if (n > 0 && (fds[0].revents & POLLIN)) {
            uint8_t chunk[512];
            const ssize_t got = ::read(m_master, chunk, sizeof chunk);
            if (got > 0) {
                m_rx.insert(m_rx.end(), chunk, chunk + got);
                m_lastRx = Clock::now();
                RouteFrames();
            }
        }
        // m_lastRx moves only when bytes arrive, so a frame left unfinished for more than 500 ms
        // is dropped.
        if (!m_rx.empty() && Clock::now() - m_lastRx > kStaleInput) m_rx.clear();
    }
}

// False on end of file or a real read error; the caller then closes the descriptor, and the next
// round no longer polls it.
bool CSimLine::FromProcessor(Attached& device)
{
    uint8_t chunk[512];
    const ssize_t got = ::read(device.fd, chunk, sizeof chunk);
    if (got > 0) {
        WriteAll(m_master, chunk, size_t(got));
        return true;
    }
    // The processor's terminal closed (its unplug): nothing more comes from it.
    return got < 0 && (errno == EAGAIN || errno == EINTR);
}

// Loops until a whole frame is wanting. After badFrame it goes on, because TakeRequestFrame has
// already dropped the bytes.
void CSimLine::RouteFrames()
{
    for (;;) {
        Bytes frame;
        switch (TakeRequestFrame(m_rx, frame)) {
        case RequestTake::wanting:
            return;
        case RequestTake::frame:
            Deliver(frame);
            break;
        case RequestTake::badFrame:
            break; // a broken frame has no address to go to
        }
    }
}

void CSimLine::Deliver(const Bytes& frame)
{
    const int address = frame[2];
    // Ids are unique on the line, so the first match is the only one.
    for (Attached& device : m_devices) {
        if (device.processor->DeviceId() != address) continue;
        // A processor that went away hears nothing, as one pulled off the bus.
        if (device.fd >= 0) WriteAll(device.fd, frame.data(), frame.size());
        return;
    }
    std::lock_guard lock(m_mutex);
    ++m_nUnaddressed;
}

// Partial writes go on from where they stopped. On EAGAIN it waits up to 100 ms for room and
// otherwise drops the rest.
void CSimLine::WriteAll(int fd, const uint8_t* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return; // nobody to hear it
        pollfd pfd{fd, POLLOUT, 0};
        if (::poll(&pfd, 1, 100) <= 0) return;
    }
}

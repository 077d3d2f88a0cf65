/*
 * Opens a pseudo-terminal pair and keeps both descriptors. The test writes and reads the master
 * side while the code under test opens the slave by its path. CloseMaster may run before the
 * destructor; it marks the master closed so the destructor does not close it again.
 */
#include "support/PtyPair.h"

#include <cerrno>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    // openpty writes the slave's name here.
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    m_slavePath = name;
}

PtyPair::~PtyPair()
{
    CloseMaster();
    if (m_slave >= 0) ::close(m_slave);
}

void PtyPair::WriteMaster(const std::vector<uint8_t>& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried; a write of nothing or any other error throws.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("write to the master failed");
        done += size_t(n);
    }
}

std::vector<uint8_t> PtyPair::ReadMaster(size_t count)
{
    std::vector<uint8_t> bytes;
    while (bytes.size() < count) {
        pollfd pfd{m_master, POLLIN, 0};
        // Gives up when nothing arrives within 2 s or poll reports something other than input,
        // returning fewer than `count` bytes.
        if (::poll(&pfd, 1, 2000) <= 0 || !(pfd.revents & POLLIN)) break;
        uint8_t chunk[4096];
        // Never asks for more than the bytes still missing, so nothing beyond `count` is taken
        // from the master.
        const ssize_t n = ::read(m_master, chunk, std::min(sizeof chunk, count - bytes.size()));
        if (n <= 0) break;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void PtyPair::CloseMaster()
{
    if (m_master >= 0) ::close(m_master);
    m_master = -1;
}

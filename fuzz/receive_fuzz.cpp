// The session's receiver on a real port: arbitrary bytes arrive in arbitrary reads and go through
// CCommand::Receive as the port delivers them, while a queue of polls waits for answers. The input
// is a series of (length byte, that many bytes) pieces, one read each.
// The port is a loopback device-server line (tcp://127.0.0.1:N): the receiver reads it through
// the same port and the same Receive as a terminal, and the bytes are there as soon as they are
// written, where a pseudo-terminal hands them over a moment later and held the run to about a
// thousand inputs a second. `VRK_FUZZ_PTY=1` runs on a pseudo-terminal instead.
#include "link/Command.h"
#include "link/MessageTarget.h"
#include "link/ParameterMessages.h"
#include "link/SerialWnd.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class QuietPanel : public IMessageTarget
{
public:
    void PostMessage(unsigned, uintptr_t, intptr_t) override {}
    intptr_t SendMessage(unsigned, uintptr_t, intptr_t) override { return 0; }
};

struct Line
{
    int master = -1; // the processor's side
    int slave = -1;  // the session's side: it shows how much waits for the session's read
    int listener = -1;
    QuietPanel panel;
    CCommand link;
    CAudio_Data set;

    Line()
    {
        if (CSerialWnd::DefaultComMsg() == 0) CSerialWnd::SetDefaultComMsg(0xC123);
        const std::string name = std::getenv("VRK_FUZZ_PTY") ? OpenTerminal() : OpenLoopback();
        if (link.OpenPort(name, &panel) != CCommand::OpenResult::ok) std::abort();
        if (slave < 0) slave = AcceptedPeersSocket();
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        link.SetOutputCount(4);
        set.SetAddress(1);
    }

    std::string OpenTerminal()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) std::abort();
        return name;
    }

    // Listens on an ephemeral loopback port; the link's connect is accepted in the first read.
    std::string OpenLoopback()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (::bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            ::listen(listener, 1) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr*>(&at), &length) != 0)
            std::abort();
        return "tcp://127.0.0.1:" + std::to_string(ntohs(at.sin_port));
    }

    // The link's own socket, found among this process's descriptors as the peer of the accepted
    // one: what waits there for the session's read is counted as on the terminal's other side.
    int AcceptedPeersSocket()
    {
        master = ::accept(listener, nullptr, nullptr);
        if (master < 0) std::abort();
        const int on = 1;
        ::setsockopt(master, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        ::getpeername(master, reinterpret_cast<sockaddr*>(&peer), &length);
        for (int fd = 3; fd < 1024; ++fd) {
            sockaddr_in own{};
            socklen_t ownLength = sizeof own;
            if (fd != master &&
                ::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &ownLength) == 0 &&
                own.sin_family == AF_INET && own.sin_port == peer.sin_port &&
                own.sin_addr.s_addr == peer.sin_addr.s_addr)
                return fd;
        }
        std::abort();
    }

    int Waiting() const
    {
        int n = 0;
        ::ioctl(slave, FIONREAD, &n);
        return n;
    }

    void Deliver(const uint8_t* bytes, size_t size)
    {
        for (size_t done = 0; done < size;) {
            const ssize_t n = ::write(master, bytes + done, size - done);
            if (n > 0) {
                done += size_t(n);
                continue;
            }
            // The run's own timer signal may cut a write short; a full terminal takes the rest
            // once the session has read.
            if (n < 0 && errno == EINTR) continue;
            pollfd room{master, POLLOUT, 0};
            if (n < 0 && errno == EAGAIN && ::poll(&room, 1, 1000) > 0) continue;
            std::fprintf(stderr, "the terminal takes no more bytes (%s), %d wait unread\n",
                         n < 0 ? std::strerror(errno) : "none written", Waiting());
            std::abort();
        }
        // The terminal passes the bytes on a moment later; then one read takes them. Waiting in
        // poll wakes as soon as they arrive (a sleep of a few microseconds lasts far longer).
        pollfd ready{slave, POLLIN, 0};
        for (int wait = 0; Waiting() < int(size) && wait < 1000; ++wait)
            ::poll(&ready, 1, 1);
        for (int reads = 0; Waiting() > 0 && reads < 4; ++reads)
            link.Receive();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Line line;
    while (line.link.QueueCount() < 3)
        line.link.Enqueue(BuildLevelPoll(line.set));
    line.link.SendHead();
    for (size_t at = 0; at < size;) {
        const size_t length =
            std::min<size_t>(1 + data[at] % CCommand::kRxBufferSize, size - at - 1);
        ++at;
        if (length == 0) break;
        line.Deliver(data + at, length);
        at += length;
    }
    // What the session wrote is not looked at, only taken off the line.
    uint8_t drain[512];
    while (::read(line.master, drain, sizeof drain) > 0) {
    }
    return 0;
}

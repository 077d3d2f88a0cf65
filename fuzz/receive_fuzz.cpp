// The session's receiver on a real pseudo-terminal: arbitrary bytes arrive in arbitrary reads
// and go through CCommand::Receive as the port delivers them, while a queue of polls waits for
// answers. The input is a series of (length byte, that many bytes) pieces, one read each.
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
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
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
    int master = -1;
    int slave = -1; // kept open: it shows how much waits for the session's read
    QuietPanel panel;
    CCommand link;
    CAudio_Data set;

    Line()
    {
        char name[256] = {};
        if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) std::abort();
        if (CSerialWnd::DefaultComMsg() == 0) CSerialWnd::SetDefaultComMsg(0xC123);
        if (link.OpenPort(name, &panel) != CCommand::OpenResult::ok) std::abort();
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        link.SetOutputCount(4);
        set.SetAddress(1);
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

/*
 * Drives a serial line that is either a local terminal device, through termios and ioctl calls, or
 * a network port, through CNetworkLine; Open chooses between them by the port name. Nearly every
 * operation records its outcome in m_lLastError, either through Fail, which also traces, or
 * through Succeed. WaitEvent polls the descriptor and, where the driver exposes interrupt
 * counters, samples them in slices. Event bits collect in m_eEvent for GetEventType, and error
 * bits collect in m_nPendingErrors for GetError; each of those takes what has collected and clears
 * it. Read and Write loop over nonblocking I/O and wait with poll until a deadline. Close restores
 * any RS-485 settings and releases the exclusive lock.
 */
#include "link/Serial.h"

#include "link/Deadline.h"
#include "link/NetworkLine.h"
#include "link/Trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

using namespace SerialResult;

namespace {

// Process-wide counter behind NextGeneration, so openings of different ports never share a number;
// it is atomic so concurrent openings each get their own.
std::atomic<uint32_t> g_lastGeneration{0};

struct BaudEntry
{
    int rate;
    speed_t speed;
};
// Maps numeric rates to termios speed constants in both directions. Setup refuses a rate that is
// not listed, and a speed that is not listed reads back as 0.
constexpr BaudEntry kBaudRates[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// Searches the table in order and leaves *speed untouched when the rate is absent; for example
// 14400 returns false.
bool SpeedOf(int rate, speed_t* speed)
{
    for (const auto& entry : kBaudRates) {
        if (entry.rate == rate) {
            *speed = entry.speed;
            return true;
        }
    }
    return false;
}

// Reverse lookup for GetBaudrate; 0 means a speed outside the table.
int RateOf(speed_t speed)
{
    for (const auto& entry : kBaudRates) {
        if (entry.speed == speed) return entry.rate;
    }
    return 0;
}

// Never 0, so that an event word of 0 belongs to no opening.
uint32_t NextGeneration()
{
    uint32_t generation = ++g_lastGeneration;
    // After the counter wraps to 0, a second increment skips it and gives 1.
    if (generation == 0) generation = ++g_lastGeneration;
    return generation;
}

// Gives an absolute deadline on the NowMs clock, or -1 for kInfinite; for example 500 ms at NowMs
// 10000 gives 10500.
int64_t DeadlineAfter(unsigned timeoutMs)
{
    return timeoutMs == CSerial::kInfinite ? -1 : NowMs() + timeoutMs;
}

// Turns a deadline into a poll() timeout. -1 waits for ever, and a passed deadline gives 0 so poll
// only checks; for example deadline 10500 at 10200 gives 300.
int PollTimeout(int64_t deadlineMs)
{
    if (deadlineMs < 0) return -1;
    const int64_t left = deadlineMs - NowMs();
    return left > 0 ? int(left) : 0;
}

// The parity and stop bits as the COM-port option numbers them.
constexpr uint8_t kNetworkParity[] = {Telnet::kParityNone, Telnet::kParityOdd, Telnet::kParityEven,
                                      Telnet::kParityMark, Telnet::kParitySpace};
// Setup indexes this by EStopBits, and GetStopBits turns a found entry back into its index, so its
// order must follow the enum.
constexpr uint8_t kNetworkStopSize[] = {Telnet::kStopOne, Telnet::kStopOneAndHalf,
                                        Telnet::kStopTwo};
// SetupHandshaking indexes this by EHandshake, and GetHandshaking maps a found entry back to its
// index, so its order must follow the enum.
constexpr uint8_t kNetworkControl[] = {Telnet::kControlNoFlow, Telnet::kControlHardware,
                                       Telnet::kControlXonXoff};

// A device gone away: a terminal hung up, or the other end of a connection closed it.
constexpr short kHangupEvents = POLLHUP | POLLERR | POLLNVAL | POLLRDHUP;

// A device without modem-control lines (a pseudo-terminal) answers one of these.
bool NotSupported(int error)
{
    // ModemLines treats these answers as success, so a device without the lines is no failure.
    return error == ENOTTY || error == EINVAL || error == ENOTSUP;
}

} // namespace

CSerial::CSerial() = default;

// A port still open at destruction is traced and then closed, which releases the lock and puts
// back any saved RS-485 settings.
CSerial::~CSerial()
{
    if (IsOpen()) {
        Trace("CSerial::~CSerial - Serial port not closed\n");
        CSerial::Close();
    }
}

// Traces the message, stores the result as the last error and returns it, so callers can write
// return Fail(...).
long CSerial::Fail(long result, const char* trace)
{
    Trace(trace);
    return m_lLastError = result;
}

long CSerial::Open(const std::string& path, unsigned inQueue, unsigned outQueue, bool overlapped)
{
    if (IsOpen()) return Fail(kAlreadyOpen, "CSerial::Open - Port already opened\n");
    // The refusal flag is reset on each attempt. It is set again only when RS-485 was requested
    // and could not be had.
    m_bRs485Refused = false;
    // Either both queue sizes are zero or both are at least 16: 0/0 and 16/4096 pass, while 8/4096
    // fails.
    if ((inQueue || outQueue) && (inQueue < 16 || outQueue < 16))
        return Fail(kInvalidArgument, "CSerial::Open - Unable to setup the COM-port\n");
    if (IsNetworkPortName(path)) {
        // The device server drives its own line; nothing here can switch its transceiver.
        if (m_bRs485Requested) {
            m_bRs485Refused = true;
            return Fail(FromErrno(ENOTSUP), "CSerial::Open - A network port has no RS-485 mode\n");
        }
        // A network port gets the same default mask and nonblocking read mode as a device, but no
        // termios setup and no lock.
        if (const long result = OpenNetwork(path)) return result;
        m_bOverlapped = overlapped;
        SetMask(EEventBreak | EEventError | EEventRecv);
        SetupReadTimeouts(EReadTimeoutNonblocking);
        return Succeed();
    }

    // O_NONBLOCK makes later reads and writes report EAGAIN instead of blocking, which Read, Write
    // and WaitFor rely on. O_NOCTTY keeps the port from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return Fail(FromErrno(errno), "CSerial::Open - Unable to open port\n");
    // TIOCEXCL stops other opens of the device but not root's; the lock stops root too.
    int error = 0;
    // The checks run in order and the first failure wins: not a terminal, then a lock already held
    // (reported as EBUSY), then exclusive mode refused.
    if (!::isatty(fd)) {
        error = ENOTTY;
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = errno == EWOULDBLOCK ? EBUSY : errno;
    } else if (::ioctl(fd, TIOCEXCL) != 0) {
        error = errno;
    }
    // The descriptor is closed before returning, so a failed Open leaves the port closed and
    // unlocked.
    if (error) {
        ::close(fd);
        return Fail(FromErrno(error), "CSerial::Open - Unable to open port\n");
    }

    // The per-opening state is set only after all checks pass.
    m_hFile = fd;
    m_bOverlapped = overlapped;
    m_eEvent = 0;
    m_nPendingErrors = 0;
    // A fresh generation tells this opening apart from any earlier one of the port.
    m_nGeneration = NextGeneration();
    int lines = 0;
    // Whether the driver answers a modem-line query decides whether ModemLines and ModemStatus
    // touch the lines at all later.
    m_bModemLines = ::ioctl(fd, TIOCMGET, &lines) == 0;
    serial_icounter_struct counts{};
    // The counters are captured now, so the first PollCounterEvents reports only changes since
    // opening rather than the driver's totals.
    m_bCounters = ::ioctl(fd, TIOCGICOUNT, &counts) == 0;
    m_counters = {counts.cts,     counts.dsr,    counts.rng, counts.dcd,        counts.frame,
                  counts.overrun, counts.parity, counts.brk, counts.buf_overrun};

    SetMask(EEventBreak | EEventError | EEventRecv);
    SetupReadTimeouts(EReadTimeoutNonblocking);

    // The device's default configuration on this system: raw bytes, no carrier needed.
    termios tio{};
    // A failed read or write of the defaults is only traced; Open still succeeds with whatever
    // configuration the device had.
    if (::tcgetattr(fd, &tio) != 0) {
        Trace("CSerial::Open - Unable to obtain default communication configuration.\n");
    } else {
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        // With O_NONBLOCK: no input reads EAGAIN, a hung-up device reads 0.
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        if (::tcsetattr(fd, TCSANOW, &tio) != 0)
            Trace("CSerial::Open - Unable to set default communication configuration.\n");
    }
    // RS-485 is applied after the defaults. If SetRs485 refuses, the port is closed again and its
    // error is returned.
    if (m_bRs485Requested) {
        if (const long result = SetRs485(true)) {
            m_bRs485Refused = true;
            CSerial::Close();
            // Close has run since SetRs485 failed, so the RS-485 error is stored again here.
            return m_lLastError = result;
        }
    }
    return Succeed();
}

// Parses the name and opens the connection, and adopts it only on success. m_hFile takes the
// connection's handle so the poll-based waits work on it unchanged.
long CSerial::OpenNetwork(const std::string& name)
{
    std::optional<NetworkPortName> parsed = ParseNetworkPortName(name);
    if (!parsed) return Fail(FromErrno(EINVAL), "CSerial::Open - Unable to open port\n");
    auto line = std::make_unique<CNetworkLine>(std::move(*parsed));
    if (const int error = line->Open())
        return Fail(FromErrno(error), "CSerial::Open - Unable to open port\n");
    m_pNetwork = std::move(line);
    m_hFile = m_pNetwork->Handle();
    m_eEvent = 0;
    m_nPendingErrors = 0;
    m_nGeneration = NextGeneration();
    // A network port never uses modem lines or interrupt counters, so those paths stay off.
    m_bModemLines = false;
    m_bCounters = false;
    return kSuccess;
}

// Reads an errno-style result from the network line: 0 succeeds, and anything else fails with that
// code and trace.
long CSerial::NetworkResult(int error, const char* trace)
{
    return error ? Fail(FromErrno(error), trace) : Succeed();
}

long CSerial::Close()
{
    // Closing a closed port only traces and reports success.
    if (!IsOpen()) {
        Trace("CSerial::Close - Method called when device is not open\n");
        return Succeed();
    }
    if (m_pNetwork) {
        m_pNetwork.reset(); // closes the connection
    } else {
        // RS-485 is put back first, since RestoreRs485 needs the descriptor still open.
        RestoreRs485();
        ::ioctl(m_hFile, TIOCNXCL);
        ::close(m_hFile);
    }
    // The event mask, read mode and generation are kept; the next Open sets all three again.
    m_hFile = -1;
    m_bOverlapped = false;
    m_bModemLines = false;
    m_bCounters = false;
    return Succeed();
}

// Enabling saves the driver's settings only the first time, so repeated calls keep the state from
// before any change. Disabling writes that saved state back and forgets it.
long CSerial::SetRs485(bool enable)
{
    if (!IsOpen()) return Fail(kNotOpen, "CSerial::SetRs485 - Device is not opened\n");
    if (m_pNetwork)
        return Fail(FromErrno(ENOTSUP), "CSerial::SetRs485 - A network port has no RS-485 mode\n");
    if (!enable) {
        if (m_pRs485Before && ::ioctl(m_hFile, TIOCSRS485, m_pRs485Before.get()) != 0)
            return Fail(FromErrno(errno), "CSerial::SetRs485 - Unable to set the RS-485 mode\n");
        m_pRs485Before.reset();
        return Succeed();
    }
    serial_rs485 now{};
    if (::ioctl(m_hFile, TIOCGRS485, &now) != 0)
        return Fail(FromErrno(errno), "CSerial::SetRs485 - Unable to read the RS-485 mode\n");
    // The transceiver talks while RTS is up and listens after; the bus is half-duplex, so the
    // port would only hear its own bytes while sending.
    constexpr uint32_t kOnSend = SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
    // Starts from the driver's current settings so other fields are kept. Only the flags change:
    // for example flags 0 become ENABLED|RTS_ON_SEND.
    serial_rs485 wanted = now;
    wanted.flags |= kOnSend;
    wanted.flags &= ~uint32_t(SER_RS485_RTS_AFTER_SEND | SER_RS485_RX_DURING_TX);
    if (::ioctl(m_hFile, TIOCSRS485, &wanted) != 0)
        return Fail(FromErrno(errno), "CSerial::SetRs485 - Unable to set the RS-485 mode\n");
    // The state is saved only after the write worked, so a failed first enable leaves nothing to
    // restore.
    if (!m_pRs485Before) m_pRs485Before = std::make_unique<serial_rs485>(now);
    // A driver may drop what it cannot do without a word: what it took is read back.
    serial_rs485 taken{};
    // If the read-back lacks either bit, the saved state is written back and the enable is
    // reported as EINVAL.
    if (::ioctl(m_hFile, TIOCGRS485, &taken) != 0 || (taken.flags & kOnSend) != kOnSend) {
        RestoreRs485();
        return Fail(FromErrno(EINVAL),
                    "CSerial::SetRs485 - The driver does not raise RTS while sending\n");
    }
    return Succeed();
}

void CSerial::RestoreRs485()
{
    // Does nothing when nothing was saved, the port is closed, or it is a network port.
    if (!m_pRs485Before || m_hFile < 0 || m_pNetwork) return;
    if (::ioctl(m_hFile, TIOCSRS485, m_pRs485Before.get()) != 0)
        Trace("CSerial::Close - Unable to put back the RS-485 mode\n");
    // The saved state is dropped even when the write-back failed, so a later enable saves afresh.
    m_pRs485Before.reset();
}

// Shared first step of the getters and Configure. It fails with kNotOpen or the tcgetattr errno
// and traces under the caller's name.
bool CSerial::ReadSettings(termios& tio, const char* name)
{
    std::string prefix = std::string(name) + " - ";
    if (!IsOpen()) {
        Fail(kNotOpen, (prefix + "Device is not opened\n").c_str());
        return false;
    }
    if (::tcgetattr(m_hFile, &tio) != 0) {
        Fail(FromErrno(errno), (prefix + "Unable to obtain DCB information\n").c_str());
        return false;
    }
    Succeed();
    return true;
}

// Read-modify-write of the termios settings. The change lambda edits a copy and returns nonzero to
// refuse, in which case nothing is written.
template <class Change> long CSerial::Configure(const char* name, Change change)
{
    termios tio{};
    if (!ReadSettings(tio, name)) return m_lLastError;
    const std::string unableToSet = std::string(name) + " - Unable to set DCB information\n";
    if (const long result = change(tio)) return Fail(result, unableToSet.c_str());
    if (::tcsetattr(m_hFile, TCSANOW, &tio) != 0)
        return Fail(FromErrno(errno), unableToSet.c_str());
    return Succeed();
}

long CSerial::Setup(int baudrate, int dataBits, EParity parity, EStopBits stopBits)
{
    // No termios is read on this path, so it checks the same ranges itself before it indexes the
    // option tables.
    if (m_pNetwork) {
        speed_t speed{};
        if (!SpeedOf(baudrate, &speed) || dataBits < 5 || dataBits > 8 || parity < EParNone ||
            parity > EParSpace || stopBits < EStop1 || stopBits > EStop2)
            return Fail(kInvalidArgument, "CSerial::Setup - Unable to set DCB information\n");
        return NetworkResult(m_pNetwork->SetLine(baudrate, dataBits, kNetworkParity[parity],
                                                 kNetworkStopSize[stopBits]),
                             "CSerial::Setup - Unable to set DCB information\n");
    }
    return Configure("CSerial::Setup", [&](termios& tio) -> long {
        speed_t speed{};
        // A rate outside kBaudRates or a size outside 5..8 refuses before anything is written.
        if (!SpeedOf(baudrate, &speed) || dataBits < 5 || dataBits > 8) return kInvalidArgument;
        constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        // kSizes starts at 5 data bits: 7 data bits select kSizes[2], which is CS7.
        tio.c_cflag = (tio.c_cflag & ~CSIZE) | kSizes[dataBits - 5];
        // All parity bits are cleared first, so switching from mark to even leaves no CMSPAR
        // behind.
        tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
        switch (parity) {
        case EParNone:
            break;
        case EParOdd:
            tio.c_cflag |= PARENB | PARODD;
            break;
        case EParEven:
            tio.c_cflag |= PARENB;
            break;
        case EParMark:
            // With CMSPAR, PARODD sets the parity bit always to 1 (mark); without PARODD it is
            // always 0 (space).
            tio.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case EParSpace:
            tio.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            return kInvalidArgument;
        }
        // The parity check follows the parity: on whenever there is one.
        if (parity == EParNone) {
            tio.c_iflag &= ~INPCK;
        } else {
            tio.c_iflag |= INPCK;
        }
        switch (stopBits) {
        case EStop1:
            tio.c_cflag &= ~CSTOPB;
            break;
        // termios knows one or two; the line gives one and a half for two with 5 data bits.
        case EStop1_5:
        case EStop2:
            tio.c_cflag |= CSTOPB;
            break;
        default:
            return kInvalidArgument;
        }
        return kSuccess;
    });
}

long CSerial::SetEventChar(uint8_t eventChar, bool adjustMask)
{
    if (!IsOpen()) return Fail(kNotOpen, "CSerial::SetEventChar - Device is not opened\n");
    // The terminal driver has no event character; the port keeps it for GetEventChar.
    m_cEventChar = eventChar;
    // Adding EEventRcvEv to the mask makes WaitEvent also poll for input.
    if (adjustMask) return SetMask(GetEventMask() | EEventRcvEv);
    return Succeed();
}

// Only stores the mask. WaitEvent reads it on each call to decide whether to poll for input and
// which events end the wait.
long CSerial::SetMask(unsigned mask)
{
    if (!IsOpen()) return Fail(kNotOpen, "CSerial::SetMask - Device is not opened\n");
    m_dwEventMask = mask;
    return Succeed();
}

// Waits for the given poll events until the deadline and retries after signals. POLLRDHUP is
// always added, so a closed peer ends the wait with EIO instead of a full timeout.
long CSerial::WaitFor(short events, int64_t deadlineMs)
{
    for (;;) {
        pollfd pfd{m_hFile, short(events | POLLRDHUP), 0};
        const int n = ::poll(&pfd, 1, PollTimeout(deadlineMs));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return FromErrno(errno);
        if (n == 0) return kTimeout;
        // The wanted readiness wins even if a hang-up is reported alongside it.
        if (pfd.revents & events) return kSuccess;
        return FromErrno(EIO); // hang-up or error
    }
}

long CSerial::WaitEvent(unsigned timeoutMs)
{
    if (!IsOpen()) return Fail(kNotOpen, "CSerial::WaitEvent - Device is not opened\n");
    // Without overlapped mode only an infinite wait is allowed; for example 500 ms fails with
    // kIllegalParameters.
    if (!m_bOverlapped && timeoutMs != kInfinite)
        return Fail(kIllegalParameters, "CSerial::WaitEvent - Overlapped I/O is disabled, "
                                        "specified parameters are illegal.\n");
    const int64_t deadline = DeadlineAfter(timeoutMs);
    // Input is polled only if the mask asks for it; otherwise poll watches just for hang-ups.
    const bool watchInput = GetEventMask() & (EEventRecv | EEventRcvEv);
    for (;;) {
        // Counters are only read between slices: the driver cannot wake poll() for them.
        const bool sliced = HasCounters();
        int timeout = PollTimeout(deadline);
        // With counters the wait is cut into slices of at most 100 ms. A 350 ms timeout polls 100,
        // 100, 100 and then 50 ms, reading the counters after each slice.
        if (sliced && (timeout < 0 || timeout > 100)) timeout = 100;
        pollfd pfd{m_hFile, short((watchInput ? POLLIN : 0) | POLLRDHUP), 0};
        const int n = ::poll(&pfd, 1, timeout);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            return Fail(FromErrno(errno), "CSerial::WaitEvent - Unable to wait for COM event\n");
        unsigned errors = 0;
        unsigned events = PollCounterEvents(&errors);
        if (n > 0 && (pfd.revents & POLLIN)) events |= EEventRecv;
        if (n > 0 && (pfd.revents & kHangupEvents)) {
            events |= EEventError;
            errors |= EErrorHangup;
        }
        // Errors collect even when no wanted event arrives, for GetError to report later.
        m_nPendingErrors |= errors;
        // An error always ends the wait whatever the mask; other events end it only when the mask
        // includes them. The bits are ORed in, so several waits collect until GetEventType takes
        // them.
        if (events & (GetEventMask() | EEventError)) {
            m_eEvent |= events;
            return Succeed();
        }
        // The deadline is checked after the events are handled, so an event seen in the last slice
        // still wins.
        if (deadline >= 0 && NowMs() >= deadline) return m_lLastError = kTimeout;
    }
}

// Without modem lines this succeeds without any call. set and clear are TIOCM bit sets, for
// example TIOCM_DTR|TIOCM_RTS, and either may be 0 to skip it.
long CSerial::ModemLines(int set, int clear)
{
    if (!m_bModemLines) return kSuccess;
    if (set && ::ioctl(m_hFile, TIOCMBIS, &set) != 0 && !NotSupported(errno))
        return FromErrno(errno);
    if (clear && ::ioctl(m_hFile, TIOCMBIC, &clear) != 0 && !NotSupported(errno))
        return FromErrno(errno);
    return kSuccess;
}

long CSerial::SetupHandshaking(EHandshake handshake)
{
    // The value is checked before the network branch because it indexes kNetworkControl there.
    if (handshake != EHandshakeOff && handshake != EHandshakeHardware &&
        handshake != EHandshakeSoftware)
        return Fail(kInvalidArgument,
                    "CSerial::SetupHandshaking - Unable to set DCB information\n");
    if (m_pNetwork)
        return NetworkResult(m_pNetwork->SetControl(kNetworkControl[handshake]),
                             "CSerial::SetupHandshaking - Unable to set DCB information\n");
    const long result = Configure("CSerial::SetupHandshaking", [&](termios& tio) -> long {
        // Both kinds of flow control are cleared first so only the requested one stays on. IXANY
        // always ends up off.
        tio.c_cflag &= ~CRTSCTS;
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
        if (handshake == EHandshakeHardware) tio.c_cflag |= CRTSCTS;
        if (handshake == EHandshakeSoftware) tio.c_iflag |= IXON | IXOFF;
        return kSuccess;
    });
    if (result) return result;
    // DTR and RTS follow the handshake: raised for hardware handshaking, lowered otherwise.
    // A device without modem-control lines has nothing to set, which is no failure.
    const int lines = TIOCM_DTR | TIOCM_RTS;
    const long lineResult =
        handshake == EHandshakeHardware ? ModemLines(lines, 0) : ModemLines(0, lines);
    if (lineResult)
        return Fail(lineResult, "CSerial::SetupHandshaking - Unable to set DCB information\n");
    return Succeed();
}

// Only records the mode. Read consults it when no byte is ready: nonblocking returns what it has,
// and blocking waits.
long CSerial::SetupReadTimeouts(EReadTimeout mode)
{
    if (!IsOpen()) return Fail(kNotOpen, "CSerial::SetupReadTimeouts - Device is not opened\n");
    if (mode != EReadTimeoutNonblocking && mode != EReadTimeoutBlocking)
        return Fail(kInvalidArgument,
                    "CSerial::SetupReadTimeouts - Unable to set timeout information\n");
    m_eReadTimeout = mode;
    return Succeed();
}

int CSerial::GetBaudrate()
{
    if (m_pNetwork) return m_pNetwork->BaudRate();
    termios tio{};
    if (!ReadSettings(tio, "CSerial::GetBaudrate")) return 0;
    // Only the output speed is read; a speed outside the table, or a failed read, gives 0.
    return RateOf(::cfgetospeed(&tio));
}

int CSerial::GetDataBits()
{
    if (m_pNetwork) return m_pNetwork->DataBits();
    termios tio{};
    if (!ReadSettings(tio, "CSerial::GetDataBits")) return 0;
    switch (tio.c_cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    // Any other size mask reads as 8, including CS8 itself.
    default:
        return 8;
    }
}

CSerial::EParity CSerial::GetParity()
{
    if (m_pNetwork) {
        // The network parity byte is mapped back to EParity by its position in kNetworkParity.
        const auto* at =
            std::find(std::begin(kNetworkParity), std::end(kNetworkParity), m_pNetwork->Parity());
        return EParity(at - std::begin(kNetworkParity));
    }
    termios tio{};
    // A failed read also reports no parity; m_lLastError tells the two cases apart.
    if (!ReadSettings(tio, "CSerial::GetParity") || !(tio.c_cflag & PARENB)) return EParNone;
    const bool odd = tio.c_cflag & PARODD;
    if (tio.c_cflag & CMSPAR) return odd ? EParMark : EParSpace;
    return odd ? EParOdd : EParEven;
}

CSerial::EStopBits CSerial::GetStopBits()
{
    if (m_pNetwork) {
        const auto* at = std::find(std::begin(kNetworkStopSize), std::end(kNetworkStopSize),
                                   m_pNetwork->StopSize());
        return EStopBits(at - std::begin(kNetworkStopSize));
    }
    termios tio{};
    if (!ReadSettings(tio, "CSerial::GetStopBits")) return EStop1;
    // termios cannot express one and a half, so an EStop1_5 set by Setup reads back as EStop2.
    return (tio.c_cflag & CSTOPB) ? EStop2 : EStop1;
}

CSerial::EHandshake CSerial::GetHandshaking()
{
    if (m_pNetwork) {
        const auto* at = std::find(std::begin(kNetworkControl), std::end(kNetworkControl),
                                   m_pNetwork->FlowControl());
        return EHandshake(at - std::begin(kNetworkControl));
    }
    termios tio{};
    if (!ReadSettings(tio, "CSerial::GetHandshaking")) return EHandshakeOff;
    // Hardware is checked first, so settings with both RTS/CTS and XON/XOFF read as hardware; IXON
    // or IXOFF alone reads as software.
    if (tio.c_cflag & CRTSCTS) return EHandshakeHardware;
    if (tio.c_iflag & (IXON | IXOFF)) return EHandshakeSoftware;
    return EHandshakeOff;
}

unsigned CSerial::GetEventMask()
{
    // A closed port reports an empty mask and records kNotOpen.
    if (!IsOpen()) {
        Fail(kNotOpen, "CSerial::GetEventMask - Device is not opened\n");
        return 0;
    }
    return m_dwEventMask;
}

uint8_t CSerial::GetEventChar()
{
    if (!IsOpen()) {
        Fail(kNotOpen, "CSerial::GetEventChar - Device is not opened\n");
        return 0;
    }
    return m_cEventChar;
}

long CSerial::Write(const std::string& text, size_t* written, unsigned timeoutMs)
{
    // Sends the string's bytes without any terminating null.
    return Write(text.data(), text.size(), written, timeoutMs);
}

long CSerial::Write(const void* data, size_t size, size_t* written, unsigned timeoutMs)
{
    // *written is cleared at once and then tracks progress, so after a timeout or error it tells
    // how many bytes left.
    if (written) *written = 0;
    if (!IsOpen()) return Fail(kNotOpen, "CSerial::Write - Device is not opened\n");
    if (!m_bOverlapped && timeoutMs != kInfinite)
        return Fail(kIllegalParameters, "CSerial::Write - Overlapped I/O is disabled, specified "
                                        "parameters are illegal.\n");
    const auto* bytes = static_cast<const uint8_t*>(data);
    const int64_t deadline = DeadlineAfter(timeoutMs);
    size_t done = 0;
    // A zero-byte write succeeds at once.
    while (done < size) {
        const ssize_t n = WriteSome(bytes + done, size - done);
        if (n > 0) {
            done += size_t(n);
            if (written) *written = done;
            continue;
        }
        // Partial writes loop. EAGAIN, or a write that takes nothing, waits for room until the
        // deadline.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN)
            return Fail(FromErrno(errno), "CSerial::Write - Unable to write the data\n");
        const long waited = WaitFor(POLLOUT, deadline);
        if (waited == kTimeout) {
            // Cancelled: what is still queued is dropped, so no half frame leaves later. (What a
            // socket has taken is on its way and cannot be called back.)
            if (!m_pNetwork) ::tcflush(m_hFile, TCOFLUSH);
            return m_lLastError = kTimeout;
        }
        if (waited)
            return Fail(waited, "CSerial::Write - Unable to wait until data has been sent\n");
    }
    return Succeed();
}

long CSerial::Read(void* data, size_t size, size_t* read, unsigned timeoutMs)
{
    if (read) *read = 0;
    if (!IsOpen()) return Fail(kNotOpen, "CSerial::Read - Device is not opened\n");
    if (!m_bOverlapped && timeoutMs != kInfinite)
        return Fail(kIllegalParameters, "CSerial::Read - Overlapped I/O is disabled, specified "
                                        "parameters are illegal.\n");
    auto* bytes = static_cast<uint8_t*>(data);
    // The buffer is filled with a fixed byte first, so bytes past *read hold that pattern rather
    // than stale data.
    std::memset(bytes, 0xDC, size);
    const int64_t deadline = DeadlineAfter(timeoutMs);
    size_t got = 0;
    long result = kSuccess;
    while (got < size) {
        const ssize_t n = ReadSome(bytes + got, size - got);
        if (n > 0) {
            got += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n == 0 || errno != EAGAIN) {
            // A terminal reads 0 or EIO once its other side is gone, a socket 0.
            result =
                Fail(FromErrno(n == 0 ? EIO : errno), "CSerial::Read - Unable to read the data\n");
            break;
        }
        // In nonblocking mode Read succeeds with whatever was ready, possibly nothing; asking for
        // 64 bytes with 10 waiting gives *read 10 and success.
        if (m_eReadTimeout == EReadTimeoutNonblocking) break;
        const long waited = WaitFor(POLLIN, deadline);
        if (waited == kTimeout) {
            // A timeout keeps the bytes already read, and *read reports them alongside kTimeout.
            result = m_lLastError = kTimeout;
            break;
        }
        if (waited) {
            result = Fail(waited, "CSerial::Read - Unable to wait until data has been read\n");
            break;
        }
    }
    // The count is stored and OnInputConsumed is called on every outcome, errors included.
    if (read) *read = got;
    OnInputConsumed();
    return result == kSuccess ? Succeed() : result;
}

ssize_t CSerial::ReadSome(uint8_t* bytes, size_t size)
{
    // Callers treat a negative result with errno as they would one from read().
    return m_pNetwork ? m_pNetwork->Receive(bytes, size) : ::read(m_hFile, bytes, size);
}

ssize_t CSerial::WriteSome(const uint8_t* bytes, size_t size)
{
    return m_pNetwork ? m_pNetwork->Send(bytes, size) : ::write(m_hFile, bytes, size);
}

long CSerial::Purge()
{
    if (!IsOpen()) return Fail(kNotOpen, "CSerial::Purge - Device is not opened\n");
    long result = kSuccess;
    // Drops buffered data in both directions, then records the outcome.
    if (m_pNetwork)
        result = NetworkResult(m_pNetwork->Purge(),
                               "CSerial::Purge - Overlapped completed without result\n");
    else if (::tcflush(m_hFile, TCIOFLUSH) != 0)
        result = Fail(FromErrno(errno), "CSerial::Purge - Overlapped completed without result\n");
    else
        result = Succeed();
    // Input that woke the listener may be among what was dropped: nobody will read it, so the
    // listener is told to watch again, or it would wait for that read for ever.
    OnInputConsumed();
    return result;
}

long CSerial::Break()
{
    if (!IsOpen()) return Fail(kNotOpen, "CSerial::Break - Device is not opened\n");
    if (m_pNetwork)
        return NetworkResult(m_pNetwork->Break(), "CSerial::Break - Unable to send break-signal\n");
    // A duration of 0 asks tcsendbreak for the system's default break length.
    if (::tcsendbreak(m_hFile, 0) != 0)
        return Fail(FromErrno(errno), "CSerial::Break - Unable to send break-signal\n");
    return Succeed();
}

// Compares the driver's counters with the last snapshot, turns each changed counter into an event
// or error bit, then stores the new snapshot, so each change is reported once. The mutex keeps
// WaitEvent and GetError from taking the same change twice.
unsigned CSerial::PollCounterEvents(unsigned* errors)
{
    std::lock_guard lock(m_counterMutex);
    *errors = 0;
    serial_icounter_struct now{};
    // Without counters, or if the read fails, nothing is reported and the snapshot stays as it
    // was.
    if (!m_bCounters || ::ioctl(m_hFile, TIOCGICOUNT, &now) != 0) return 0;
    Counters& was = m_counters;
    unsigned events = 0;
    if (now.cts != was.cts) events |= EEventCTS;
    if (now.dsr != was.dsr) events |= EEventDSR;
    if (now.rng != was.rng) events |= EEventRing;
    if (now.dcd != was.dcd) events |= EEventRLSD;
    if (now.brk != was.brk) {
        events |= EEventBreak;
        *errors |= EErrorBreak;
    }
    if (now.frame != was.frame) *errors |= EErrorFrame;
    if (now.overrun != was.overrun) *errors |= EErrorOverrun;
    if (now.parity != was.parity) *errors |= EErrorRxParity;
    if (now.buf_overrun != was.bufOverrun) *errors |= EErrorRxOver;
    // A break alone raises EEventBreak but not EEventError. A frame error together with a break
    // gives EEventBreak|EEventError.
    if (*errors & ~unsigned(EErrorBreak)) events |= EEventError;
    was = {now.cts,     now.dsr,    now.rng, now.dcd,        now.frame,
           now.overrun, now.parity, now.brk, now.buf_overrun};
    return events;
}

long CSerial::GetError(unsigned* errors)
{
    *errors = 0;
    // Combines the errors from a fresh counter poll with those WaitEvent stored, then clears the
    // stored ones, so each error is reported once.
    if (!IsOpen()) return Fail(kNotOpen, "CSerial::GetError - Device is not opened\n");
    unsigned fresh = 0;
    PollCounterEvents(&fresh);
    *errors = fresh | m_nPendingErrors;
    m_nPendingErrors = 0;
    return Succeed();
}

bool CSerial::ModemStatus(int line, const char* name)
{
    if (!IsOpen()) {
        Fail(kNotOpen, (std::string(name) + " - Device is not opened\n").c_str());
        return false;
    }
    int lines = 0;
    // A device without modem lines, or a failed query, reads as false without changing the last
    // error.
    if (!m_bModemLines || ::ioctl(m_hFile, TIOCMGET, &lines) != 0) return false;
    return lines & line;
}

bool CSerial::GetCTS()
{
    return ModemStatus(TIOCM_CTS, "CSerial::GetCTS");
}
bool CSerial::GetDSR()
{
    return ModemStatus(TIOCM_DSR, "CSerial::GetDSR");
}
bool CSerial::GetRing()
{
    return ModemStatus(TIOCM_RNG, "CSerial::GetRing");
}
bool CSerial::GetRLSD()
{
    return ModemStatus(TIOCM_CAR, "CSerial::GetRLSD");
}

unsigned CSerial::GetEventType()
{
    // Takes and clears the collected bits in one step, so bits a concurrent WaitEvent adds
    // afterwards are kept for the next call.
    const unsigned events = m_eEvent.exchange(0);
    const unsigned mask = m_dwEventMask;
    // Bits outside the current mask are dropped here. Events Recv|Error with mask Recv return
    // Recv; any error bits are still left for GetError.
    const unsigned within = events & mask;
    if (events && !within) {
        char text[80];
        std::snprintf(text, sizeof text,
                      "CSerial::GetEventType - Event %08Xh not within mask %08Xh.\n", events, mask);
        Trace(text);
    }
    return within;
}

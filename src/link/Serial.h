#pragma once
#include "link/SerialResult.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>

class CNetworkLine;
struct serial_rs485;

// A serial port on termios. Every operation returns a result code (SerialResult: 0 success, a
// named code, or an operating-system error) and keeps it as the last error; none throws.
// Failures write a diagnostic text to the trace sink.
//
// The device is opened non-blocking; time-outs are waits in poll(). "Overlapped" keeps its
// meaning for callers: a port opened without it takes no time-outs, only infinite waits.
// A port named tcp://HOST:PORT or rfc2217://HOST:PORT is a serial line on a device server in
// the network (NetworkLine.h): the same calls, on a socket; the server closing the connection
// is a hang-up.
class CSerial
{
public:
    enum EParity { EParNone = 0, EParOdd = 1, EParEven = 2, EParMark = 3, EParSpace = 4 };
    enum EStopBits { EStop1 = 0, EStop1_5 = 1, EStop2 = 2 };
    enum EHandshake { EHandshakeOff = 0, EHandshakeHardware = 1, EHandshakeSoftware = 2 };
    enum EReadTimeout { EReadTimeoutNonblocking = 0, EReadTimeoutBlocking = 1 };
    enum EEvent : unsigned {
        EEventNone = 0,
        EEventRecv = 0x0001,
        EEventRcvEv = 0x0002,
        EEventSend = 0x0004,
        EEventCTS = 0x0008,
        EEventDSR = 0x0010,
        EEventRLSD = 0x0020,
        EEventBreak = 0x0040,
        EEventError = 0x0080,
        EEventRing = 0x0100,
        EEventAll = 0x01FF,
    };
    // Line-error bits reported with an event. EErrorHangup: the device went away (an adapter
    // unplugged, the other side of a pseudo-terminal closed); it comes with EEventError.
    enum EError : unsigned {
        EErrorNone = 0,
        EErrorRxOver = 0x0001,
        EErrorOverrun = 0x0002,
        EErrorRxParity = 0x0004,
        EErrorFrame = 0x0008,
        EErrorBreak = 0x0010,
        EErrorTxFull = 0x0100,
        EErrorHangup = 0x8000,
    };
    static constexpr unsigned kInfinite = 0xFFFFFFFFu;

    CSerial();
    CSerial(const CSerial&) = delete;
    CSerial& operator=(const CSerial&) = delete;
    virtual ~CSerial();

    // Opens the device at path (a terminal) or connects to a network port name. Queue sizes of 0
    // leave the driver alone; otherwise both must be at least 16. The port is exclusive: a second
    // open of the same device fails.
    virtual long Open(const std::string& path, unsigned inQueue = 0, unsigned outQueue = 0,
                      bool overlapped = false);
    virtual long Close();
    virtual long Setup(int baudrate = 9600, int dataBits = 8, EParity parity = EParNone,
                       EStopBits stopBits = EStop1);
    virtual long SetEventChar(uint8_t eventChar, bool adjustMask = true);
    virtual long SetMask(unsigned mask = EEventBreak | EEventError | EEventRecv);
    // Waits up to timeoutMs for a port event and stores it for GetEventType.
    virtual long WaitEvent(unsigned timeoutMs = kInfinite);
    virtual long SetupHandshaking(EHandshake handshake);
    virtual long SetupReadTimeouts(EReadTimeout mode);
    virtual int GetBaudrate();
    virtual int GetDataBits();
    virtual EParity GetParity();
    virtual EStopBits GetStopBits();
    virtual EHandshake GetHandshaking();
    virtual unsigned GetEventMask();
    virtual uint8_t GetEventChar();
    virtual long Write(const std::string& text, size_t* written = nullptr,
                       unsigned timeoutMs = kInfinite);
    virtual long Write(const void* data, size_t size, size_t* written = nullptr,
                       unsigned timeoutMs = kInfinite);
    // Fills the buffer with 0xDC, then reads. With non-blocking read time-outs it returns at
    // once with what has arrived (possibly nothing); with blocking ones it waits for size bytes
    // up to the time-out.
    virtual long Read(void* data, size_t size, size_t* read = nullptr,
                      unsigned timeoutMs = kInfinite);

    long Purge();
    long Break();
    // The line-error bits since the last call (empty where the device keeps no counters).
    long GetError(unsigned* errors);
    bool GetCTS();
    bool GetDSR();
    bool GetRing();
    bool GetRLSD();

    // The events of the last wait limited to the mask; clears them.
    unsigned GetEventType();

    bool IsOpen() const { return m_hFile >= 0; }
    long GetLastError() const { return m_lLastError; }
    // Changes with every successful Open: events of an earlier opening can be told apart.
    uint32_t OpenGeneration() const { return m_nGeneration; }
    // Whether the device has modem-control lines (a pseudo-terminal has none).
    bool HasModemLines() const { return m_bModemLines; }
    // Whether the port is a network connection.
    bool IsNetwork() const { return m_pNetwork != nullptr; }

    // The kernel's RS-485 mode, for a native UART that drives its bus transceiver from RTS:
    // on, RTS is raised while the port sends and dropped after, and the port does not hear its
    // own bytes; off, the mode as the device had it before. A driver without
    // the mode (a pseudo-terminal, the UARTs of most USB adapters) answers an error (ENOTTY,
    // EINVAL), as does a driver that does not take it whole; a network port has no such mode.
    // Close puts back the mode the device had.
    long SetRs485(bool enable);
    // Whether every following Open sets the RS-485 mode; an Open where it cannot be set fails
    // and closes the device again, since the bus would not work without it.
    void RequestRs485(bool enable) { m_bRs485Requested = enable; }
    bool Rs485Requested() const { return m_bRs485Requested; }
    // Whether the last Open failed on the RS-485 mode (its result says why).
    bool Rs485Refused() const { return m_bRs485Refused; }

protected:
    // Called after the owner has taken input, so that a listener may wait for more.
    virtual void OnInputConsumed() {}
    long Fail(long result, const char* trace);
    long Succeed() { return m_lLastError = SerialResult::kSuccess; }
    int Handle() const { return m_hFile; }
    // Events the device reports by counters (modem lines, break, line errors) since the last
    // call; 0 where the device keeps none.
    unsigned PollCounterEvents(unsigned* errors);
    bool HasCounters() const { return m_bCounters; }

    long m_lLastError = SerialResult::kSuccess;
    int m_hFile = -1;
    std::atomic<unsigned> m_eEvent{0};
    std::atomic<unsigned> m_dwEventMask{0};
    bool m_bOverlapped = false;

private:
    long ModemLines(int set, int clear);
    bool ModemStatus(int line, const char* name);
    // Reads the line settings, lets change edit them and writes them back; the traces name
    // the operation.
    template <class Change> long Configure(const char* name, Change change);
    bool ReadSettings(struct termios& tio, const char* name);
    long WaitFor(short events, int64_t deadlineMs);
    long OpenNetwork(const std::string& name);
    // Puts back the RS-485 settings the device had before SetRs485 changed them.
    void RestoreRs485();
    // One read() or write() on the device or the network line.
    ssize_t ReadSome(uint8_t* bytes, size_t size);
    ssize_t WriteSome(const uint8_t* bytes, size_t size);
    long NetworkResult(int error, const char* trace);

    EReadTimeout m_eReadTimeout = EReadTimeoutNonblocking;
    uint8_t m_cEventChar = 0;
    uint32_t m_nGeneration = 0;
    bool m_bModemLines = false;
    bool m_bCounters = false;
    struct Counters
    {
        int cts = 0, dsr = 0, rng = 0, dcd = 0, frame = 0, overrun = 0, parity = 0, brk = 0,
            bufOverrun = 0;
    } m_counters;
    std::mutex m_counterMutex;
    unsigned m_nPendingErrors = 0;
    std::unique_ptr<CNetworkLine> m_pNetwork;
    bool m_bRs485Requested = false;
    bool m_bRs485Refused = false;
    // The RS-485 settings the device had before SetRs485 changed them; nothing while unchanged.
    std::unique_ptr<serial_rs485> m_pRs485Before;
};

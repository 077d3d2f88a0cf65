/*
 * Runs the serial port classes against a real pseudo-terminal from PtyPair, a fresh one per test,
 * with TraceCapture recording the trace lines the classes write. The tests cover opening and line
 * settings, carrying bytes both ways, the codes for refused values, closed ports and system
 * errors, exclusive opening, read and write timeouts, and RS-485 refusal. The Listener fixture
 * adds a PostedMessages owner and a CCommandPort whose listener thread posts one message per
 * event, with wParam split by CSerialWnd::EventsOf and ErrorsOf and checked for staleness by
 * IsCurrentEvent. The master side of the pair stands for the device: WriteMaster feeds the port,
 * ReadMaster reads what it wrote, and CloseMaster makes the device vanish.
 */
#include "link/CommandPort.h"
#include "link/PortDiagnosis.h"
#include "link/Serial.h"
#include "link/SerialWnd.h"
#include "support/PostedMessages.h"
#include "support/PtyPair.h"
#include "support/TraceCapture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace SerialResult;
using Bytes = std::vector<uint8_t>;

// Reads in 80 ms slices, pausing 5 ms after an empty read, until the expected count has come or
// 200 attempts are spent; the result can be short, and the caller's comparison then shows it.
Bytes ReadPort(CSerial& port, size_t expected)
{
    Bytes got;
    for (int attempt = 0; attempt < 200 && got.size() < expected; ++attempt) {
        uint8_t chunk[300];
        size_t n = 0;
        EXPECT_EQ(port.Read(chunk, sizeof chunk, &n, 80), kSuccess);
        got.insert(got.end(), chunk, chunk + n);
        if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return got;
}

// Each test gets its own pseudo-terminal and trace capture; both are declared before any port a
// derived fixture adds, so the port is destroyed first.
class SerialPort : public ::testing::Test
{
protected:
    PtyPair pty;
    TraceCapture traces;
};

TEST_F(SerialPort, OpensConfiguresAndCarriesEveryByteUnchangedBothWays)
{
    CSerialEx port;
    ASSERT_EQ(port.Open(pty.SlavePath()), kSuccess);
    EXPECT_FALSE(port.IsListening());
    // Before SetMask the mask holds the value Open set; after SetMask(EEventAll) it reads back as
    // 0x01FF.
    EXPECT_EQ(port.GetEventMask(), 0x00C1u);
    EXPECT_EQ(port.Setup(9600, 8, CSerial::EParNone, CSerial::EStop1), kSuccess);
    // A pseudo-terminal has no modem-control lines: handshaking off still succeeds.
    EXPECT_FALSE(port.HasModemLines());
    EXPECT_EQ(port.SetupHandshaking(CSerial::EHandshakeOff), kSuccess);
    EXPECT_EQ(port.SetMask(CSerial::EEventAll), kSuccess);
    EXPECT_EQ(port.GetBaudrate(), 9600);
    EXPECT_EQ(port.GetDataBits(), 8);
    EXPECT_EQ(port.GetParity(), CSerial::EParNone);
    EXPECT_EQ(port.GetStopBits(), CSerial::EStop1);
    EXPECT_EQ(port.GetHandshaking(), CSerial::EHandshakeOff);
    EXPECT_EQ(port.GetEventMask(), 0x01FFu);

    // Sending every byte value one way and then the other shows the raw settings translate
    // nothing, control characters included.
    const Bytes all = AllByteValues();
    size_t written = 0;
    EXPECT_EQ(port.Write(all.data(), all.size(), &written, 150), kSuccess);
    EXPECT_EQ(written, all.size());
    EXPECT_EQ(pty.ReadMaster(all.size()), all);

    pty.WriteMaster(all);
    EXPECT_EQ(ReadPort(port, all.size()), all);
    // No trace line was written, so no call in this exchange took an error path.
    EXPECT_TRUE(traces.Texts().empty());
    EXPECT_EQ(port.Close(), kSuccess);
}

TEST_F(SerialPort, LineSettingsRoundTrip)
{
    CSerialEx port;
    ASSERT_EQ(port.Open(pty.SlavePath()), kSuccess);
    // A pseudo-terminal always carries 8 data bits without parity; speed and stop bits stay.
    EXPECT_EQ(port.Setup(19200, 8, CSerial::EParNone, CSerial::EStop2), kSuccess);
    EXPECT_EQ(port.GetBaudrate(), 19200);
    EXPECT_EQ(port.GetStopBits(), CSerial::EStop2);
    EXPECT_EQ(port.SetupHandshaking(CSerial::EHandshakeSoftware), kSuccess);
    EXPECT_EQ(port.GetHandshaking(), CSerial::EHandshakeSoftware);
    EXPECT_EQ(port.SetupHandshaking(CSerial::EHandshakeHardware), kSuccess);
    EXPECT_EQ(port.GetHandshaking(), CSerial::EHandshakeHardware);
}

TEST_F(SerialPort, RefusesUnknownModesAndValuesWithTheInvalidArgumentCode)
{
    CSerialEx port;
    // The two size arguments are checked at Open: 8 is refused with kInvalidArgument and the port
    // stays closed, while 1024 is taken.
    EXPECT_EQ(port.Open(pty.SlavePath(), 8, 8), kInvalidArgument);
    EXPECT_FALSE(port.IsOpen());
    ASSERT_EQ(port.Open(pty.SlavePath(), 1024, 1024), kSuccess);
    ASSERT_EQ(port.Setup(4800), kSuccess);
    // 12345 is not a rate Setup knows, 9 data bits is out of range, and the enum values 7, 3 and 2
    // lie outside their enums; each is refused without touching the line.
    EXPECT_EQ(port.Setup(12345), kInvalidArgument);
    EXPECT_EQ(port.Setup(9600, 9), kInvalidArgument);
    EXPECT_EQ(port.Setup(9600, 8, CSerial::EParity(7)), kInvalidArgument);
    EXPECT_EQ(port.SetupHandshaking(CSerial::EHandshake(3)), kInvalidArgument);
    EXPECT_EQ(port.SetupReadTimeouts(CSerial::EReadTimeout(2)), kInvalidArgument);
    // GetLastError keeps the code of the latest failing call.
    EXPECT_EQ(port.GetLastError(), kInvalidArgument);
    // Refused settings leave the line as it was.
    EXPECT_EQ(port.GetBaudrate(), 4800);
    EXPECT_TRUE(traces.Contains("CSerial::Setup - Unable to set DCB information\n"));
}

TEST_F(SerialPort, OperationsOnAClosedPortFailWithNotOpen)
{
    CSerialWnd port;
    uint8_t buffer[4] = {};
    size_t count = 7;
    // Every call on a port that was never opened returns kNotOpen and writes its own trace line;
    // Write also sets the count to 0, although it was 7 before.
    EXPECT_EQ(port.Setup(), kNotOpen);
    EXPECT_EQ(port.SetMask(CSerial::EEventAll), kNotOpen);
    EXPECT_EQ(port.SetupHandshaking(CSerial::EHandshakeOff), kNotOpen);
    EXPECT_EQ(port.SetupReadTimeouts(CSerial::EReadTimeoutNonblocking), kNotOpen);
    EXPECT_EQ(port.Write(buffer, 4, &count, 150), kNotOpen);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(port.Read(buffer, 4, &count, 80), kNotOpen);
    EXPECT_EQ(port.WaitEvent(10), kNotOpen);
    EXPECT_EQ(port.Close(), kSuccess); // closing a closed port only traces
    for (const char* text :
         {"CSerial::Setup - Device is not opened\n", "CSerial::SetMask - Device is not opened\n",
          "CSerial::SetupHandshaking - Device is not opened\n",
          "CSerial::SetupReadTimeouts - Device is not opened\n",
          "CSerial::Write - Device is not opened\n", "CSerial::Read - Device is not opened\n",
          "CSerial::WaitEvent - Device is not opened\n",
          "CSerial::Close - Method called when device is not open\n"})
        EXPECT_TRUE(traces.Contains(text)) << text;
}

TEST_F(SerialPort, BadPathsFailWithTheSystemsErrorKeptApartFromNamedCodes)
{
    // The process id in the directory name keeps parallel runs from sharing files; the directory
    // is removed at the end.
    const auto dir =
        std::filesystem::temp_directory_path() / ("vrk_serial_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "not_a_terminal";
    std::ofstream(file) << "x";
    struct Case
    {
        std::string path;
        int error;
    };
    // A missing node gives ENOENT, a regular file ENOTTY because it is not a terminal, and a
    // directory EISDIR.
    const Case cases[] = {
        {(dir / "missing").string(), ENOENT},
        {file.string(), ENOTTY},
        {dir.string(), EISDIR},
    };
    for (const auto& c : cases) {
        PostedMessages owner;
        CSerialWnd port;
        const long result = port.Open(c.path, &owner);
        // IsOsError marks results that carry a system error number, and ToErrno gives that number
        // back.
        EXPECT_TRUE(IsOsError(result)) << c.path;
        EXPECT_EQ(ToErrno(result), c.error) << c.path;
        EXPECT_FALSE(port.IsOpen());
        EXPECT_FALSE(port.IsListening());
    }
    EXPECT_TRUE(traces.Contains("CSerial::Open - Unable to open port\n"));
    std::filesystem::remove_all(dir);
    // An errno equal to a named code's number is still told apart from it.
    EXPECT_NE(FromErrno(ENXIO), kNotOpen);
    EXPECT_NE(FromErrno(EPERM), kIllegalParameters);
    // A named code is never read as a system error.
    EXPECT_FALSE(IsOsError(kInvalidArgument));
}

TEST_F(SerialPort, IsExclusiveEvenForRoot)
{
    CSerialEx first;
    ASSERT_EQ(first.Open(pty.SlavePath()), kSuccess);
    // Opening an object that is already open returns kAlreadyOpen and leaves the first open in
    // place.
    EXPECT_EQ(first.Open(pty.SlavePath()), kAlreadyOpen);
    EXPECT_TRUE(first.IsOpen());
    EXPECT_TRUE(traces.Contains("CSerial::Open - Port already opened\n"));

    CSerialEx second;
    // A second object on the same node gets EBUSY as a system error, even when the test runs as
    // root; after the first one closes, the same open succeeds.
    const long result = second.Open(pty.SlavePath());
    EXPECT_TRUE(IsOsError(result));
    EXPECT_EQ(ToErrno(result), EBUSY);
    EXPECT_FALSE(second.IsOpen());

    first.Close();
    EXPECT_EQ(second.Open(pty.SlavePath()), kSuccess);
}

TEST_F(SerialPort, NonBlockingReadReturnsAtOnceWithWhatHasArrived)
{
    CSerialEx port;
    ASSERT_EQ(port.Open(pty.SlavePath()), kSuccess);
    uint8_t buffer[150];
    // The count starts at 99 to show the read sets it to 0; the first and last bytes of the buffer
    // are expected to hold 0xDC after a read that got nothing, so Read fills bytes it did not
    // receive with that value.
    size_t count = 99;
    EXPECT_EQ(port.Read(buffer, sizeof buffer, &count, 80), kSuccess);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(buffer[0], 0xDC);
    EXPECT_EQ(buffer[149], 0xDC);
}

TEST_F(SerialPort, BlockingReadWaitsForTheCountAndTimesOutWithWhatCame)
{
    CSerialEx port;
    ASSERT_EQ(port.Open(pty.SlavePath()), kSuccess);
    ASSERT_EQ(port.SetupReadTimeouts(CSerial::EReadTimeoutBlocking), kSuccess);
    pty.WriteMaster({1, 2, 3});
    uint8_t buffer[6];
    size_t count = 0;
    // In blocking mode an infinite read returns once all 3 requested bytes are there; a read of 6
    // with 50 ms then times out, reports the 2 that came and leaves the third byte filled with
    // 0xDC.
    EXPECT_EQ(port.Read(buffer, 3, &count, CSerial::kInfinite), kSuccess);
    EXPECT_EQ(count, 3u);
    pty.WriteMaster({4, 5});
    EXPECT_EQ(port.Read(buffer, 6, &count, 50), kTimeout);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[2], 0xDC);
}

TEST_F(SerialPort, WriteThatCannotFinishIsCancelledWithTimeout)
{
    CSerialEx port;
    ASSERT_EQ(port.Open(pty.SlavePath()), kSuccess);
    // Nobody reads the master: the terminal's buffers fill up and the write cannot finish.
    const Bytes lots(8 << 20, 0x55);
    size_t written = 0;
    EXPECT_EQ(port.Write(lots.data(), lots.size(), &written, 50), kTimeout);
    // A timed-out write reports how much did go out, which is less than asked.
    EXPECT_LT(written, lots.size());
    EXPECT_EQ(port.GetLastError(), kTimeout);
    // The port is still usable after the cancelled write.
    EXPECT_EQ(port.Setup(), kSuccess);
}

TEST_F(SerialPort, TimedOperationsNeedAPortOpenedForTimeOuts)
{
    CSerial port;
    // A CSerial opened like this refuses any finite timeout with kIllegalParameters for Write,
    // Read and WaitEvent, while an infinite write succeeds; a null count pointer is accepted.
    ASSERT_EQ(port.Open(pty.SlavePath()), kSuccess); // without overlapped I/O
    uint8_t byte = 0;
    EXPECT_EQ(port.Write(&byte, 1, nullptr, 150), kIllegalParameters);
    EXPECT_EQ(port.Read(&byte, 1, nullptr, 80), kIllegalParameters);
    EXPECT_EQ(port.WaitEvent(10), kIllegalParameters);
    EXPECT_EQ(port.Write(&byte, 1, nullptr, CSerial::kInfinite), kSuccess);
    EXPECT_TRUE(traces.Contains(
        "CSerial::Write - Overlapped I/O is disabled, specified parameters are illegal.\n"));
}

TEST_F(SerialPort, WaitEventReportsReceivedCharactersAndTimesOut)
{
    CSerialEx port;
    ASSERT_EQ(port.Open(pty.SlavePath()), kSuccess);
    // With no input a 20 ms wait times out; one byte ends an infinite wait, and GetEventType
    // reports the receive event once and 0 on the next call.
    EXPECT_EQ(port.WaitEvent(20), kTimeout);
    pty.WriteMaster({0x42});
    EXPECT_EQ(port.WaitEvent(CSerial::kInfinite), kSuccess);
    EXPECT_EQ(port.GetEventType(), unsigned(CSerial::EEventRecv));
    EXPECT_EQ(port.GetEventType(), 0u); // cleared
}

// The kernel's RS-485 mode asked of a device whose driver has none (a pseudo-terminal, as most
// USB adapters) fails the open with why, since the bus would not work; a network port has no
// such mode at all. The link's own port (with its listener) is the one that opens.
TEST_F(SerialPort, AnRs485ModeTheDeviceCannotTakeFailsTheOpenWithWhy)
{
    const std::string path = pty.SlavePath();
    const std::string network = "tcp://127.0.0.1:9";
    struct Case
    {
        std::string path;
        std::vector<int> errors; // the errors a driver without the mode may answer
        std::string advice;
    };
    const Case cases[] = {
        {path,
         {ENOTTY, EINVAL},
         "RS-485 mode cannot be set on " + path +
             ": its driver does not support it; an adapter that switches direction by itself "
             "needs no RS-485 mode, connect without it"},
        {network,
         {ENOTSUP},
         "No RS-485 mode on a network port: the device server at " + network +
             " drives its own line; connect without RS-485"},
    };
    for (const Case& c : cases) {
        PostedMessages owner;
        CCommandPort port;
        // The mode is requested before Open, so Open fails, leaves no listener running and sets
        // Rs485Refused, from which PortOpenAdvice builds its text.
        port.RequestRs485(true);
        const long result = port.Open(c.path, &owner);
        ASSERT_TRUE(IsOsError(result)) << c.path;
        EXPECT_NE(std::find(c.errors.begin(), c.errors.end(), ToErrno(result)), c.errors.end())
            << c.path << ": " << Describe(result);
        EXPECT_FALSE(port.IsOpen()) << c.path;
        EXPECT_FALSE(port.IsListening()) << c.path;
        EXPECT_TRUE(port.Rs485Refused()) << c.path;
        EXPECT_EQ(PortOpenAdvice(c.path, port), c.advice);
    }

    // The refused open let the device go: without the mode it opens, and the mode asked of the
    // open port fails the same way and leaves it open and working.
    CCommandPort port;
    PostedMessages owner;
    ASSERT_EQ(port.Open(path, &owner), kSuccess);
    EXPECT_FALSE(port.Rs485Refused());
    // Asking the mode of a port already open fails at reading the current mode, and the port stays
    // open.
    EXPECT_TRUE(IsOsError(port.SetRs485(true)));
    EXPECT_TRUE(traces.Contains("CSerial::SetRs485 - Unable to read the RS-485 mode\n"));
    EXPECT_EQ(port.SetRs485(false), kSuccess); // nothing was changed: nothing to put back
    const Bytes frame = {0xFF, 0xA5, 0x51};
    // A write after the refused mode still reaches the master byte for byte.
    EXPECT_EQ(port.Write(frame.data(), frame.size(), nullptr, 150), kSuccess);
    EXPECT_EQ(pty.ReadMaster(frame.size()), frame);
    EXPECT_EQ(port.Close(), kSuccess);
}

// kMessage is the message code passed at Open; the port is declared after the owner, so it is
// destroyed first.
class Listener : public SerialPort
{
protected:
    PostedMessages owner;
    CCommandPort port;
    static constexpr unsigned kMessage = 0x8123;
};

TEST_F(Listener, PostsOneReceivedEventPerReadAndNoneAfterClose)
{
    // An Open with an owner, message code and lParam starts the listener thread; 77 comes back as
    // each posted lParam.
    ASSERT_EQ(port.Open(pty.SlavePath(), &owner, kMessage, 77), kSuccess);
    ASSERT_TRUE(port.IsListening());
    pty.WriteMaster({0xA5});
    ASSERT_TRUE(owner.WaitForPosted(1));
    const auto first = owner.Posted().front();
    EXPECT_EQ(first.message, kMessage);
    EXPECT_EQ(first.lParam, 77);
    EXPECT_EQ(first.wParam & 0xFFFFFFFFu, 1u); // character received, no line error
    EXPECT_EQ(CSerialWnd::EventsOf(first.wParam), 1u);
    EXPECT_EQ(CSerialWnd::ErrorsOf(first.wParam), 0u);
    // IsCurrentEvent accepts the wParam of an event posted during the current open.
    EXPECT_TRUE(port.IsCurrentEvent(first.wParam));

    // More input before the owner has read raises no further event (the listener would
    // otherwise spin on input that stays readable).
    pty.WriteMaster({0x5A});
    // The 50 ms pause gives the listener time to post if it would; only after ReadPort drains both
    // bytes does the next byte raise a second event.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(owner.PostedCount(), 1u);
    EXPECT_EQ(ReadPort(port, 2), (Bytes{0xA5, 0x5A}));

    pty.WriteMaster({0x01});
    ASSERT_TRUE(owner.WaitForPosted(2));
    EXPECT_EQ(CSerialWnd::EventsOf(owner.Posted()[1].wParam), 1u);

    // Close while the listener waits: it ends, and nothing is posted after Close returns.
    pty.WriteMaster({0x02});
    // Close is called with the byte 0x02 unread, so the listener is still watching when it is
    // stopped.
    EXPECT_EQ(port.Close(), kSuccess);
    EXPECT_FALSE(port.IsListening());
    const size_t atClose = owner.PostedCount();
    pty.WriteMaster({0x03});
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(owner.PostedCount(), atClose);
    // Events posted before the close are stale on arrival, also after a reopen.
    EXPECT_FALSE(port.IsCurrentEvent(first.wParam));
    ASSERT_EQ(port.Open(pty.SlavePath(), &owner), kSuccess);
    EXPECT_FALSE(port.IsCurrentEvent(first.wParam));
}

TEST_F(Listener, DefaultMessageIsUsedWhenNoneIsGiven)
{
    // SetDefaultComMsg sets the code used when Open gets no message, and such an open posts lParam
    // 0.
    CSerialWnd::SetDefaultComMsg(0xC123);
    ASSERT_EQ(port.Open(pty.SlavePath(), &owner), kSuccess);
    pty.WriteMaster({0x10});
    ASSERT_TRUE(owner.WaitForPosted(1));
    EXPECT_EQ(owner.Posted().front().message, 0xC123u);
    EXPECT_EQ(owner.Posted().front().lParam, 0);
}

TEST_F(Listener, DeviceThatDisappearsIsReportedOnceAndReadsFail)
{
    ASSERT_EQ(port.Open(pty.SlavePath(), &owner), kSuccess);
    ASSERT_EQ(port.SetMask(CSerial::EEventAll), kSuccess);
    // Closing the master makes the device vanish: the single event carries the error event and the
    // hangup error bit.
    pty.CloseMaster();
    ASSERT_TRUE(owner.WaitForPosted(1));
    const auto event = owner.Posted().front();
    EXPECT_TRUE(CSerialWnd::EventsOf(event.wParam) & CSerial::EEventError);
    EXPECT_EQ(CSerialWnd::ErrorsOf(event.wParam) & CSerial::EErrorHangup, CSerial::EErrorHangup);
    EXPECT_TRUE(port.IsCurrentEvent(event.wParam));

    uint8_t buffer[150];
    size_t count = 0;
    // A read after the hangup fails with a system error and a count of 0, and no second event
    // follows although the condition stays.
    const long result = port.Read(buffer, sizeof buffer, &count, 80);
    EXPECT_TRUE(IsOsError(result));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(traces.Contains("CSerial::Read - Unable to read the data\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(owner.PostedCount(), 1u); // reported once
    EXPECT_EQ(port.Close(), kSuccess);
}

TEST_F(Listener, DestroyingAnOpenPortTracesAndCloses)
{
    {
        // The destructor of a port left open writes a trace and closes it, which the exclusive
        // open below proves.
        CSerialWnd temporary;
        ASSERT_EQ(temporary.Open(pty.SlavePath(), &owner), kSuccess);
    }
    EXPECT_TRUE(traces.Contains("CSerialWnd::~CSerialWnd - Serial port not closed\n"));
    CSerialEx again;
    EXPECT_EQ(again.Open(pty.SlavePath()), kSuccess);
}

} // namespace

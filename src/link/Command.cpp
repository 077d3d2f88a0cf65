#include "link/Command.h"

#include "link/Frame.h"
#include "link/MessageTarget.h"
#include "link/NetworkPort.h"
#include "link/PortDiagnosis.h"

#include <algorithm>
#include <optional>
#include <span>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
} // namespace

CCommand::CCommand() = default;

CCommand::~CCommand()
{
    ClosePort();
}

unsigned CCommand::PortMessage()
{
    return CSerialWnd::DefaultComMsg();
}

CCommand::OpenResult CCommand::OpenPort(const std::string& portName, IMessageTarget* panel)
{
    const bool asIs = (!portName.empty() && portName.front() == '/') || IsNetworkPortName(portName);
    const std::string path = asIs ? portName : "/dev/" + portName;
    if (m_port.IsOpen()) ClosePort();
    m_nAnswers = 0;
    m_strPortPath = path;
    if (m_port.Open(path, panel) != SerialResult::kSuccess) return OpenResult::cannotOpen;
    // A port that cannot be set up is closed again: the panel stays disconnected and the
    // device is free for another try.
    if (m_port.Setup(9600, 8, CSerial::EParNone, CSerial::EStop1) != SerialResult::kSuccess ||
        m_port.SetupHandshaking(CSerial::EHandshakeOff) != SerialResult::kSuccess ||
        m_port.SetMask(CSerial::EEventAll) != SerialResult::kSuccess) {
        m_port.Close();
        return OpenResult::cannotConfigure;
    }
    m_hPanel = panel;
    // A new connection starts hunting afresh, without the bytes a closed one left behind: the
    // rest of an answer cut off by the wait limit would otherwise spoil its first answer.
    m_port.Purge();
    m_nRxCount = 0;
    m_bSynced = false;
    m_bSawFF = false;
    return OpenResult::ok;
}

std::string CCommand::OpenFailureAdvice() const
{
    return PortOpenAdvice(m_strPortPath, SerialResult::ToErrno(m_port.GetLastError()));
}

bool CCommand::ClosePort()
{
    if (!m_port.IsOpen()) return false;
    m_port.Close();
    m_hPanel = nullptr;
    return true;
}

long CCommand::TimedWrite(const void* data, size_t size)
{
    const auto start = Clock::now();
    const long result = m_port.Write(data, size, nullptr, kWriteTimeoutMs);
    m_longestWrite =
        std::max(m_longestWrite,
                 std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start));
    return result;
}

void CCommand::SendHead()
{
    CSendData* head = m_queue.Head();
    if (!head) return;
    // Results are not checked: a write that fails shows up as a missing answer (the frame
    // log notes it).
    const auto written = m_pObserver ? Clock::now() : Clock::time_point();
    bool failed = false;
    for (uint8_t byte : kWritePrefix)
        failed = TimedWrite(&byte, 1) != SerialResult::kSuccess || failed;
    failed =
        TimedWrite(head->Bytes(), static_cast<size_t>(head->Length())) != SerialResult::kSuccess ||
        failed;
    m_pHead = head;
    if (m_pObserver) ReportSent(*head, written, failed);
    ++m_nWritten;
}

bool CCommand::OnPortEvent(uintptr_t eventWord)
{
    if (!m_port.IsOpen() || !m_port.IsCurrentEvent(eventWord)) return true;
    if (CSerialWnd::EventsOf(eventWord) & CSerial::EEventRecv) Receive();
    return (CSerialWnd::ErrorsOf(eventWord) & CSerial::EErrorHangup) == 0;
}

void CCommand::Receive()
{
    m_nRxXor = 0;
    size_t got = 0;
    const auto start = Clock::now();
    m_port.Read(m_rxChunk.data(), m_rxChunk.size(), &got, kReadTimeoutMs);
    m_longestRead = std::max(
        m_longestRead, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start));
    got = std::min(got, m_rxChunk.size());
    if (got == 0) return;

    size_t from = 0;
    if (!m_bSynced) {
        bool found = false;
        for (size_t i = 0; i < got && !found; ++i) {
            const uint8_t byte = m_rxChunk[i];
            if (m_bSawFF) {
                if (byte == kFrameStart) {
                    m_bSynced = true;
                    from = i;
                    found = true;
                } else if (byte != 0xFF) {
                    m_bSawFF = false;
                    m_bSynced = false;
                }
            } else if (byte == 0xFF) {
                m_bSawFF = true;
            }
        }
        if (m_pObserver)
            ReportHunted(std::span<const uint8_t>(m_rxChunk.data(), found ? from : got));
        if (!found) return;
    }

    // The assembly never runs past the buffer; a frame announcing more than it holds is dropped.
    const size_t room = m_rxFrame.size() - static_cast<size_t>(m_nRxCount);
    const size_t take = std::min(got - from, room);
    std::copy_n(m_rxChunk.begin() + static_cast<long>(from), take, m_rxFrame.begin() + m_nRxCount);
    m_nRxCount += static_cast<int>(take);

    if (m_nRxCount > 9) {
        m_nExpected = FrameLengthFor(m_rxFrame[8]);
        if (m_nExpected > kRxBufferSize) {
            if (m_pObserver)
                ReportDropped(
                    FrameFault::tooLong,
                    std::span<const uint8_t>(m_rxFrame.data(), static_cast<size_t>(m_nRxCount)));
            DropFrame();
            return;
        }
        // Bytes after the frame's end in the same read go with it.
        if (m_nRxCount >= m_nExpected)
            ProcessFrame(
                std::span<const uint8_t>(m_rxChunk.data() + from + take, got - from - take));
    }
}

void CCommand::DropFrame()
{
    m_nRxCount = 0;
    m_bSynced = false;
    m_bSawFF = false;
}

void CCommand::Answered()
{
    ++m_nAnswers;
    m_nRxCount = 0;
    // Only a message that went out can have been answered: an unasked report arriving before
    // the pump writes the head must not take it away unsent (a transfer's end-marked message
    // lost that way would keep the transfer box open for good).
    if (m_pHead && m_queue.Head() == m_pHead && m_queue.RemoveHead()) m_pHead = nullptr;
    m_bSynced = false;
    m_bSawFF = false;
}

void CCommand::ProcessFrame(std::span<const uint8_t> chunkRest)
{
    const std::span<const uint8_t> bytes(m_rxFrame.data(), static_cast<size_t>(m_nExpected));
    const std::span<const uint8_t> frameRest(m_rxFrame.data() + m_nExpected,
                                             static_cast<size_t>(m_nRxCount - m_nExpected));
    m_nRxXor = FrameXor(bytes, 1, m_nExpected - 3);
    const std::optional<ReceivedFrame> frame = ParseFrame(bytes);
    if (!frame) {
        if (m_pObserver) {
            ReportDropped(bytes.back() != kFrameEnd ? FrameFault::badEnd : FrameFault::badCheck,
                          bytes);
            ReportTrailing(frameRest, chunkRest);
        }
        DropFrame();
        return;
    }
    m_nRxType = frame->header.type;
    m_nRxProgram = frame->header.program;
    m_nRxKind = frame->header.kind;
    m_nRxItem = frame->header.item;
    m_nRxCode = frame->header.code;
    m_nRxLen = static_cast<int>(frame->payload.size());

    const AnswerTarget target{m_rxSet,    m_rxImage, m_strNames, m_strIdent,
                              m_strModel, m_nLevel,  m_nOutputs};
    const AnswerOutcome outcome = TakeAnswer(*frame, target);
    // The bookkeeping is finished before anything reaches the panel: a notification or a text
    // may open a box whose nested loop handles further frames.
    if (outcome.action == AnswerAction::DropFrame)
        DropFrame();
    else
        Answered();
    // The log hears of the frame before the panel does: what the panel does about it (a box,
    // a transfer's next message) then follows it in the log.
    if (m_pObserver) {
        ReportReceived(bytes, outcome);
        ReportTrailing(frameRest, chunkRest);
    }
    if (!outcome.message.empty()) ShowText(outcome.message);
    if (outcome.notification != 0) Notify(outcome.notification, outcome.wParam, outcome.posted);
}

void CCommand::Notify(unsigned message, uintptr_t wParam, bool post)
{
    if (!m_hPanel) return;
    if (post)
        m_hPanel->PostMessage(message, wParam, 0);
    else
        m_hPanel->SendMessage(message, wParam, 0);
}

void CCommand::ShowText(std::string_view text)
{
    if (m_hPanel) m_hPanel->SendMessage(WM_LINK_TEXT, 0, reinterpret_cast<intptr_t>(&text));
}

void CCommand::ReportSent(const CSendData& head, Clock::time_point written, bool writeFailed)
{
    std::array<uint8_t, kWritePrefix.size() + kMaxFrameLength> wire{};
    const auto frame = head.Frame();
    const size_t length = std::min(frame.size(), static_cast<size_t>(kMaxFrameLength));
    std::copy(kWritePrefix.begin(), kWritePrefix.end(), wire.begin());
    std::copy_n(frame.begin(), length, wire.begin() + kWritePrefix.size());
    FrameEvent event;
    event.time = written;
    event.direction = FrameDirection::sent;
    event.bytes = std::span<const uint8_t>(wire.data(), kWritePrefix.size() + length);
    event.frameOffset = kWritePrefix.size();
    event.writeFailed = writeFailed;
    m_pObserver->OnFrame(event);
}

void CCommand::ReportDropped(FrameFault fault, std::span<const uint8_t> bytes)
{
    FrameEvent event;
    event.time = Clock::now();
    event.bytes = bytes;
    event.fault = fault;
    event.action = AnswerAction::DropFrame;
    m_pObserver->OnFrame(event);
}

void CCommand::ReportHunted(std::span<const uint8_t> skipped)
{
    // The 0xFF bytes in front of a frame start are the processor's preamble, not garbage.
    const auto last =
        std::find_if(skipped.rbegin(), skipped.rend(), [](uint8_t byte) { return byte != 0xFF; });
    if (last == skipped.rend()) return;
    ReportDropped(FrameFault::garbage, skipped.first(static_cast<size_t>(skipped.rend() - last)));
}

void CCommand::ReportTrailing(std::span<const uint8_t> frameRest,
                              std::span<const uint8_t> chunkRest)
{
    if (frameRest.empty() && chunkRest.empty()) return;
    std::vector<uint8_t> rest(frameRest.begin(), frameRest.end());
    rest.insert(rest.end(), chunkRest.begin(), chunkRest.end());
    ReportDropped(FrameFault::trailing, rest);
}

void CCommand::ReportReceived(std::span<const uint8_t> frame, const AnswerOutcome& outcome)
{
    FrameEvent event;
    event.time = Clock::now();
    event.bytes = frame;
    event.action = outcome.action;
    event.problem = outcome.problem;
    m_pObserver->OnFrame(event);
}

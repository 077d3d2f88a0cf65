#include "link/Command.h"

#include "link/Frame.h"
#include "link/MessageTarget.h"
#include "link/NetworkPort.h"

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

CCommand::OpenResult CCommand::OpenPort(const std::string& portName, IMessageTarget* panel,
                                        int deviceId, bool rs485)
{
    const bool asIs = (!portName.empty() && portName.front() == '/') || IsNetworkPortName(portName);
    const std::string path = asIs ? portName : "/dev/" + portName;
    if (m_line) ClosePort();
    m_nAnswers = 0;
    m_strPortPath = path;
    CLine::AttachResult result = CLine::AttachResult::ok;
    m_line = CLine::Attach(path, *this, deviceId, panel, rs485, result, m_strOpenAdvice);
    switch (result) {
    case CLine::AttachResult::ok:
        break;
    case CLine::AttachResult::cannotOpen:
        return OpenResult::cannotOpen;
    case CLine::AttachResult::cannotConfigure:
        return OpenResult::cannotConfigure;
    case CLine::AttachResult::idInUse:
        return OpenResult::idInUse;
    }
    m_hPanel = panel;
    m_nDeviceId = deviceId;
    return OpenResult::ok;
}

std::string CCommand::OpenFailureAdvice() const
{
    return m_strOpenAdvice;
}

bool CCommand::ClosePort()
{
    if (!m_line) return false;
    m_longestRead = std::max(m_longestRead, m_line->LongestRead());
    m_line->Detach(*this);
    m_line.reset();
    m_hPanel = nullptr;
    return true;
}

void CCommand::ReleaseLine()
{
    if (m_line) m_line->Release(*this);
}

void CCommand::RemoveHead()
{
    const bool onLine = m_pHead && m_queue.Head() == m_pHead;
    m_queue.RemoveHead();
    if (onLine) {
        m_pHead = nullptr;
        ReleaseLine();
    }
}

void CCommand::ClearQueue()
{
    m_queue.Clear();
    if (m_pHead) {
        m_pHead = nullptr;
        ReleaseLine();
    }
}

void CCommand::PassTurn()
{
    if (m_line) m_line->PassTurn(*this);
}

bool CCommand::HasTransferQueued() const
{
    return m_queue.Any([](const CSendData& m) { return m.IsTransfer(); });
}

long CCommand::TimedWrite(const void* data, size_t size)
{
    if (!m_line) return SerialResult::kNotOpen;
    const auto start = Clock::now();
    const long result = m_line->Write(data, size, kWriteTimeoutMs);
    m_longestWrite =
        std::max(m_longestWrite,
                 std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start));
    return result;
}

bool CCommand::SendHead()
{
    CSendData* head = m_queue.Head();
    if (!head) return false;
    if (m_line && !m_line->MayWrite(*this)) return false;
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
    return true;
}

bool CCommand::OnPortEvent(uintptr_t eventWord)
{
    if (!m_line) return true;
    // The line may go while a frame is handed on (the last other panel closing in a box's
    // loop); this session keeps it alive until the event is handled.
    const std::shared_ptr<CLine> line = m_line;
    return line->OnPortEvent(eventWord, *this);
}

void CCommand::Receive()
{
    if (!m_line) return;
    const std::shared_ptr<CLine> line = m_line;
    line->Receive(this);
}

void CCommand::Answered()
{
    ++m_nAnswers;
    // Only a message that went out can have been answered: an unasked report arriving before
    // the pump writes the head must not take it away unsent (a transfer's end-marked message
    // lost that way would keep the transfer box open for good).
    if (m_pHead && m_queue.Head() == m_pHead && m_queue.RemoveHead()) {
        m_pHead = nullptr;
        ReleaseLine();
    }
}

void CCommand::TakeFrame(const ReceivedFrame& frame, std::span<const uint8_t> bytes,
                         std::span<const uint8_t> frameRest, std::span<const uint8_t> chunkRest)
{
    m_nRxType = frame.header.type;
    m_nRxProgram = frame.header.program;
    m_nRxKind = frame.header.kind;
    m_nRxItem = frame.header.item;
    m_nRxCode = frame.header.code;
    m_nRxLen = static_cast<int>(frame.payload.size());

    const AnswerTarget target{m_rxSet,    m_rxImage, m_strNames, m_strIdent,
                              m_strModel, m_nLevel,  m_nOutputs};
    const AnswerOutcome outcome = TakeAnswer(frame, target);
    // The bookkeeping is finished before anything reaches the panel: a notification or a text
    // may open a box whose nested loop handles further frames.
    if (outcome.action != AnswerAction::DropFrame) Answered();
    // The log hears of the frame before the panel does: what the panel does about it (a box,
    // a transfer's next message) then follows it in the log.
    if (m_pObserver) {
        ReportReceived(bytes, outcome);
        ReportTrailing({m_pObserver}, frameRest, chunkRest);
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

void CCommand::ReportReceived(std::span<const uint8_t> frame, const AnswerOutcome& outcome)
{
    FrameEvent event;
    event.time = Clock::now();
    event.bytes = frame;
    event.action = outcome.action;
    event.problem = outcome.problem;
    m_pObserver->OnFrame(event);
}

#include "link/Command.h"

#include "link/Frame.h"
#include "link/MessageTarget.h"
#include "link/PortDiagnosis.h"

#include <algorithm>
#include <optional>
#include <span>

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
    const std::string path =
        !portName.empty() && portName.front() == '/' ? portName : "/dev/" + portName;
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
    // Results are not checked: a write that fails shows up as a missing answer.
    for (uint8_t byte : kWritePrefix)
        TimedWrite(&byte, 1);
    TimedWrite(head->Bytes(), static_cast<size_t>(head->Length()));
    m_pHead = head;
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
            DropFrame();
            return;
        }
        // Bytes after the frame's end in the same read go with it.
        if (m_nRxCount >= m_nExpected) ProcessFrame();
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

void CCommand::ProcessFrame()
{
    const std::span<const uint8_t> bytes(m_rxFrame.data(), static_cast<size_t>(m_nExpected));
    m_nRxXor = FrameXor(bytes, 1, m_nExpected - 3);
    const std::optional<ReceivedFrame> frame = ParseFrame(bytes);
    if (!frame) {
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

#pragma once
#include "link/AnswerDecoder.h"
#include "link/FrameObserver.h"
#include "link/Line.h"
#include "link/LinkNotifications.h"
#include "link/SendDataQueue.h"
#include "model/Audio_Data.h"
#include "model/PackedProgram.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class IMessageTarget;

// A text the session wants its panel to show (a channel block of the wrong length). Sent with
// lParam = a const std::string_view* (UTF-8), valid only during the call.
inline constexpr unsigned WM_LINK_TEXT = 0x0474;

// The link session with one processor (one device id) on a line: strictly request and answer.
// The panel's pump writes the queue's head (SendHead) when the line gives it the turn and
// waits; any good answer frame with the session's address removes the head. Received channel
// data and system items land in the receive-side set first and reach the panel through the
// notifications of LinkNotifications.h. Sessions of other ids may share the port (CLine).
class CCommand
{
public:
    static constexpr int kRxBufferSize = CLine::kRxBufferSize;
    static constexpr unsigned kWriteTimeoutMs = 150;
    static constexpr unsigned kReadTimeoutMs = 80;

    enum class OpenResult { ok, cannotOpen, cannotConfigure, idInUse };

    CCommand();
    ~CCommand();
    CCommand(const CCommand&) = delete;
    CCommand& operator=(const CCommand&) = delete;

    // Joins the line of the port, opening it at 9600 8N1 without handshaking, all events, when
    // no other session has it open; notifications to `panel`. A name starting with "/" is a
    // device path, tcp:// and rfc2217:// name a network port; any other name is looked for in
    // /dev. A device id another session on the line has is refused (idInUse).
    // With rs485 a port opened here is put in the kernel's RS-485 mode (a line already open
    // keeps the mode it was opened with).
    OpenResult OpenPort(const std::string& portName, IMessageTarget* panel, int deviceId = 1,
                        bool rs485 = false);
    // Leaves the line; the last session to leave closes the port.
    bool ClosePort();
    bool IsOpen() const { return m_line != nullptr; }
    int DeviceId() const { return m_nDeviceId; }
    // The line this session talks through while open (shared with the other device ids on it).
    const CLine* Line() const { return m_line.get(); }
    // The device path opened last and, after a failed open, one line on why it failed.
    const std::string& PortPath() const { return m_strPortPath; }
    std::string OpenFailureAdvice() const;
    // The message number the port's events arrive with (the panel routes it to OnPortEvent).
    static unsigned PortMessage();

    void Enqueue(std::unique_ptr<CSendData> message) { m_queue.Enqueue(std::move(message)); }
    int QueueCount() const { return m_queue.Count(); }
    CSendData* Head() const { return m_queue.Head(); }
    void RemoveHead();
    void ClearQueue();
    // Drops the transfer messages not yet written (the one awaiting its answer stays); returns
    // how many went.
    int DropUnsentTransfer()
    {
        return m_queue.RemoveUnsentIf([](const CSendData& m) { return m.IsTransfer(); });
    }

    // Writes FF, A5, A5 as three one-byte writes, then the head's frame, when the line gives
    // this session the turn; false (nothing written) while another session's request is on the
    // line: the panel hears WM_LINK_TURN when it may write.
    bool SendHead();
    // The turn given with WM_LINK_TURN is not wanted (nothing to write): the next one's.
    void PassTurn();
    // Whether another session on the line has transfer messages queued: its transfer's time
    // is the line's, and routine polls of this one wait longer.
    bool OthersTransfer() const { return m_line && m_line->OthersTransfer(*this); }
    // Sessions on this session's line that transfer nothing (this one among them when quiet).
    int QuietSessionsOnLine() const { return m_line ? m_line->QuietSessionCount() : 1; }
    // A port event word as the port posted it: stale events (of a port closed or reopened
    // since) are dropped; "character received" reads. Returns false when the event says the
    // device went away (an adapter unplugged): nothing will answer on this port again.
    bool OnPortEvent(uintptr_t eventWord);
    void Receive();
    void SetOutputCount(int n) { m_nOutputs = n; }
    int OutputCount() const { return m_nOutputs; }

    CAudio_Data& RxSet() { return m_rxSet; }
    const CAudio_Data& RxSet() const { return m_rxSet; }
    PackedProgram& RxImage() { return m_rxImage; }
    const std::array<std::string, kProgramCount>& Names() const { return m_strNames; }
    const std::string& Ident() const { return m_strIdent; }
    const std::string& Model() const { return m_strModel; }
    int Level(int i) const { return i >= 0 && i < kLevelCount ? m_nLevel[i] : 0; }
    const std::array<int, kLevelCount>& Levels() const { return m_nLevel; }
    int RxCount() const { return m_line ? m_line->RxCount() : 0; }
    // Frames taken as answers since the port was opened.
    int AnswerCount() const { return m_nAnswers; }
    // Frames written since the session was made, over every connection.
    long WrittenCount() const { return m_nWritten; }
    bool IsSynced() const { return m_line && m_line->IsSynced(); }
    bool SawFF() const { return m_line && m_line->SawFF(); }

    // Every frame written and received goes to the observer from now on; nullptr stops it.
    // The observer must outlive the session or be taken back before it goes.
    void SetFrameObserver(IFrameObserver* observer) { m_pObserver = observer; }
    IFrameObserver* FrameObserver() const { return m_pObserver; }

    // The longest single write and read so far (the GUI thread blocks in them).
    std::chrono::microseconds LongestWrite() const { return m_longestWrite; }
    std::chrono::microseconds LongestRead() const
    {
        return m_line ? m_line->LongestRead() : m_longestRead;
    }

private:
    friend class CLine;
    // The line hands over a good frame with this session's address.
    void TakeFrame(const ReceivedFrame& frame, std::span<const uint8_t> bytes,
                   std::span<const uint8_t> frameRest, std::span<const uint8_t> chunkRest);
    bool WantsToWrite() const { return m_queue.Head() && m_queue.Head()->IsUnsent(); }
    bool HasRequestOnLine() const { return m_pHead != nullptr; }
    bool HasTransferQueued() const;
    void ReleaseLine();
    void ReportSent(const CSendData& head, std::chrono::steady_clock::time_point written,
                    bool writeFailed);
    void ReportReceived(std::span<const uint8_t> frame, const AnswerOutcome& outcome);
    void Answered();
    void Notify(unsigned message, uintptr_t wParam, bool post);
    void ShowText(std::string_view text);
    long TimedWrite(const void* data, size_t size);

    IMessageTarget* m_hPanel = nullptr;
    std::shared_ptr<CLine> m_line;
    int m_nDeviceId = 1;
    std::string m_strOpenAdvice;
    CSendDataQueue m_queue;
    CSendData* m_pHead = nullptr;
    CAudio_Data m_rxSet;
    PackedProgram m_rxImage;
    std::string m_strRxName;
    std::array<std::string, kProgramCount> m_strNames;
    int m_nOutputs = 8;
    int m_nAnswers = 0;
    long m_nWritten = 0;
    int m_nRxLen = 0;
    std::string m_strIdent;
    std::string m_strModel;
    int m_nRxType = 0, m_nRxProgram = 0, m_nRxKind = 0, m_nRxItem = 0, m_nRxCode = 0;
    std::array<int, kLevelCount> m_nLevel{};
    std::chrono::microseconds m_longestWrite{0};
    std::chrono::microseconds m_longestRead{0}; // on lines this session has left
    std::string m_strPortPath;
    IFrameObserver* m_pObserver = nullptr;
};

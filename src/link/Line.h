#pragma once
#include "link/CommandPort.h"
#include "link/FrameObserver.h"
#include "link/MessageTarget.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

class CCommand;

// What the line tells a session's panel besides the port events, as (message, 0, 0), posted.
// WM_LINK_TURN: the line is free and this session waited longest: write the queue's head now.
// WM_LINK_ANSWERED: an answer for this session was read while another panel handled the port
// event, so the answer-driven next step (a fast transfer, a cancel) runs on this message.
inline constexpr unsigned WM_LINK_TURN = 0x0476;
inline constexpr unsigned WM_LINK_ANSWERED = 0x0477;

// One port (a serial device, tcp://, rfc2217://) and every link session that talks through it
// to a processor of its own device id. Opened by the first session, closed when the last one
// leaves. The bus is half-duplex and strictly request and answer: the line carries one request
// at a time, reads every byte that arrives, assembles frames and hands each answer to the
// session whose id is the frame's address byte.
//
// Turns: a session that finds the line taken joins the queue of waiting sessions. When the
// request on the line is answered or given up, the session that has waited longest writes
// next, and the one just answered goes behind every session already waiting; so with N
// sessions that all have work, each writes one message in every N, and a long transfer holds
// the others' level polls back by one turn at most. With one session nothing waits.
class CLine : public IMessageTarget, public std::enable_shared_from_this<CLine>
{
public:
    // The longest frame the line assembles; a frame announcing more is dropped.
    static constexpr int kRxBufferSize = 150;
    enum class AttachResult { ok, cannotOpen, cannotConfigure, idInUse };
    // How long the answer to a request whose session left the line may still be on its way:
    // nobody writes until it has arrived or this time has passed, so the two cannot collide.
    static constexpr std::chrono::milliseconds kOrphanAnswerTime{400};

    // The open line of the port, or a newly opened one. The session joins it with its device
    // id; a second session of the same id is refused.
    // A line opened here asks for the kernel's RS-485 mode when rs485 is set (the open fails
    // when it cannot be set). A failed open leaves one line on why in openAdvice.
    static std::shared_ptr<CLine> Attach(const std::string& path, CCommand& session, int deviceId,
                                         IMessageTarget* panel, bool rs485, AttachResult& result,
                                         std::string& openAdvice);
    // The open line of the path, if there is one (another panel's).
    static std::shared_ptr<CLine> Find(const std::string& path);

    ~CLine() override;
    CLine(const CLine&) = delete;
    CLine& operator=(const CLine&) = delete;

    void Detach(CCommand& session);

    // The device ids of the sessions on the line, in the order they joined.
    std::vector<int> DeviceIds() const;
    int SessionCount() const { return static_cast<int>(m_members.size()); }
    const std::string& Path() const { return m_strPath; }
    bool HasModemLines() const { return m_port.HasModemLines(); }

    // Whether the session may write now; if not, it waits for its turn (WM_LINK_TURN).
    bool MayWrite(CCommand& session);
    // The session's request is answered or given up: the next waiting session's turn.
    void Release(CCommand& session);
    // The session was given its turn but has nothing to write.
    void PassTurn(CCommand& session);
    // Whether a session other than this one has transfer messages queued.
    bool OthersTransfer(const CCommand& session) const;
    // Sessions on the line without transfer messages queued.
    int QuietSessionCount() const;

    long Write(const void* data, size_t size, unsigned timeoutMs);
    // A port event word as the port posted it to every panel on the line: stale events are
    // dropped, "character received" reads. Returns false when the device went away.
    bool OnPortEvent(uintptr_t eventWord, CCommand& caller);
    void Receive(CCommand* caller);

    int RxCount() const { return m_nRxCount; }
    bool IsSynced() const { return m_bSynced; }
    bool SawFF() const { return m_bSawFF; }
    std::chrono::microseconds LongestRead() const { return m_longestRead; }

    // The port's listener posts its events here; they go on to every panel on the line.
    void PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    intptr_t SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;

private:
    struct Member
    {
        CCommand* session;
        int deviceId;
        IMessageTarget* panel;
    };

    explicit CLine(std::string path);
    void AddMember(const Member& member);
    CCommand* SessionFor(uint8_t address);
    const Member* MemberOf(const CCommand& session) const;
    void GrantNext();
    bool IsReservedForOrphan();
    void ResetAssembly();
    void DeliverFrame(std::span<const uint8_t> frame, std::span<const uint8_t> frameRest,
                      std::span<const uint8_t> chunkRest, CCommand* caller);
    // Line-level events (garbage, bad frames, answers nobody asked for) go to every session's
    // observer, each told once.
    std::vector<IFrameObserver*> Observers() const;
    void ReportHunted(std::span<const uint8_t> skipped);

    std::string m_strPath;
    CCommandPort m_port;
    std::vector<Member> m_members;
    mutable std::mutex m_panelsMutex; // the listener thread posts to the panels
    std::vector<IMessageTarget*> m_panels;

    CCommand* m_pHolder = nullptr; // its request is on the line
    std::deque<CCommand*> m_waiting;
    std::chrono::steady_clock::time_point m_orphanUntil{};
    bool m_bOrphanAnswerDue = false;

    std::array<uint8_t, kRxBufferSize> m_rxFrame{};
    std::array<uint8_t, kRxBufferSize> m_rxChunk{};
    int m_nRxCount = 0;
    bool m_bSynced = false;
    bool m_bSawFF = false;
    std::chrono::microseconds m_longestRead{0};
};

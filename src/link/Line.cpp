#include "link/Line.h"

#include "link/Command.h"
#include "link/Frame.h"
#include "link/NetworkPort.h"
#include "link/PortDiagnosis.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <optional>

namespace {

using Clock = std::chrono::steady_clock;

// The open lines by port. Sessions own their line; the registry only finds it again.
std::map<std::string, std::weak_ptr<CLine>>& OpenLines()
{
    static std::map<std::string, std::weak_ptr<CLine>> lines;
    return lines;
}

// Two names of one device (a symbolic link such as /dev/serial/by-id/...) are one line.
std::string LineKey(const std::string& path)
{
    if (IsNetworkPortName(path)) return path;
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved)) return resolved;
    return path;
}

} // namespace

CLine::CLine(std::string path) : m_strPath(std::move(path)) {}

CLine::~CLine()
{
    // The listener is stopped before the panels it posts to are forgotten.
    m_port.Close();
    auto& lines = OpenLines();
    const auto it = lines.find(LineKey(m_strPath));
    if (it != lines.end() && it->second.expired()) lines.erase(it);
}

std::shared_ptr<CLine> CLine::Find(const std::string& path)
{
    auto& lines = OpenLines();
    const auto it = lines.find(LineKey(path));
    return it == lines.end() ? nullptr : it->second.lock();
}

std::shared_ptr<CLine> CLine::Attach(const std::string& path, CCommand& session, int deviceId,
                                     IMessageTarget* panel, bool rs485, AttachResult& result,
                                     std::string& openAdvice)
{
    openAdvice.clear();
    std::shared_ptr<CLine> line = Find(path);
    if (line) {
        for (const Member& member : line->m_members) {
            if (member.deviceId == deviceId) {
                result = AttachResult::idInUse;
                return nullptr;
            }
        }
    } else {
        line.reset(new CLine(path));
        // The panel hears of the port's events from the moment it opens: a device server's
        // answers to the line settings come while the line is set up, and an event told to
        // nobody would leave the listener waiting for a read that never comes.
        line->AddMember({&session, deviceId, panel});
        CCommandPort& port = line->m_port;
        port.RequestRs485(rs485);
        if (port.Open(path, line.get()) != SerialResult::kSuccess) {
            openAdvice = PortOpenAdvice(path, port);
            result = AttachResult::cannotOpen;
            return nullptr;
        }
        // A port that cannot be set up is closed again: the device is free for another try.
        if (port.Setup(9600, 8, CSerial::EParNone, CSerial::EStop1) != SerialResult::kSuccess ||
            port.SetupHandshaking(CSerial::EHandshakeOff) != SerialResult::kSuccess ||
            port.SetMask(CSerial::EEventAll) != SerialResult::kSuccess) {
            openAdvice = PortOpenAdvice(path, port);
            result = AttachResult::cannotConfigure;
            return nullptr;
        }
        // A new line starts hunting afresh, without bytes an earlier connection left behind.
        port.Purge();
        OpenLines()[LineKey(path)] = line;
    }
    if (!line->MemberOf(session)) line->AddMember({&session, deviceId, panel});
    result = AttachResult::ok;
    return line;
}

void CLine::AddMember(const Member& member)
{
    m_members.push_back(member);
    std::lock_guard lock(m_panelsMutex);
    m_panels.push_back(member.panel);
}

void CLine::Detach(CCommand& session)
{
    const auto member = std::find_if(m_members.begin(), m_members.end(),
                                     [&session](const Member& m) { return m.session == &session; });
    if (member == m_members.end()) return;
    {
        std::lock_guard lock(m_panelsMutex);
        const auto panel = std::find(m_panels.begin(), m_panels.end(), member->panel);
        if (panel != m_panels.end()) m_panels.erase(panel);
    }
    m_members.erase(member);
    std::erase(m_waiting, &session);
    if (m_pHolder == &session) {
        m_pHolder = nullptr;
        // Its answer may still come: the others wait for it rather than talk over it.
        if (session.HasRequestOnLine()) {
            m_bOrphanAnswerDue = true;
            m_orphanUntil = Clock::now() + kOrphanAnswerTime;
        }
        GrantNext();
    }
}

std::vector<int> CLine::DeviceIds() const
{
    std::vector<int> ids;
    for (const Member& member : m_members)
        ids.push_back(member.deviceId);
    return ids;
}

const CLine::Member* CLine::MemberOf(const CCommand& session) const
{
    for (const Member& member : m_members)
        if (member.session == &session) return &member;
    return nullptr;
}

CCommand* CLine::SessionFor(uint8_t address)
{
    // A port with one session takes every answer as its own, as a port of its own always did;
    // while it is shared, or a session that left may still be answered, an answer belongs to
    // its address alone.
    if (m_members.size() == 1 && !IsReservedForOrphan()) return m_members.front().session;
    for (const Member& member : m_members)
        if (member.deviceId == address) return member.session;
    return nullptr;
}

bool CLine::IsReservedForOrphan()
{
    if (m_bOrphanAnswerDue && Clock::now() >= m_orphanUntil) m_bOrphanAnswerDue = false;
    return m_bOrphanAnswerDue;
}

bool CLine::MayWrite(CCommand& session)
{
    if (m_pHolder == &session) return true; // its earlier request was given up
    if (!m_pHolder && !IsReservedForOrphan()) {
        while (!m_waiting.empty() && m_waiting.front() != &session &&
               !m_waiting.front()->WantsToWrite())
            m_waiting.pop_front();
        if (m_waiting.empty() || m_waiting.front() == &session) {
            if (!m_waiting.empty()) m_waiting.pop_front();
            m_pHolder = &session;
            return true;
        }
    }
    if (std::find(m_waiting.begin(), m_waiting.end(), &session) == m_waiting.end())
        m_waiting.push_back(&session);
    return false;
}

void CLine::Release(CCommand& session)
{
    if (m_pHolder != &session) return;
    m_pHolder = nullptr;
    GrantNext();
}

void CLine::PassTurn(CCommand& session)
{
    if (m_pHolder || m_waiting.empty() || m_waiting.front() != &session) return;
    m_waiting.pop_front();
    GrantNext();
}

void CLine::GrantNext()
{
    if (m_pHolder) return;
    while (!m_waiting.empty() && !m_waiting.front()->WantsToWrite())
        m_waiting.pop_front();
    if (m_waiting.empty()) return;
    if (const Member* member = MemberOf(*m_waiting.front()); member && member->panel)
        member->panel->PostMessage(WM_LINK_TURN, 0, 0);
}

bool CLine::OthersTransfer(const CCommand& session) const
{
    return std::any_of(m_members.begin(), m_members.end(), [&session](const Member& member) {
        return member.session != &session && member.session->HasTransferQueued();
    });
}

int CLine::QuietSessionCount() const
{
    return static_cast<int>(std::count_if(m_members.begin(), m_members.end(), [](const Member& m) {
        return !m.session->HasTransferQueued();
    }));
}

long CLine::Write(const void* data, size_t size, unsigned timeoutMs)
{
    return m_port.Write(data, size, nullptr, timeoutMs);
}

void CLine::PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    std::lock_guard lock(m_panelsMutex);
    for (IMessageTarget* panel : m_panels)
        if (panel) panel->PostMessage(message, wParam, lParam);
}

intptr_t CLine::SendMessage(unsigned, uintptr_t, intptr_t)
{
    return 0;
}

bool CLine::OnPortEvent(uintptr_t eventWord, CCommand& caller)
{
    if (!m_port.IsOpen() || !m_port.IsCurrentEvent(eventWord)) return true;
    if (CSerialWnd::EventsOf(eventWord) & CSerial::EEventRecv) Receive(&caller);
    return (CSerialWnd::ErrorsOf(eventWord) & CSerial::EErrorHangup) == 0;
}

void CLine::ResetAssembly()
{
    m_nRxCount = 0;
    m_bSynced = false;
    m_bSawFF = false;
}

void CLine::Receive(CCommand* caller)
{
    // Every panel on the line hears of every port event; the first to come reads, and a
    // frame handed on may open a box whose nested loop reads again: the line stays alive and
    // its assembly consistent through that.
    const std::shared_ptr<CLine> keep = shared_from_this();
    size_t got = 0;
    const auto start = Clock::now();
    m_port.Read(m_rxChunk.data(), m_rxChunk.size(), &got, CCommand::kReadTimeoutMs);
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
        ReportHunted(std::span<const uint8_t>(m_rxChunk.data(), found ? from : got));
        if (!found) return;
    }

    // The assembly never runs past the buffer; a frame announcing more than it holds is dropped.
    const size_t room = m_rxFrame.size() - static_cast<size_t>(m_nRxCount);
    const size_t take = std::min(got - from, room);
    std::copy_n(m_rxChunk.begin() + static_cast<long>(from), take, m_rxFrame.begin() + m_nRxCount);
    m_nRxCount += static_cast<int>(take);
    if (m_nRxCount <= 9) return;

    const int expected = FrameLengthFor(m_rxFrame[8]);
    if (expected > kRxBufferSize) {
        ReportDropped(Observers(), FrameFault::tooLong,
                      std::span<const uint8_t>(m_rxFrame.data(), static_cast<size_t>(m_nRxCount)));
        ResetAssembly();
        return;
    }
    if (m_nRxCount < expected) return;

    // Bytes after the frame's end in the same read go with it. The frame is copied out and the
    // assembly starts afresh before anyone hears of it.
    const std::array<uint8_t, kRxBufferSize> frame = m_rxFrame;
    const int count = m_nRxCount;
    const std::vector<uint8_t> chunkRest(m_rxChunk.begin() + static_cast<long>(from + take),
                                         m_rxChunk.begin() + static_cast<long>(got));
    ResetAssembly();
    DeliverFrame(
        std::span<const uint8_t>(frame.data(), static_cast<size_t>(expected)),
        std::span<const uint8_t>(frame.data() + expected, static_cast<size_t>(count - expected)),
        chunkRest, caller);
}

void CLine::DeliverFrame(std::span<const uint8_t> frame, std::span<const uint8_t> frameRest,
                         std::span<const uint8_t> chunkRest, CCommand* caller)
{
    const std::optional<ReceivedFrame> parsed = ParseFrame(frame);
    if (!parsed) {
        ReportDropped(Observers(),
                      frame.back() != kFrameEnd ? FrameFault::badEnd : FrameFault::badCheck, frame);
        ReportTrailing(Observers(), frameRest, chunkRest);
        return;
    }
    CCommand* session = SessionFor(parsed->header.address);
    if (!session) {
        // An answer nobody on the line asked for: the late answer of a session that left, or
        // a processor whose id no panel has open. It can never complete another's request.
        ReportDropped(Observers(), FrameFault::foreignAddress, frame);
        ReportTrailing(Observers(), frameRest, chunkRest);
        if (m_bOrphanAnswerDue) {
            m_bOrphanAnswerDue = false;
            GrantNext();
        }
        return;
    }
    const int answersBefore = session->AnswerCount();
    session->TakeFrame(*parsed, frame, frameRest, chunkRest);
    if (session != caller && session->AnswerCount() != answersBefore)
        if (const Member* member = MemberOf(*session); member && member->panel)
            member->panel->PostMessage(WM_LINK_ANSWERED, 0, 0);
}

std::vector<IFrameObserver*> CLine::Observers() const
{
    std::vector<IFrameObserver*> observers;
    for (const Member& member : m_members) {
        IFrameObserver* observer = member.session->FrameObserver();
        if (observer && std::find(observers.begin(), observers.end(), observer) == observers.end())
            observers.push_back(observer);
    }
    return observers;
}

void CLine::ReportHunted(std::span<const uint8_t> skipped)
{
    // The 0xFF bytes in front of a frame start are the processor's preamble, not garbage.
    const auto last =
        std::find_if(skipped.rbegin(), skipped.rend(), [](uint8_t byte) { return byte != 0xFF; });
    if (last == skipped.rend()) return;
    ReportDropped(Observers(), FrameFault::garbage,
                  skipped.first(static_cast<size_t>(skipped.rend() - last)));
}

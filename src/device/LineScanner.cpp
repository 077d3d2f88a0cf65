/*
 * Scans a serial line for processors by asking each id in a range for its identity, one id at a
 * time, and sums up the answers. A keeper session opens the port under an id no processor uses and
 * holds the line for the whole scan. For each id, a probe session opens, sends one system-ident
 * read, and is closed when the answer comes or the wait ends. The steps are chained through
 * zero-delay timers on m_context, so each id starts from the event loop rather than inside the
 * line's reading. A FaultWatch notes garbled frames and late identity answers, which are merged
 * into an id-ordered list; hooks report progress, each answer and the end.
 */
#include "device/LineScanner.h"

#include "link/Frame.h"
#include "link/LinkNotifications.h"
#include "link/ParameterMessages.h"
#include "link/PortDiagnosis.h"
#include "link/PortDoctor.h"
#include "link/SerialWnd.h"
#include "model/Audio_Data.h"

#include <QEvent>
#include <QEventLoop>
#include <algorithm>

namespace {

constexpr const char* kUnableToOpenPort = "Unable to open COM-port";
// No processor has it: the keeper session holds the line without taking a processor's id.
constexpr int kKeeperId = 0;

std::string IdRange(int first, int last)
{
    // For example, (5, 4) gives "no id", (3, 3) gives "id 3", and (1, 8) gives "ids 1 to 8".
    if (last < first) return "no id";
    if (first == last) return "id " + std::to_string(first);
    return "ids " + std::to_string(first) + " to " + std::to_string(last);
}

std::string Counted(size_t n, const char* one, const char* many)
{
    // Only exactly 1 takes the singular form, so 0 reads "0 processors answered".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

// ---- the result -----------------------------------------------------------------------------

bool ScanResult::NothingAnswered() const
{
    // True when the list is empty or holds only garbled answers; an id open in a panel counts as
    // an answer.
    return std::none_of(answers.begin(), answers.end(), [](const ScanAnswer& answer) {
        return answer.kind != ScanAnswer::Kind::garbled;
    });
}

std::string ScanResult::TriedText() const
{
    // tried counts the ids handled from first onward, so first 1 with tried 0 gives "no id".
    return IdRange(first, first + tried - 1);
}

std::string ScanResult::Summary(const std::string& shownPort) const
{
    // A port that could not be opened reports only its failure text.
    if (end == End::cannotOpen) return failure;
    const std::string& where = shownPort.empty() ? port : shownPort;
    std::string text;
    if (NothingAnswered()) {
        text = "Nothing answered on " + where + " (" + TriedText() + " tried)";
    } else {
        const auto count = [this](ScanAnswer::Kind kind) {
            return static_cast<size_t>(
                std::count_if(answers.begin(), answers.end(),
                              [kind](const ScanAnswer& answer) { return answer.kind == kind; }));
        };
        const size_t answered = count(ScanAnswer::Kind::answered);
        const size_t open = count(ScanAnswer::Kind::openInPanel);
        text = Counted(answered, "processor answered", "processors answered");
        // For example, 2 answered and 1 open gives "2 processors answered, 1 id is open in a
        // panel, on COM3 (ids 1 to 10 tried)".
        if (open > 0) text += ", " + Counted(open, "id is", "ids are") + " open in a panel,";
        text += " on " + where + " (" + TriedText() + " tried)";
    }
    std::string garbled;
    // Garbled ids are listed comma-separated in list order, which is id order.
    for (const ScanAnswer& answer : answers)
        if (answer.kind == ScanAnswer::Kind::garbled)
            garbled += (garbled.empty() ? "" : ", ") + std::to_string(answer.deviceId);
    if (!garbled.empty())
        text += "; unreadable answers from id " + garbled +
                " (two processors with one id, or noise on the line)";
    if (end == End::cancelled) text += "; the scan was cancelled";
    if (end == End::portLost) text += "; the port went away during the scan";
    return text;
}

// ---- the scanner ----------------------------------------------------------------------------

void CLineScanner::FaultWatch::OnFrame(const FrameEvent& event)
{
    // Garbled bytes while an id is asked: the line carries nothing but that request now.
    switch (event.fault) {
    // Any of these faults makes FinishId record an id that gave no readable answer as garbled,
    // rather than leaving it out.
    case FrameFault::badCheck:
    case FrameFault::badEnd:
    case FrameFault::tooLong:
    case FrameFault::garbage:
        sawFault = true;
        break;
    // A well-formed ident answer carrying another address is kept under that frame's address.
    // Answers with both model and ident empty are ignored.
    case FrameFault::foreignAddress:
        if (const auto frame = ParseFrame(event.bytes);
            frame && frame->header.kind == kKindSystem && frame->header.item == kSystemIdent) {
            const Identity identity = IdentityOf(event.bytes);
            if (!identity.model.empty() || !identity.ident.empty()) {
                lateAnswers.push_back({frame->header.address, ScanAnswer::Kind::answered,
                                       identity.model, identity.ident});
                // This may run inside the line's reading, which is why the callback Start installs
                // only schedules the work.
                if (lateAnswerCame) lateAnswerCame();
            }
        }
        break;
    default:
        break;
    }
}

CLineScanner::CLineScanner(Hooks hooks, WaitMode mode)
    : m_hooks(std::move(hooks)), m_mode(mode),
      m_target([this](unsigned message, uintptr_t wParam, intptr_t lParam) {
          return OnLinkMessage(message, wParam, lParam);
      }),
      m_probeTarget([this](unsigned message, uintptr_t wParam, intptr_t lParam) {
          return OnProbeMessage(message, wParam, lParam);
      })
{
    // The port's events come as this message; the first panel registers it, or the first scan.
    if (CSerialWnd::DefaultComMsg() == 0)
        CSerialWnd::SetDefaultComMsg(static_cast<unsigned>(QEvent::registerEventType()));
    m_waitTimer.setSingleShot(true);
    m_waitTimer.setInterval(kProbeWait);
    // Both timers call back through m_context, so their slots stop running once m_context is
    // destroyed.
    QObject::connect(&m_waitTimer, &QTimer::timeout, &m_context, [this] { EndWait(); });
    m_turnTimer.setSingleShot(true);
    m_turnTimer.setInterval(kTurnRetry);
    QObject::connect(&m_turnTimer, &QTimer::timeout, &m_context, [this] {
        // The retry writes only while an id is being asked and no request is outstanding.
        if (m_nAsking != 0 && m_nWaitingFor == 0) WriteProbe();
    });
}

CLineScanner::~CLineScanner()
{
    m_waitTimer.stop();
    m_turnTimer.stop();
    // Destruction closes both sessions and detaches their observers.
    LeaveLine();
}

bool CLineScanner::Start(const std::string& port, int first, int last, bool rs485)
{
    if (IsRunning()) return false;
    m_result = ScanResult{};
    m_result.port = port;
    // The range is clamped to the valid ids, and last is never below first. For example, first 10
    // and last 3 scan id 10 alone.
    m_result.first = std::clamp(first, kFirstId, kLastId);
    m_result.last = std::clamp(last, m_result.first, kLastId);
    switch (m_keeper.OpenPort(port, &m_target, kKeeperId, rs485)) {
    case CCommand::OpenResult::ok:
        break;
    case CCommand::OpenResult::cannotOpen:
    case CCommand::OpenResult::cannotConfigure:
        m_result.end = ScanResult::End::cannotOpen;
        m_result.failure = WithAdvice(kUnableToOpenPort, m_keeper.OpenFailureAdvice());
        return false;
    // The keeper's id is already held on this port, which only another scan's keeper does.
    case CCommand::OpenResult::idInUse:
        m_result.end = ScanResult::End::cannotOpen;
        m_result.failure = "A scan of " + port + " is already running.";
        return false;
    }
    m_bStarted = true;
    // A fresh watch keeps a previous scan's fault flag and late answers out of this one.
    m_faults = FaultWatch{};
    // Told inside the line's reading: listed from the event loop.
    m_faults.lateAnswerCame = [this] {
        QTimer::singleShot(0, &m_context, [this] {
            if (IsRunning()) TakeLateAnswers();
        });
    };
    m_keeper.SetFrameObserver(&m_faults);
    m_nNextId = m_result.first;
    // The first id is asked from the event loop, so Start returns before any hook runs.
    QTimer::singleShot(0, &m_context, [this] { AskNext(); });
    return true;
}

bool CLineScanner::Cancel()
{
    if (!IsRunning()) return false;
    Finish(ScanResult::End::cancelled);
    return true;
}

void CLineScanner::AskNext()
{
    // This guard keeps a second chain from starting, so only one id is asked at a time.
    if (!IsRunning() || m_nAsking != 0) return;
    if (m_nNextId > m_result.last) {
        Finish(ScanResult::End::finished);
        return;
    }
    AskId(m_nNextId++);
}

void CLineScanner::AskId(int id)
{
    // Per-id state is reset before the probe opens, so faults seen earlier do not mark this id.
    m_faults.sawFault = false;
    m_bIdAnswered = false;
    switch (m_probe.OpenPort(m_result.port, &m_probeTarget, id)) {
    case CCommand::OpenResult::ok:
        break;
    case CCommand::OpenResult::idInUse: {
        // A panel talks to this id: asking it here would only take that panel's turns.
        ++m_result.tried;
        Record({id, ScanAnswer::Kind::openInPanel, {}, {}});
        TakeLateAnswers();
        if (m_hooks.progress) m_hooks.progress(m_result.tried, Total());
        QTimer::singleShot(0, &m_context, [this] { AskNext(); });
        return;
    }
    case CCommand::OpenResult::cannotOpen:
    case CCommand::OpenResult::cannotConfigure:
        // Failing to open the probe in the middle of a scan ends the scan as a lost port.
        Finish(ScanResult::End::portLost);
        return;
    }
    m_nAsking = id;
    m_probe.SetFrameObserver(&m_faults);
    CAudio_Data addressed;
    addressed.SetAddress(id);
    // The read is built on a throwaway data object that carries only the address.
    m_probe.Enqueue(BuildSystemRead(addressed, kSystemIdent, 0));
    WriteProbe();
}

void CLineScanner::WriteProbe()
{
    CSendData* head = m_probe.Head();
    // With the queue empty or the head already sent, the call does nothing. This makes repeated
    // turn messages and timer firings after a write idle.
    if (!head || !head->IsUnsent()) return;
    // Another session's request is on the line: the line gives the turn (WM_LINK_TURN).
    if (!m_probe.SendHead()) {
        // The turn timer retries after kTurnRetry unless a WM_LINK_TURN arrives first.
        m_turnTimer.start();
        return;
    }
    m_turnTimer.stop();
    head->SetUnsent(false);
    m_nWaitingFor = m_nAsking;
    // In the other wait mode no timer runs, and the wait ends only when EndWait is called.
    if (m_mode == WaitMode::timer) m_waitTimer.start();
}

bool CLineScanner::EndWait()
{
    // Returns false when no request is outstanding or the id already answered; returns true when
    // it gave up on the id.
    if (m_nWaitingFor == 0 || m_bIdAnswered) return false;
    FinishId(false);
    return true;
}

void CLineScanner::OnIdent()
{
    if (m_nAsking == 0 || m_bIdAnswered) return;
    // The flag keeps EndWait from marking the id as silent in the gap before the scheduled
    // FinishId runs.
    m_bIdAnswered = true;
    m_waitTimer.stop();
    // The answer is handed over inside the line's reading: the probe leaves the line after it.
    QTimer::singleShot(0, &m_context, [this] { FinishId(true); });
}

void CLineScanner::FinishId(bool answered)
{
    // Only the first FinishId for an id acts; a later one finds m_nAsking cleared and returns.
    if (m_nAsking == 0) return;
    m_waitTimer.stop();
    const int id = m_nAsking;
    ScanAnswer answer{id, ScanAnswer::Kind::answered, {}, {}};
    if (answered) {
        answer.model = m_probe.Model();
        answer.ident = m_probe.Ident();
    } else {
        answer.kind = ScanAnswer::Kind::garbled;
    }
    // Silence without garbled bytes leaves no entry for the id.
    const bool report = answered || m_faults.sawFault;
    // A request given up frees the line at once: the next id, or a panel's turn.
    m_probe.SetFrameObserver(nullptr);
    m_probe.ClearQueue();
    m_probe.ClosePort();
    m_nAsking = 0;
    m_nWaitingFor = 0;
    // tried is counted before TakeLateAnswers, so a late answer for the id just finished is
    // accepted.
    ++m_result.tried;
    if (report) Record(answer);
    TakeLateAnswers();
    if (m_hooks.progress) m_hooks.progress(m_result.tried, Total());
    QTimer::singleShot(0, &m_context, [this] { AskNext(); });
}

void CLineScanner::Record(const ScanAnswer& answer)
{
    // In the order of the ids, whenever an answer came.
    const auto at = std::find_if(
        m_result.answers.begin(), m_result.answers.end(),
        [&answer](const ScanAnswer& listed) { return listed.deviceId >= answer.deviceId; });
    // When the id is already listed, a readable entry is kept and a garbled one is replaced. The
    // found hook runs only for an insert or a replacement.
    if (at != m_result.answers.end() && at->deviceId == answer.deviceId) {
        // An unreadable answer that a good one followed late.
        if (at->kind != ScanAnswer::Kind::garbled) return;
        *at = answer;
    } else {
        m_result.answers.insert(at, answer);
    }
    if (m_hooks.found) m_hooks.found(answer);
}

void CLineScanner::TakeLateAnswers()
{
    // Late answers are kept only for ids already tried. With first 1 and tried 5, that means ids 1
    // to 5; answers for other ids are dropped.
    const int firstUntried = m_result.first + m_result.tried;
    // Emptying the list means each late answer is looked at once.
    for (const ScanAnswer& late : std::exchange(m_faults.lateAnswers, {}))
        if (late.deviceId >= m_result.first && late.deviceId < firstUntried) Record(late);
}

void CLineScanner::LeaveLine()
{
    // The observers are detached before the ports close, so no frame reaches m_faults afterwards.
    m_probe.SetFrameObserver(nullptr);
    // A request still on the line leaves with its session: the line keeps the others from
    // writing until its answer has had its time, so the answer cannot meet their requests.
    m_probe.ClosePort();
    m_probe.ClearQueue();
    m_keeper.SetFrameObserver(nullptr);
    m_keeper.ClosePort();
    // Cleared so that AskNext and the turn timer see no id outstanding.
    m_nAsking = 0;
    m_nWaitingFor = 0;
}

void CLineScanner::Finish(ScanResult::End end)
{
    m_waitTimer.stop();
    m_turnTimer.stop();
    // Late answers are collected before the sessions close, and the finished hook runs last, with
    // the end already set.
    TakeLateAnswers();
    LeaveLine();
    m_result.end = end;
    if (m_hooks.finished) m_hooks.finished(m_result);
}

intptr_t CLineScanner::OnLinkMessage(unsigned message, uintptr_t wParam, intptr_t)
{
    if (message == CCommand::PortMessage()) {
        // IsRunning is tested again after OnPortEvent, so Finish is not called for a scan that has
        // already ended.
        if (IsRunning() && !m_keeper.OnPortEvent(wParam) && IsRunning())
            Finish(ScanResult::End::portLost);
    }
    return 0;
}

intptr_t CLineScanner::OnProbeMessage(unsigned message, uintptr_t, intptr_t)
{
    // The port's events reach the scanner once, through the keeper's target.
    switch (message) {
    case WM_LINK_TURN:
        // A turn given while the request still waits is used to write it; otherwise the turn is
        // passed on so that other sessions are not held up.
        if (m_nAsking != 0 && m_nWaitingFor == 0)
            WriteProbe();
        else
            m_probe.PassTurn();
        break;
    case WM_LINK_IDENT:
        OnIdent();
        break;
    default:
        break;
    }
    return 0;
}

ScanResult CLineScanner::Scan(const std::string& port, int first, int last, Hooks hooks, bool rs485)
{
    QEventLoop loop;
    // The caller's finished hook is moved out and wrapped so that it also quits the local loop.
    const auto finished = std::move(hooks.finished);
    hooks.finished = [&loop, &finished](const ScanResult& result) {
        if (finished) finished(result);
        loop.quit();
    };
    CLineScanner scanner(std::move(hooks));
    // If Start fails, the loop never runs and the result carries the open failure.
    if (scanner.Start(port, first, last, rs485)) loop.exec();
    return scanner.Result();
}

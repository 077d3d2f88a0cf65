#pragma once
#include "device/QtMessageTarget.h"
#include "link/Command.h"
#include "link/FrameObserver.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// What one device id of a scan came to.
struct ScanAnswer
{
    enum class Kind {
        answered,    // a processor answered with its model and identification
        openInPanel, // a panel of this program has the id open on the line: not asked
        garbled,     // bytes came back but no good answer: two processors with one id, noise
    };
    int deviceId = 0;
    Kind kind = Kind::answered;
    std::string model; // the model text ("4800"), for an answer
    std::string ident; // the identification text, for an answer
};

// How a scan ended and what it found, in the order of the ids.
struct ScanResult
{
    enum class End {
        running,    // not over yet
        finished,   // every id of the range was tried
        cancelled,  // stopped by Cancel: the ids before it were tried
        cannotOpen, // the port could not be opened (failure says why)
        portLost,   // the device went away during the scan (an adapter unplugged)
    };
    End end = End::running;
    std::string port;
    int first = 0;
    int last = 0;
    int tried = 0; // ids done from first on (asked, or found open in a panel)
    std::vector<ScanAnswer> answers;
    std::string failure; // for cannotOpen: the message and the advice under it

    // No processor answered and no id is open in a panel.
    bool NothingAnswered() const;
    // "ids 1 to 250", "id 7", "no id": the ids tried.
    std::string TriedText() const;
    // One line for the user: "3 processors answered on PORT (ids 1 to 250 tried)",
    // "Nothing answered on PORT (ids 1 to 40 tried)", ... with garbled ids named. The port is
    // named as given, or as `shownPort` when that is not empty (the name the user chose).
    std::string Summary(const std::string& shownPort = {}) const;
};

// Finds the processors on a line: asks every device id of a range for its identification, one
// id after the other, and lists those that answer. It talks through the port's shared line as
// a link session of its own: with panels open on the port its requests take turns with theirs,
// and an id a panel has open is reported as open without being asked. Each id gets the time an
// identification request and its answer take at 9600 baud and the processor's turnaround
// (kProbeWait) after its request went out; an answer from any other address never counts for
// the id asked, but an identification that comes late from an id already given up (a slow
// processor or adapter) is still listed under its own id while the scan runs. Runs on the Qt
// event loop of the thread that made it, like CPanelLogic.
class CLineScanner
{
public:
    static constexpr int kFirstId = 1;
    static constexpr int kLastId = 250;
    // Request (3 + 10 bytes) and identification answer (about 26 bytes) take about 40 ms at
    // 9600 baud; the rest is for the processor's turnaround and the adapter's latency.
    static constexpr std::chrono::milliseconds kProbeWait{120};
    // How often a probe that found the line taken asks again, besides being told its turn (the
    // line stays quiet for a while after a request whose session left, and tells nobody when
    // that time is over).
    static constexpr std::chrono::milliseconds kTurnRetry{50};

    // timer: each id's wait ends on a timer of kProbeWait. manual: it ends when the caller
    // calls EndWait (tests, which cannot rely on a clock under load).
    enum class WaitMode { timer, manual };

    struct Hooks
    {
        std::function<void(int tried, int total)> progress; // after each id
        // Each id that answered, is open or answered unreadably, as it is heard: a late answer
        // comes after those of later ids (Result() keeps the order of the ids).
        std::function<void(const ScanAnswer&)> found;
        std::function<void(const ScanResult&)> finished; // once, at the end
    };

    explicit CLineScanner(Hooks hooks = {}, WaitMode mode = WaitMode::timer);
    ~CLineScanner();
    CLineScanner(const CLineScanner&) = delete;
    CLineScanner& operator=(const CLineScanner&) = delete;

    // Starts a scan of ids first..last (clamped to 1..250) on a port (a device path, tcp://,
    // rfc2217://, or a name looked for in /dev, as CCommand::OpenPort takes it); with rs485 a
    // port the scan opens is put in the kernel's RS-485 mode, as a panel's would. False when the
    // port cannot be opened or a scan of the port runs already; Result() says why and no hook
    // is called. Otherwise the hooks are called from the event loop as the scan goes on.
    bool Start(const std::string& port, int first = kFirstId, int last = kLastId,
               bool rs485 = false);
    // Stops the scan: the request on the line is left to its answer's time, nothing more is
    // asked, and `finished` is called with End::cancelled. False when no scan runs.
    bool Cancel();
    bool IsRunning() const { return m_result.end == ScanResult::End::running && m_bStarted; }
    const ScanResult& Result() const { return m_result; }
    int Total() const { return m_result.last - m_result.first + 1; }

    // The id whose identification request is on the line and waited for, 0 when none.
    int WaitingFor() const { return m_nWaitingFor; }
    // Unreadable bytes (no good frame) came while the id asked now waits for its answer.
    bool HeardUnreadable() const { return m_nAsking != 0 && m_faults.sawFault; }
    // Ends the wait of the id asked now as if its time had passed (manual mode; the timer's
    // end in timer mode). False when no request is waited for.
    bool EndWait();

    // Runs a whole scan in a local event loop and returns its result (for the command line).
    static ScanResult Scan(const std::string& port, int first = kFirstId, int last = kLastId,
                           Hooks hooks = {}, bool rs485 = false);

private:
    // What the line shows besides the answers taken: unreadable bytes, and identifications
    // from addresses no session on the line has now.
    class FaultWatch : public IFrameObserver
    {
    public:
        void OnFrame(const FrameEvent& event) override;
        bool sawFault = false;
        std::vector<ScanAnswer> lateAnswers;
        std::function<void()> lateAnswerCame;
    };

    intptr_t OnLinkMessage(unsigned message, uintptr_t wParam, intptr_t lParam);
    intptr_t OnProbeMessage(unsigned message, uintptr_t wParam, intptr_t lParam);
    void AskNext();
    void AskId(int id);
    void WriteProbe();
    void OnIdent();
    void FinishId(bool answered);
    // Lists the identifications that came late from ids already given up.
    void TakeLateAnswers();
    void Record(const ScanAnswer& answer);
    void Finish(ScanResult::End end);
    void LeaveLine();

    Hooks m_hooks;
    WaitMode m_mode;
    QObject m_context;
    CQtMessageTarget m_target;      // the keeper's: the port's events
    CQtMessageTarget m_probeTarget; // the probe's: its turns and its answer
    // Keeps the line open between the ids (the probe leaves and joins it at each id) and makes
    // the line route every answer by its address. It has device id 0, which no processor has.
    CCommand m_keeper;
    CCommand m_probe;
    FaultWatch m_faults;
    QTimer m_waitTimer;
    QTimer m_turnTimer; // asks the line again while its turn has not come
    ScanResult m_result;
    bool m_bStarted = false;
    int m_nNextId = 0;
    int m_nWaitingFor = 0;
    int m_nAsking = 0; // the id the probe session has now, 0 between ids
    bool m_bIdAnswered = false;
};

#pragma once
#include "cli/ConsoleView.h"
#include "cli/ProgressLine.h"
#include "device/PanelLogic.h"
#include "model/TarnQZLinkDoc.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>

class IFrameObserver;

namespace Vrkctl {

constexpr int kRecallLimitMs = 60 * 1000;
constexpr int kIdentLimitMs = 2000;
constexpr int kSettleLimitMs = 10 * 60 * 1000;
constexpr const char* kReadErrorText = "File read Error";
constexpr const char* kWriteErrorText = "MusicFile Write Error";
// Said on err when the identification did not come; the command goes on.
constexpr const char* kNoIdentText = "vrkctl: the processor did not identify itself";

// --model (the model texts "2400" ... "4800" as the processor reports them, or their short
// form), else the model a file's extension names (".dia24", ".dat36" ...), else 4 in/8 out.
const PanelFamily* ChooseFamily(const std::optional<std::string>& model, const std::string& file,
                                std::ostream& err);

// A --port value that names a network port must be of its form; false with the problem on err.
bool CheckPortName(const std::string& port, std::ostream& err);

// --id: 1 to 250, default 1; empty (and a message) when refused.
std::optional<int> ChooseDeviceId(const std::optional<std::string>& id, std::ostream& err);

// While a scope lives, every session made reports its frames to the observer (vrkctl --log).
class FrameLogScope
{
public:
    explicit FrameLogScope(IFrameObserver* observer);
    ~FrameLogScope();
    FrameLogScope(const FrameLogScope&) = delete;
    FrameLogScope& operator=(const FrameLogScope&) = delete;
    static IFrameObserver* Current();

private:
    IFrameObserver* m_pPrevious;
};

// While a scope lives, every session hands its transfer's counts (messages written, total) to
// the sink instead of drawing a progress line of its own: commands that run side by side count
// together.
class ProgressSinkScope
{
public:
    using Sink = std::function<void(int written, int total)>;
    explicit ProgressSinkScope(Sink sink);
    ~ProgressSinkScope();
    ProgressSinkScope(const ProgressSinkScope&) = delete;
    ProgressSinkScope& operator=(const ProgressSinkScope&) = delete;
    static const Sink* Current();

private:
    Sink m_sink;
    const Sink* m_pPrevious;
};

// The panel's logic behind a console face, for one command against one processor.
class DeviceSession
{
public:
    DeviceSession(const PanelFamily& family, std::ostream& out, std::ostream& err,
                  bool showProgress);

    CPanelLogic& Logic() { return m_logic; }
    CConsoleView& View() { return m_view; }
    CAudio_Data& Data() { return m_doc.Data(); }

    // The panel's connect sequence, then the working state, then the identification.
    int Connect(const std::string& port, int deviceId);
    // Runs the loop until done, a disconnection or the limit; status 1 unless done. Ctrl+C ends
    // it too, once the transfer under way has stopped after the message on the line: status 1.
    int Wait(const std::function<bool()>& done, int limitMs);
    int WaitSettled();
    // The working state read again (a recall of program 0) into the working set.
    int ReadBack();
    // Stored program p read without recalling it, into the document's program bank.
    int ReadStoredProgram(int program);
    int FileStatus() const;
    // The line that says what the command did; the progress line is blanked first.
    void Done(const std::string& text, bool quiet);

private:
    void ShowProgress();
    // After Ctrl+C: the transfer under way is cancelled; true once its last answer is in.
    bool StoppedOnInterrupt();
    int Cancelled();

    std::ostream& m_out;
    std::ostream& m_err;
    CTarnQZLinkDoc m_doc;
    CConsoleView m_view;
    CPanelLogic m_logic;
    CProgressLine m_progress;
    bool m_bToldCancelled = false;
};

} // namespace Vrkctl

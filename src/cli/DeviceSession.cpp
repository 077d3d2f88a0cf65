/*
 * Turns the command line's model, port and id into checked values, and runs one command against
 * one processor through a CPanelLogic behind a CConsoleView. Two scope classes publish
 * process-wide pointers (a frame observer and a progress sink). A session reads them, and each
 * scope puts the previous pointer back when it ends, so scopes nest. A session connects first,
 * then waits on conditions through Wait. Wait polls via CConsoleView::WaitUntil, draws progress,
 * and turns Ctrl+C into a cancelled transfer followed by one "cancelled" line. Each step returns
 * ok, deviceFailure or fileError.
 */
#include "cli/DeviceSession.h"

#include "cli/Interrupt.h"
#include "cli/Vrkctl.h"
#include "link/NetworkPort.h"

#include <charconv>
#include <utility>

namespace Vrkctl {

const PanelFamily* ChooseFamily(const std::optional<std::string>& model, const std::string& file,
                                std::ostream& err)
{
    if (model) {
        std::string_view text = *model;
        // A four-character model ending in "00" is cut to its short form, so "3600" looks up "36"
        // just as "36" does; any other text is looked up as given.
        if (text.size() == 4 && text.substr(2) == "00") text = text.substr(0, 2);
        const PanelFamily* family = FamilyOfShortName(text);
        if (!family) err << "vrkctl: unknown model " << *model << " (2400, 2600, 3600 or 4800)\n";
        return family;
    }
    // The first family in kPanelFamilies whose parameter or bank extension ends the file name
    // wins, so the table's order settles overlaps.
    for (const PanelFamily& family : kPanelFamilies) {
        for (std::string_view ext : {family.parameterExt, family.bankExt})
            if (file.size() >= ext.size() &&
                file.compare(file.size() - ext.size(), ext.size(), ext.data(), ext.size()) == 0)
                return &family;
    }
    return FamilyOfModel(3);
}

bool CheckPortName(const std::string& port, std::ostream& err)
{
    std::string problem;
    // Only network port names are parsed; any other name (a serial device path) passes here
    // unchecked.
    if (!IsNetworkPortName(port) || ParseNetworkPortName(port, &problem)) return true;
    err << "vrkctl: " << problem << '\n';
    return false;
}

std::optional<int> ChooseDeviceId(const std::optional<std::string>& id, std::ostream& err)
{
    if (!id) return 1;
    int value = 0;
    // The whole text must be digits: "12x" fails the end check, an empty text fails from_chars,
    // and "0" or "251" fail the range.
    const auto [end, ec] = std::from_chars(id->data(), id->data() + id->size(), value);
    if (ec != std::errc() || end != id->data() + id->size() || value < 1 || value > 250) {
        err << "vrkctl: --id is 1 to 250\n";
        return std::nullopt;
    }
    return value;
}

namespace {
// Null means no scope is alive; each scope's destructor puts back the pointer it replaced, so
// scopes must end in reverse order.
IFrameObserver* g_frameLog = nullptr;
const ProgressSinkScope::Sink* g_progressSink = nullptr;
} // namespace

ProgressSinkScope::ProgressSinkScope(Sink sink)
    : m_sink(std::move(sink)), m_pPrevious(std::exchange(g_progressSink, &m_sink))
{}

ProgressSinkScope::~ProgressSinkScope()
{
    g_progressSink = m_pPrevious;
}

const ProgressSinkScope::Sink* ProgressSinkScope::Current()
{
    return g_progressSink;
}

FrameLogScope::FrameLogScope(IFrameObserver* observer) : m_pPrevious(g_frameLog)
{
    g_frameLog = observer;
}

FrameLogScope::~FrameLogScope()
{
    g_frameLog = m_pPrevious;
}

IFrameObserver* FrameLogScope::Current()
{
    return g_frameLog;
}

// m_doc and m_view are declared before m_logic, so the logic is handed a built document and face.
DeviceSession::DeviceSession(const PanelFamily& family, std::ostream& out, std::ostream& err,
                             bool showProgress)
    : m_out(out), m_err(err), m_view(err), m_logic(family, m_doc, m_view),
      m_progress(err, showProgress)
{
    m_view.SetLogic(&m_logic);
    // The observer is read only here, so a FrameLogScope made after the session has no effect on
    // it.
    m_logic.Link().SetFrameObserver(FrameLogScope::Current());
    m_view.SetOnWait([this] { ShowProgress(); });
    // Blanking the progress line first keeps a message from landing on top of the progress text.
    m_view.SetBeforeMessage([this] { m_progress.Clear(); });
    CatchInterrupt();
}

int DeviceSession::Connect(const std::string& port, int deviceId)
{
    // The port is stored before Connect because the console face answers the connect dialog from
    // it.
    m_view.SetPort(port, deviceId);
    if (!m_logic.Connect()) return deviceFailure;
    if (Wait([this] { return m_logic.RecalledCount() > 0; }, kRecallLimitMs) != ok)
        return deviceFailure;
    // The identification wait draws no progress and cancels nothing; a missing identification only
    // prints a note below.
    CConsoleView::WaitUntil(
        [this] { return m_logic.IdentCount() > 0 || !m_logic.IsConnected() || Interrupted(); },
        kIdentLimitMs);
    if (Interrupted()) return Cancelled();
    if (!m_logic.IsConnected()) return deviceFailure;
    if (m_logic.IdentCount() == 0) m_err << kNoIdentText << '\n';
    return ok;
}

int DeviceSession::Wait(const std::function<bool()>& done, int limitMs)
{
    CConsoleView::WaitUntil(
        [&] {
            ShowProgress();
            // While interrupted, the cancel is asked for on each poll, and the loop ends only once
            // the cancel has finished.
            if (Interrupted()) return StoppedOnInterrupt();
            return done() || !m_logic.IsConnected();
        },
        limitMs);
    m_progress.Clear();
    if (Interrupted()) return Cancelled();
    // done() alone is not enough: the link must still be up, or the result counts as a device
    // failure.
    if (done() && m_logic.IsConnected()) return ok;
    // A dropped connection ends without this timeout line.
    if (m_logic.IsConnected()) m_err << "vrkctl: the processor did not finish in time\n";
    return deviceFailure;
}

int DeviceSession::WaitSettled()
{
    return Wait([this] { return m_logic.IsSettled(); }, kSettleLimitMs);
}

int DeviceSession::ReadBack()
{
    // The count is taken before the request, so only a recall that arrives after it ends the wait.
    const int before = m_logic.RecalledCount();
    m_logic.RecallProgram(0);
    return Wait([&] { return m_logic.RecalledCount() > before; }, kRecallLimitMs);
}

int DeviceSession::ReadStoredProgram(int program)
{
    m_logic.UploadProgram(program);
    return Wait([&] { return m_logic.LastProgramReceived() == program; }, kRecallLimitMs);
}

int DeviceSession::FileStatus() const
{
    // Only the first line of each message is compared, so these texts still match when reasons
    // follow on later lines.
    return m_view.Said(kReadErrorText) || m_view.Said(kWriteErrorText) ? fileError : ok;
}

void DeviceSession::Done(const std::string& text, bool quiet)
{
    m_progress.Clear();
    if (!quiet) m_out << text << '\n';
}

bool DeviceSession::StoppedOnInterrupt()
{
    m_logic.CancelTransfer();
    return !m_logic.IsCancelling();
}

int DeviceSession::Cancelled()
{
    m_progress.Clear();
    // Connect and Wait can both reach here; the line is printed at most once per session.
    if (!m_bToldCancelled) m_err << "vrkctl: cancelled\n";
    m_bToldCancelled = true;
    return deviceFailure;
}

void DeviceSession::ShowProgress()
{
    // The sink is looked up on every call and replaces the session's own progress line while a
    // scope lives.
    if (const ProgressSinkScope::Sink* sink = ProgressSinkScope::Current()) {
        (*sink)(m_logic.TransferWritten(), m_logic.TransferTotal());
        return;
    }
    m_progress.Show(m_logic.TransferWritten(), m_logic.TransferTotal());
}

} // namespace Vrkctl

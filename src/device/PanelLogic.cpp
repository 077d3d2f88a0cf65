/*
 * Runs one processor panel's dealings with its processor: connecting to a port and device id, the
 * pump that feeds the link's send queue, program and bank transfers, parameter and bank files,
 * device settings and the lock's password. The link's events come in through OnLinkMessage, from
 * the target handed to OpenPort, and update the document's working set or the view. Every outgoing
 * message goes through Queue. SendStep writes the queue's head when it is unsent; otherwise it
 * counts the head's wait ticks against the family's limit. A transfer queues its messages between
 * BeginTransfer and RunTransfer. Writing its tracked message marked end of read or end of write
 * clears the busy flag.
 */
#include "device/PanelLogic.h"

#include "device/MasterPassword.h"
#include "device/PasswordFile.h"
#include "link/ChangeSearch.h"
#include "link/Frame.h"
#include "link/NetworkPort.h"
#include "link/ParameterMessages.h"
#include "link/PortDiagnosis.h"
#include "link/ports/SerialPorts.h"
#include "model/Archive.h"
#include "model/Audio_Data.h"
#include "model/DataDefine.h"
#include "model/TarnQZLinkDoc.h"

#include <QDir>
#include <QEvent>
#include <algorithm>
#include <set>
#include <utility>

namespace {

// Texts shown to the user. kWaitLimitText also heads the notices for a lost port and for a wait
// that ran out.
constexpr const char* kUnableToOpenPort = "Unable to open COM-port";
constexpr const char* kWaitLimitText = "Unable to Open COM-Port";
constexpr const char* kIdentErrorText = "Device is error!";
constexpr const char* kModelErrorText = "DeviceType is error!";
constexpr const char* kReadErrorText = "File read Error";
constexpr const char* kWriteErrorText = "MusicFile Write Error";
// System items the connect sequence reads after the 31 program names.
constexpr int kSettingsItems[] = {kSystemGenerator, kSystemInterface, kSystemInformation,
                                  kSystemLedMode, kSystemDelayUnit};
// Handed as the last argument of the channel reads of an upload; a plain recall passes 0.
constexpr int kUploadCode = 119;

// "MusicFile Write Error", with the file and the reason under it.
std::string WriteErrorMessage(const CTarnQZLinkDoc& doc)
{
    const std::string& failure = doc.WriteFailure();
    // With no recorded failure the message is the bare headline.
    return failure.empty() ? kWriteErrorText : std::string(kWriteErrorText) + "\n" + failure;
}

// "The password file /w/sn.dia is damaged; ..." for a file that does not hold a password.
std::string PasswordFileNotice(const std::string& path, const PasswordFileContent& content)
{
    // Only a damaged file gets fixed wording; any other state that reaches here names its reason
    // in brackets.
    const std::string what = content.state == PasswordFileContent::State::damaged
                                 ? " is damaged"
                                 : " cannot be used (" + content.reason + ")";
    return "The password file " + path + what +
           "; the default password is in force until a new one is set";
}

// "Device id 2 is already open on /dev/ttyUSB0 in another panel."
std::string DeviceIdInUseText(const std::string& port, int deviceId)
{
    return "Device id " + std::to_string(deviceId) + " is already open on " + port +
           " in another panel. Each processor on a line needs its own device id.";
}

// The port's event message is registered once, at the first panel.
void EnsurePortMessage()
{
    // Registered only while the default is still 0, so every later panel reuses the same event
    // type.
    if (CSerialWnd::DefaultComMsg() == 0)
        CSerialWnd::SetDefaultComMsg(static_cast<unsigned>(QEvent::registerEventType()));
}

// The file title of a path: its name without folder and extension.
std::string FileTitle(const std::string& path)
{
    // For example, "/w/bank.dat48" becomes "bank". A path without a slash is taken whole. A
    // leading dot is kept, because the dot must be past position 0.
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    // An empty end never matches, so WithSuffix's default empty older extension never keeps a path
    // by itself.
    return !end.empty() && text.size() >= end.size() &&
           text.substr(text.size() - end.size()) == end;
}

// The path a save writes: the chosen one when it ends with the model's extension (or with an
// extension this program gave such files before), otherwise the chosen one with the model's
// extension appended. So the file written is always one the open dialog lists.
std::string WithSuffix(const std::string& path, std::string_view ext, std::string_view older = {})
{
    // For example, "live" with ".dia24" becomes "live.dia24". With ".dat48" and the older ".dat",
    // "old.dat" is kept as it is.
    return EndsWith(path, ext) || EndsWith(path, older) ? path : path + std::string(ext);
}

// "2 in/4 out processor (2400)"
std::string ModelDescription(const PanelFamily& family)
{
    return std::to_string(family.inputs) + " in/" + std::to_string(family.outputs) +
           " out processor (" + std::string(kModelTexts[static_cast<size_t>(family.model)]) + ")";
}

// The model a parameter file was saved for, told by its extension; none for other names.
const PanelFamily* FamilyOfParameterFile(const std::string& path)
{
    // The first row whose parameter extension ends the path is returned. The four extensions
    // differ, so at most one matches.
    for (const PanelFamily& family : kPanelFamilies)
        if (EndsWith(path, family.parameterExt)) return &family;
    return nullptr;
}

std::string Pattern(std::string_view ext)
{
    // ".dia24" gives "*.dia24".
    return "*" + std::string(ext);
}

// A port name as the connect dialog lists it becomes the path of its device.
std::string DevicePath(const std::string& port)
{
    std::vector<SerialPortEntry> ports;
    // A name beginning with '/' is taken as a path and skips the listing; any other name is looked
    // up among the listed serial ports.
    if (!port.empty() && port.front() != '/') ListSerialPorts(ports, false);
    return DevicePathForPort(port, ports);
}

bool IsLevelPoll(const CSendData& message)
{
    const uint8_t* bytes = message.Bytes();
    // A read (byte 1) of the system kind (byte 4) for the levels item (byte 5). Messages of 5
    // bytes or fewer never count, which also keeps bytes[5] within the message.
    return message.Length() > 5 && bytes[1] == kTypeRead && bytes[4] == kKindSystem &&
           bytes[5] == kSystemLevels;
}

bool HasPendingChanges(const CAudio_Data& data)
{
    // A channel counts as changed when any of its bands is; outputs also count a limiter change.
    auto sectionsChanged = [](const CAudio_Channel& channel) {
        for (int j = 0; j < channel.BandCount(); ++j)
            if (channel.Band(j).Changed()) return true;
        return false;
    };
    for (int i = 0; i < data.InputCount(); ++i) {
        const CAudio_InData& input = data.Input(i);
        if (input.NameChanged() || input.ParamsChanged() || sectionsChanged(input)) return true;
    }
    for (int k = 0; k < data.OutputCount(); ++k) {
        const CAudio_OutData& output = data.Output(k);
        if (output.NameChanged() || output.ParamsChanged() || output.LimiterChanged() ||
            sectionsChanged(output))
            return true;
    }
    return false;
}

} // namespace

CPanelLogic::CPanelLogic(const PanelFamily& family, CTarnQZLinkDoc& doc, IPanelView& view,
                         PumpMode pumpMode)
    : m_family(family), m_doc(doc), m_view(view), m_pumpMode(pumpMode),
      m_target([this](unsigned message, uintptr_t wParam, intptr_t lParam) {
          return OnLinkMessage(message, wParam, lParam);
      })
{
    // The port's event type must exist before the first OpenPort, because OnLinkMessage compares
    // against it.
    EnsurePortMessage();
    m_state.m_nModel = family.model;
    m_link.SetOutputCount(family.outputs);
    m_strShownName = Data().Name();
    // Keeps the 30 ms or 200 ms period from being coarsened by Qt's default timer type.
    m_pumpTimer.setTimerType(Qt::PreciseTimer);
    m_pumpTimer.setInterval(family.tickMs);
    // Ticks carry the family's own timer id, so they always pass OnPumpTick's id check.
    QObject::connect(&m_pumpTimer, &QTimer::timeout, [this] { OnPumpTick(m_family.pumpTimerId); });
}

CPanelLogic::~CPanelLogic()
{
    m_pumpTimer.stop();
    m_link.ClosePort();
}

CAudio_Data& CPanelLogic::Data()
{
    return m_doc.Data();
}

std::string CPanelLogic::CurrentDirectory() const
{
    return QDir::currentPath().toStdString();
}

// ---- connect, pump, disconnect --------------------------------------------------------------

void CPanelLogic::OnConnectionButton()
{
    if (!m_bConnected) {
        Connect();
        return;
    }
    // Only a disconnect that really closed the port goes on. The panel is then left marked busy,
    // with the connection look.
    if (Disconnect()) {
        m_link.ClearQueue();
        m_bBusy = true;
        m_view.ShowConnection(ConnectionLook::connection);
        StopPump();
    }
}

bool CPanelLogic::Connect()
{
    if (m_bConnected) return true;
    const std::optional<PortChoice> choice = m_view.ChoosePortAndId(m_strPort);
    // A connection made while the dialog was open is kept, and the choice is dropped; a cancelled
    // dialog returns the current state.
    if (!choice || m_bConnected) return m_bConnected;
    m_strPort = choice->port;
    // For example, shown name "Desk" on "/dev/ttyUSB0" gives "Desk (/dev/ttyUSB0)". Without a
    // shown name, the port alone is used.
    m_strPortShown =
        choice->shownName.empty() ? choice->port : choice->shownName + " (" + choice->port + ")";
    // Each failure returns false before any panel state changes; cannotConfigure shows no message
    // here.
    switch (m_link.OpenPort(DevicePath(m_strPort), &m_target, choice->deviceId, choice->rs485)) {
    case CCommand::OpenResult::ok:
        break;
    case CCommand::OpenResult::cannotOpen:
        m_view.ShowMessage(WithAdvice(kUnableToOpenPort, m_link.OpenFailureAdvice()),
                           MessageIcon::stop);
        return false;
    case CCommand::OpenResult::cannotConfigure:
        return false;
    case CCommand::OpenResult::idInUse:
        m_view.ShowMessage(DeviceIdInUseText(m_strPortShown, choice->deviceId),
                           MessageIcon::stop);
        return false;
    }
    // Set before the steps below, because RecallProgram and Queue's callers send nothing while
    // disconnected.
    m_bConnected = true;
    m_bBusy = false;
    m_view.CloseEditors(CloseOrder::connect);
    m_nDeviceId = choice->deviceId;
    Data().SetAddress(m_nDeviceId);
    m_strDeviceId = std::to_string(m_nDeviceId);
    // Cleared so that edits made before connecting are not taken as pending changes by the pump.
    ClearAllChanges(Data());
    m_view.WorkingSetReplaced(WorkingSetSource::processor);
    m_view.ShowConnection(ConnectionLook::unconnect);
    // Order: name and settings reads are queued first, then the pump starts, then RecallProgram(0)
    // queues the working-set read and waits in RunTransfer.
    RequestDeviceSettings();
    StartPump();
    RecallProgram(0);
    return m_bConnected;
}

bool CPanelLogic::Disconnect()
{
    // When not connected, or when the port does not close, nothing changes and false is returned.
    if (!m_bConnected || !m_link.ClosePort()) return false;
    m_bConnected = false;
    m_link.ClearQueue();
    m_bBusy = false;
    m_view.ShowConnection(ConnectionLook::connection);
    m_state.m_nProgram = 0;
    StopPump();
    DarkenMeters();
    // In kPanelFamilies only the 2 in/4 out row sets this.
    if (m_family.disconnectResetsDeviceId) {
        m_strDeviceId = std::string("0");
        UpdateTitle();
    }
    return true;
}

void CPanelLogic::RequestDeviceSettings()
{
    // Reads a name for each program from 0 through kStoredPrograms, inclusive.
    for (int p = 0; p <= kStoredPrograms; ++p)
        Queue(BuildSystemRead(Data(), kSystemProgramName, p));
    for (int item : kSettingsItems)
        Queue(BuildSystemRead(Data(), item, 0));
}

void CPanelLogic::StartPump()
{
    m_bPumpRunning = true;
    m_nTicksWithoutLevels = 0;
    // In manual mode the caller drives OnPumpTick, and m_bPumpRunning still gates it.
    if (m_pumpMode == PumpMode::timer) m_pumpTimer.start();
}

void CPanelLogic::StopPump()
{
    m_bPumpRunning = false;
    m_pumpTimer.stop();
}

void CPanelLogic::OnPumpTick(int timerId)
{
    // Ticks of another id, or any tick after StopPump, do nothing.
    if (timerId != m_family.pumpTimerId || !m_bPumpRunning) return;
    ++m_nPumpTicks;
    ++m_nTicksSinceLevelPoll;
    const bool holdLevels = HoldsLevelPoll();
    // Meters that stopped hearing levels (a transfer, a silent processor) go dark rather
    // than freeze on their last values; held polls leave them as they are.
    if (!holdLevels && ++m_nTicksWithoutLevels == m_family.waitLimit) DarkenMeters();
    // With fewer than two messages queued, the pump adds the next pending change and, if needed, a
    // generator read. With two or more, it only advances the head.
    if (m_link.QueueCount() < 2) {
        MessagePtr next = NextPendingMessage(Data());
        if (next && IsLevelPoll(*next)) {
            // A held level poll is thrown away rather than queued; a poll that goes restarts the
            // hold count.
            if (holdLevels) next.reset();
            else m_nTicksSinceLevelPoll = 0;
        }
        Queue(std::move(next));
        if (m_family.pollGeneratorWhileTone && Data().GenTone())
            Queue(BuildSystemRead(Data(), kSystemItem2, 0));
        // Sends only when something is queued, since Queue ignores a null message.
        if (m_link.QueueCount() > 0) SendStep();
        return;
    }
    SendStep();
}

void CPanelLogic::SendStep()
{
    // Each call does one of two things: it writes an unsent head, or it adds one wait tick to a
    // head already written.
    CSendData* head = m_link.Head();
    if (!head) return;
    if (head->IsUnsent()) {
        // Another processor's request on a shared line: this one goes on its turn.
        if (!m_link.SendHead()) return;
        head->SetUnsent(false);
        // Counted only while busy, that is while a transfer runs.
        if (m_bBusy) ++m_nTransferWritten;
        // The busy state ends as soon as the transfer's last tracked message is written, not when
        // its answer comes.
        if (head->IsTracked() && (head->IsEndOfRead() || head->IsEndOfWrite())) {
            m_bBusy = false;
            m_view.ShowConnection(ConnectionLook::unconnect);
        }
        return;
    }
    head->SetWaitTicks(head->WaitTicks() + 1);
    // For example, with waitLimit 10 the head's 11th unanswered tick ends the connection.
    if (head->WaitTicks() > m_family.waitLimit) {
        // Taken before Disconnect, so the message can choose between "stopped answering" and
        // "nothing answered".
        const bool heardBefore = m_link.AnswerCount() > 0;
        Disconnect();
        m_view.ShowMessage(std::string(kWaitLimitText) + "\n" + WaitLimitDetail(heardBefore),
                           MessageIcon::none);
    }
}

bool CPanelLogic::SendNextOnAnswer()
{
    // Only a message not yet written goes: one already written (by a pump turn or by a nested
    // loop inside the answer's handling) is waiting for its own answer.
    const CSendData* head = m_link.Head();
    // True only when an unsent head was handed to SendStep, which may still wait for its turn on a
    // shared line. False lets the caller pass the turn on.
    if (!m_bConnected || !m_bPumpRunning || !head || !head->IsUnsent()) return false;
    SendStep();
    return true;
}

bool CPanelLogic::HoldsLevelPoll() const
{
    // While another processor on the line transfers, the line's time is its transfer's: the
    // quiet panels on it together read their meters about once a second (each one every
    // second times their number) instead of at every turn of their pumps.
    if (!m_link.OthersTransfer()) return false;
    const int holdMs = kSharedLevelPollMs * std::max(1, m_link.QuietSessionsOnLine());
    // holdMs is rounded up to whole ticks. For example, 2100 ms at 200 ms ticks is (2100 + 199) /
    // 200 = 11 ticks. std::max counts at least one quiet session.
    return m_nTicksSinceLevelPoll < (holdMs + m_family.tickMs - 1) / m_family.tickMs;
}

std::string CPanelLogic::WaitLimitDetail(bool heardBefore) const
{
    const std::string where = m_strPortShown + ", device id " + std::to_string(m_nDeviceId);
    if (heardBefore)
        return "The processor on " + where +
               " stopped answering. Check the cable and the processor's power.";
    return "Nothing answered on " + where +
           ". Check the cable, the device id set on the processor and its power.";
}

bool CPanelLogic::IsSettled() const
{
    const CSendData* head = m_link.Head();
    const int count = m_link.QueueCount();
    // Settled means the queue is empty or holds only a level poll, and no channel has an unsent
    // change.
    if (count > 1 || (count == 1 && !IsLevelPoll(*head))) return false;
    return !HasPendingChanges(m_doc.Data());
}

void CPanelLogic::Queue(std::unique_ptr<CSendData> message, bool tracked)
{
    // A builder that returned nothing is ignored here.
    if (!message) return;
    message->SetTracked(tracked);
    // Between BeginTransfer and RunTransfer, every queued message is marked as the transfer's and
    // counted.
    if (m_bQueueingTransfer) {
        message->SetTransfer(true);
        ++m_nTransferQueued;
    }
    m_link.Enqueue(std::move(message));
}

void CPanelLogic::BeginTransfer(TransferKind kind, int program)
{
    m_transferKind = kind;
    m_nTransferProgram = program;
    m_nTransferQueued = 0;
    m_nTransferDropped = 0;
    // Clears the counters and the cancel flags a previous transfer left.
    m_bQueueingTransfer = true;
    m_bCancelling = false;
    m_bTransferCancelled = false;
}

void CPanelLogic::RunTransfer()
{
    m_bQueueingTransfer = false;
    m_bBusy = true;
    const CSendData* head = m_link.Head();
    // The total counts the whole queue, including messages queued before the transfer. A head
    // already written counts as one message written.
    m_nTransferTotal = m_link.QueueCount();
    m_nTransferWritten = head && !head->IsUnsent() ? 1 : 0;
    // Tells EndCancelWhenLineFree to keep its message until the box has closed.
    m_bInTransferBox = true;
    m_view.WaitWhileBusy();
    m_bInTransferBox = false;
    // What a cancel did is said once the box has closed.
    if (!m_strCancelText.empty()) {
        const std::string text = std::exchange(m_strCancelText, std::string());
        m_view.ShowMessage(text, MessageIcon::none);
    }
}

bool CPanelLogic::IsTransferUnderWay() const
{
    if (!m_bConnected || m_transferKind == TransferKind::none) return false;
    const CSendData* head = m_link.Head();
    // Still under way after the busy flag clears while the head is a transfer message whose answer
    // is awaited.
    return m_bBusy || (head && head->IsTransfer());
}

bool CPanelLogic::CanCancelTransfer() const
{
    // Reads and writes of the working state cannot be cancelled from here, though CancelTransfer
    // itself does not refuse them.
    return IsTransferUnderWay() && !m_bCancelling && m_transferKind != TransferKind::workingRead &&
           m_transferKind != TransferKind::workingWrite;
}

bool CPanelLogic::CancelTransfer()
{
    if (!IsTransferUnderWay() || m_bCancelling) return false;
    m_bCancelling = true;
    // Clearing this keeps OnProgramReceived from asking for a bank file when the last program
    // arrives.
    m_bBankUpload = false;
    // Dropped messages accumulate, and done is queued minus dropped.
    m_nTransferDropped += m_link.DropUnsentTransfer();
    EndCancelWhenLineFree();
    return true;
}

void CPanelLogic::EndCancelWhenLineFree()
{
    if (!IsCancelling()) return;
    // Only a written message of the transfer can still be queued: it awaits its answer.
    const CSendData* head = m_link.Head();
    if (head && head->IsTransfer()) return;
    m_bCancelling = false;
    m_bBusy = false;
    m_view.ShowConnection(ConnectionLook::unconnect);
    const CancelledTransfer outcome = CancelOutcome();
    // Cancelled too late: the transfer's last message was the one on the line and it has been
    // answered, so the transfer is whole (but an upload whose save was called off is not).
    if (outcome.messagesDone == m_nTransferQueued && m_transferKind != TransferKind::uploadAll)
        return;
    m_bTransferCancelled = true;
    if (m_transferKind == TransferKind::download) {
        // The names of programs that were not sent stay what the processor holds; a program
        // sent in part got its name first.
        const int named = outcome.messagesDone / outcome.messagesPerProgram +
                          (outcome.messagesDone % outcome.messagesPerProgram ? 1 : 0);
        for (int p = named + 1; p <= kStoredPrograms; ++p)
            m_strProgNames[size_t(p)] = m_strNamesBeforeDownload[size_t(p)];
    }
    const std::string text = CancelledTransferText(outcome);
    // Inside the transfer box the text waits for RunTransfer to show it.
    if (m_bInTransferBox)
        m_strCancelText = text;
    else
        m_view.ShowMessage(text, MessageIcon::none);
}

CancelledTransfer CPanelLogic::CancelOutcome() const
{
    CancelledTransfer outcome;
    outcome.kind = m_transferKind;
    outcome.program = m_nTransferProgram;
    outcome.messagesDone = m_nTransferQueued - m_nTransferDropped;
    outcome.programs = kStoredPrograms;
    const int channels = m_family.inputs + m_family.outputs;
    // A program written is its name and every channel; a program read, every channel.
    outcome.messagesPerProgram =
        m_transferKind == TransferKind::download ? channels + 1 : std::max(channels, 1);
    return outcome;
}

// ---- notifications ----------------------------------------------------------------------------

intptr_t CPanelLogic::OnLinkMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    if (message == CCommand::PortMessage()) {
        // Compared afterwards, to tell whether this port event completed an answer.
        const int answersBefore = m_link.AnswerCount();
        // An unplugged adapter ends the connection at once, as the wait limit would later.
        if (!m_link.OnPortEvent(wParam)) {
            const std::string why =
                IsNetworkPortName(m_strPort)
                    ? " closed the connection. Check the device server and the network."
                    : " went away. Check that the adapter is plugged in.";
            if (Disconnect())
                m_view.ShowMessage(std::string(kWaitLimitText) + "\n" + m_strPortShown + why,
                                   MessageIcon::none);
            return 0;
        }
        // The answer that a cancel waited for ends it before anything new is written.
        if (m_bCancelling) EndCancelWhenLineFree();
        // A fast transfer writes the next message as soon as an answer is taken, without waiting
        // for a pump tick.
        if (m_bFastTransfer && m_link.AnswerCount() != answersBefore) SendNextOnAnswer();
        return 0;
    }
    switch (message) {
    case WM_LINK_TURN:
        // With nothing unsent of its own, the panel hands the turn on, so other sessions on the
        // line are not held up.
        if (!SendNextOnAnswer()) m_link.PassTurn();
        break;
    case WM_LINK_ANSWERED:
        if (m_bCancelling) EndCancelWhenLineFree();
        if (m_bFastTransfer) SendNextOnAnswer();
        break;
    case WM_LINK_RECALLED:
        OnRecalled();
        break;
    case WM_LINK_PROGRAM:
        OnProgramReceived(static_cast<int>(wParam));
        break;
    case WM_LINK_SETTINGS:
        OnSettings();
        break;
    case WM_LINK_IDENT:
        OnIdent();
        break;
    case WM_LINK_ITEM2:
        // The answer to the generator read is not used here.
        break;
    case WM_LINK_LEVELS:
        OnLevels();
        break;
    case WM_LINK_USER_PROGRAMS:
        // Only the count: the other settings reach the working set with WM_LINK_SETTINGS.
        Data().SetUserPrograms(m_link.RxSet().UserPrograms());
        break;
    case WM_LINK_TEXT:
        if (lParam) {
            // lParam points to a string_view, which is copied into a string before showing.
            const std::string text(*reinterpret_cast<const std::string_view*>(lParam));
            m_view.ShowMessage(text, MessageIcon::none);
        }
        break;
    default:
        break;
    }
    return 0;
}

void CPanelLogic::OnRecalled()
{
    CAudio_Data& data = Data();
    const CAudio_Data& received = m_link.RxSet();
    // Only the family's own channel counts are copied from the received set.
    for (int i = 0; i < m_family.inputs; ++i) {
        data.Input(i).CopyFrom(received.Input(i));
        data.Input(i).CalcCurve();
    }
    for (int k = 0; k < m_family.outputs; ++k) {
        data.Output(k).CopyFrom(received.Output(k));
        data.Output(k).CalcCurve();
    }
    m_strShownName = data.Name();
    UpdateTitle();
    RefreshStrips();
    m_view.RedrawGraph();
    m_view.WorkingSetReplaced(WorkingSetSource::processor);
    // Counts the recalls that have been completed.
    ++m_nRecalled;
}

void CPanelLogic::OnSettings()
{
    CAudio_Data& data = Data();
    const CAudio_Data& received = m_link.RxSet();
    data.SetLedMode(received.LedMode());
    data.SetDelayUnit(received.DelayUnit());
    data.SetGenType(received.GenType());
    data.SetGenFreq(received.GenFreq());
    data.SetUserPrograms(received.UserPrograms());
    for (int k = 0; k < 4; ++k) {
        data.SetInfo(k, received.Info(k));
        data.SetInterface(k, received.Interface(k));
    }
    data.SetShortText(received.ShortText());
    data.SetName(received.Name());
    for (size_t p = 0; p < m_strProgNames.size(); ++p)
        m_strProgNames[p] = m_link.Names()[p];
}

void CPanelLogic::OnIdent()
{
    ++m_nIdents;
    const std::string ident = m_link.Ident();
    const std::string model = m_link.Model();
    // One failure per differing position, 0 to 7; the last character is not compared.
    for (int k = IdentificationMismatches(ident); k > 0; --k)
        FailIdentification();
    // Checked only for rows with a model text (the 2400 and 4800 rows), even after an
    // identification failure.
    if (!m_family.modelText.empty() && model != m_family.modelText) {
        Disconnect();
        m_view.ShowMessage(kModelErrorText, MessageIcon::none);
    }
}

void CPanelLogic::FailIdentification()
{
    // Only the 4800 row runs the full Disconnect. The others close the link whatever ClosePort
    // returns, keep the program and device-id text, and show the unconnected look.
    if (m_family.identFailureRunsDisconnect) {
        Disconnect();
    } else {
        m_link.ClosePort();
        m_link.ClearQueue();
        m_bConnected = false;
        m_bBusy = false;
        StopPump();
        DarkenMeters();
        m_view.ShowConnection(ConnectionLook::unconnected);
    }
    m_view.ShowMessage(kIdentErrorText, MessageIcon::none);
}

void CPanelLogic::OnLevels()
{
    // Levels posted before a disconnect may still arrive after it: a closed link shows none.
    if (!m_bConnected) return;
    m_nTicksWithoutLevels = 0;
    m_view.ShowLevels(m_link.Levels());
}

void CPanelLogic::DarkenMeters()
{
    // Level 0 lights no segment.
    m_view.ShowLevels({});
}

void CPanelLogic::OnProgramReceived(int program)
{
    // Program 0, which is the working state, and indices outside the bank are ignored.
    if (program < 1 || program > kStoredPrograms) return;
    PackedProgram image = m_link.RxImage();
    // The name comes from the names read at connect, not from the received image.
    image.m_strName = m_strProgNames[program];
    // Bank slot 0 holds program 1.
    m_doc.ProgramBank()[program - 1].m_program = image;
    m_nLastProgram = program;
    // Only the last program of a bank upload asks where to save the bank.
    if (program == kStoredPrograms && m_bBankUpload) SaveBankAfterUpload();
}

void CPanelLogic::SaveBankAfterUpload()
{
    const std::optional<std::string> chosen =
        m_view.ChooseFile(BankFileRequest(FileRequest::Kind::save));
    if (!chosen) return;
    // The saved path always carries the model's bank extension, or the older one it already ends
    // with.
    const std::string path = WithSuffix(*chosen, m_family.bankExt, m_family.bankOlderExt);
    if (m_doc.SaveBankFile(path) != CTarnQZLinkDoc::FileStatus::ok)
        m_view.ShowMessage(WriteErrorMessage(m_doc), MessageIcon::none);
}

// ---- programs ---------------------------------------------------------------------------------

std::string CPanelLogic::WithoutLeadingBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    // Only spaces are stripped; text that is all spaces becomes empty.
    return first == std::string::npos ? std::string() : text.substr(first);
}

CPanelLogic::ProgramResult CPanelLogic::NameProgram(int program, const std::string& name)
{
    if (!m_bConnected) return ProgramResult::notConnected;
    const std::string kept = WithoutLeadingBlanks(name);
    // An out-of-range program is also reported as emptyName.
    if (kept.empty() || program < 1 || program > kStoredPrograms) return ProgramResult::emptyName;
    // The working set takes the name too, and the program becomes the current one.
    Data().SetName(kept);
    m_strProgNames[static_cast<size_t>(program)] = kept;
    m_state.m_nProgram = program;
    return ProgramResult::done;
}

CPanelLogic::ProgramResult CPanelLogic::StoreNamedProgram(int program, const std::string& name)
{
    const ProgramResult result = NameProgram(program, name);
    if (result == ProgramResult::done) StoreProgram(program);
    return result;
}

CPanelLogic::ProgramResult CPanelLogic::RecallNamedProgram(int program, const std::string& name)
{
    const ProgramResult result = NameProgram(program, name);
    if (result == ProgramResult::done) RecallProgram(program);
    return result;
}

CPanelLogic::ProgramResult CPanelLogic::DeleteNamedProgram(int program)
{
    if (!m_bConnected) return ProgramResult::notConnected;
    if (program < 1 || program > kStoredPrograms) return ProgramResult::emptyName;
    // Deleting the current program leaves no current program.
    if (m_state.m_nProgram == program) m_state.m_nProgram = 0;
    m_strProgNames[static_cast<size_t>(program)].clear();
    DeleteProgram(program);
    return ProgramResult::done;
}

void CPanelLogic::RecallProgram(int program)
{
    if (!m_bConnected) return;
    // Program 0 reads the working state, which cannot be cancelled; any other program is a
    // cancellable recall.
    BeginTransfer(program == 0 ? TransferKind::workingRead : TransferKind::recall, program);
    const CAudio_Data& data = Data();
    for (int i = 0; i < m_family.inputs; ++i)
        Queue(BuildChannelRead(data, program, kChannelInput, data.Input(i).Id(), 0), true);
    for (int k = 0; k < m_family.outputs; ++k) {
        auto message = BuildChannelRead(data, program, kChannelOutput, data.Output(k).Id(), 0);
        // The last output's read marks the end, so writing it clears the busy state.
        if (message && k + 1 == m_family.outputs) message->SetEndOfRead(true);
        Queue(std::move(message), true);
    }
    RunTransfer();
}

void CPanelLogic::StoreProgram(int program)
{
    if (!m_bConnected) return;
    // Program 0 is the working state, stored by its own sequence.
    if (program == 0) {
        StoreWorkingState();
        return;
    }
    const CAudio_Data& data = Data();
    m_strShownName = data.Name();
    UpdateTitle();
    BeginTransfer(TransferKind::store, program);
    // The name message is untracked; channel data follows, outputs first, and the last input marks
    // the end.
    Queue(BuildProgramName(data, program));
    for (int k = 0; k < m_family.outputs; ++k)
        Queue(BuildChannelData(data, kChannelOutput, program, k), true);
    for (int i = 0; i < m_family.inputs; ++i) {
        auto message = BuildChannelData(data, kChannelInput, program, i);
        if (message && i + 1 == m_family.inputs) message->SetEndOfWrite(true);
        Queue(std::move(message), true);
    }
    RunTransfer();
}

// The working state: inputs A and B fall silent first, the outputs follow, then every input
// with its own values. A and B go through the setter, so their parameter marks stay raised and
// the pump sends their restored values once more afterwards.
void CPanelLogic::StoreWorkingState()
{
    CAudio_Data& data = Data();
    m_strShownName = data.Name();
    UpdateTitle();
    BeginTransfer(TransferKind::workingWrite);
    Queue(BuildProgramName(data, 0));
    int wasOn[2] = {};
    // Only inputs A and B (0 and 1) are silenced. Every row has at least two inputs.
    for (int i = 0; i < 2; ++i) {
        wasOn[i] = data.Input(i).On();
        data.Input(i).SetOn(0);
        Queue(BuildChannelParams(data, kChannelInput, i));
    }
    for (int k = 0; k < m_family.outputs; ++k)
        Queue(BuildChannelData(data, kChannelOutput, 0, k), true);
    // Restored before the inputs' full data is built, so those messages carry the real on state.
    for (int i = 0; i < 2; ++i)
        data.Input(i).SetOn(wasOn[i]);
    for (int i = 0; i < m_family.inputs; ++i) {
        auto message = BuildChannelData(data, kChannelInput, 0, i);
        if (message && i + 1 == m_family.inputs) message->SetEndOfWrite(true);
        Queue(std::move(message), true);
    }
    RunTransfer();
}

void CPanelLogic::DeleteProgram(int program)
{
    // A disconnected panel queues nothing: the queue would otherwise carry the erase into the
    // next connection.
    if (!m_bConnected) return;
    // A single untracked message, outside any transfer.
    Queue(BuildProgramErase(Data(), program));
}

void CPanelLogic::DownloadAllPrograms()
{
    if (!m_bConnected) return;
    const std::optional<std::string> path =
        m_view.ChooseFile(BankFileRequest(FileRequest::Kind::open));
    // Checked again, because the connection can end while the dialog is open.
    if (!path || !m_bConnected) return;
    // A file that cannot be read whole leaves the bank as it was and sends nothing.
    if (m_doc.LoadBankFile(*path) != CTarnQZLinkDoc::FileStatus::ok) {
        m_view.ShowMessage(kReadErrorText, MessageIcon::none);
        return;
    }
    // A separate data set is used so the bank's programs pass through it without touching the
    // working set. It carries this processor's address.
    CAudio_Data scratch;
    scratch.SetAddress(Data().Address());
    // Kept so a cancelled download can give unsent programs their old names back.
    m_strNamesBeforeDownload = m_strProgNames;
    BeginTransfer(TransferKind::download);
    for (int p = 1; p <= kStoredPrograms; ++p) {
        const PackedProgram& record = m_doc.ProgramBank()[p - 1].m_program;
        scratch.LoadPacked(record);
        // The panel's names take the bank's names as they are queued.
        m_strProgNames[p] = record.m_strName;
        Queue(BuildProgramName(scratch, p));
        for (int k = 0; k < m_family.outputs; ++k)
            Queue(BuildChannelData(scratch, kChannelOutput, p, k), true);
        for (int i = 0; i < m_family.inputs; ++i) {
            auto message = BuildChannelData(scratch, kChannelInput, p, i);
            // Only the last input of the last program ends the write.
            if (message && p == kStoredPrograms && i + 1 == m_family.inputs)
                message->SetEndOfWrite(true);
            Queue(std::move(message), true);
        }
    }
    RunTransfer();
}

void CPanelLogic::QueueProgramUpload(int program, bool last)
{
    const CAudio_Data& data = Data();
    for (int i = 0; i < m_family.inputs; ++i)
        Queue(BuildChannelRead(data, program, kChannelInput, data.Input(i).Id(), kUploadCode),
              true);
    for (int k = 0; k < m_family.outputs; ++k) {
        auto message =
            BuildChannelRead(data, program, kChannelOutput, data.Output(k).Id(), kUploadCode);
        // Only the call for the last program marks its last output as the end of the read.
        if (message && last && k + 1 == m_family.outputs) message->SetEndOfRead(true);
        Queue(std::move(message), true);
    }
}

void CPanelLogic::UploadAllPrograms()
{
    if (!m_bConnected) return;
    // Set before queueing, so the last program's arrival asks for a bank file.
    m_bBankUpload = true;
    BeginTransfer(TransferKind::uploadAll);
    for (int p = 1; p <= kStoredPrograms; ++p)
        QueueProgramUpload(p, p == kStoredPrograms);
    RunTransfer();
}

void CPanelLogic::UploadProgram(int program)
{
    if (!m_bConnected || program < 1 || program > kStoredPrograms) return;
    m_bBankUpload = false;
    BeginTransfer(TransferKind::upload, program);
    QueueProgramUpload(program, true);
    RunTransfer();
}

// ---- files ------------------------------------------------------------------------------------

FileRequest CPanelLogic::ParameterFileRequest(FileRequest::Kind kind) const
{
    FileRequest request{kind,
                        CurrentDirectory() + "/" + Pattern(m_family.parameterExt),
                        {{"All files", {Pattern(m_family.parameterExt)}}},
                        std::string(m_family.parameterExt.substr(1))};
    // A file saved by another model's panel loads too (after a question).
    if (kind == FileRequest::Kind::open) {
        // Open also offers a filter listing the patterns of all four models.
        FileFilter every{"Parameter files of every model", {}};
        for (const PanelFamily& family : kPanelFamilies)
            every.patterns.push_back(Pattern(family.parameterExt));
        request.filters.push_back(std::move(every));
    }
    return request;
}

FileRequest CPanelLogic::BankFileRequest(FileRequest::Kind kind) const
{
    FileFilter own{"All files", {Pattern(m_family.bankExt)}};
    // Only the 4800 row has an older ".dat" pattern.
    if (!m_family.bankOlderExt.empty()) own.patterns.push_back(Pattern(m_family.bankOlderExt));
    // The dialog adds what the upload's save would append anyway.
    return {kind,
            CurrentDirectory() + "/" + Pattern(m_family.bankExt),
            {std::move(own)},
            std::string(m_family.bankExt.substr(1))};
}

bool CPanelLogic::OnFileSave()
{
    const std::optional<std::string> chosen =
        m_view.ChooseFile(ParameterFileRequest(FileRequest::Kind::save));
    if (!chosen) return false;
    // The title comes from the chosen name: "x.dia48" on a 24 panel is written as "x.dia48.dia24"
    // with the title "x".
    const std::string path = WithSuffix(*chosen, m_family.parameterExt);
    // The file carries its own title as the program name; the working set keeps its name.
    if (m_doc.SaveParameterFile(path, FileTitle(*chosen)) == CTarnQZLinkDoc::FileStatus::ok)
        return true;
    m_view.ShowMessage(WriteErrorMessage(m_doc), MessageIcon::none);
    return false;
}

void CPanelLogic::OnFileOpen()
{
    const std::optional<std::string> chosen =
        m_view.ChooseFile(ParameterFileRequest(FileRequest::Kind::open));
    if (!chosen) return;
    // Every file holds all twelve channels, so another model's file loads too; but what it
    // was tuned for may not suit this processor.
    if (const PanelFamily* saved = FamilyOfParameterFile(*chosen); saved && saved != &m_family) {
        const std::string question = "This file is for the " + ModelDescription(*saved) +
                                     "; the panel is a " + ModelDescription(m_family) +
                                     ". Open it anyway?";
        if (!m_view.Ask(question)) return;
    }
    // The view is told before the load, even though a failed load keeps the working set.
    m_view.WorkingSetReplacing();
    // A truncated or foreign file is reported and leaves the working set as it was.
    if (m_doc.LoadParameterFile(*chosen) != CTarnQZLinkDoc::FileStatus::ok) {
        m_view.ShowMessage(kReadErrorText, MessageIcon::none);
        return;
    }
    m_state.m_nProgram = 0;
    m_strShownName = Data().Name();
    UpdateTitle();
    RefreshStrips();
    m_view.RedrawGraph();
    m_view.WorkingSetReplaced(WorkingSetSource::file);
    // Sends the loaded set as the processor's working state; this does nothing while disconnected.
    StoreProgram(0);
}

// ---- settings, generator, copy, password ------------------------------------------------------

void CPanelLogic::SendDeviceSetting(int item)
{
    // The value stays in the working set even when nothing is sent.
    if (m_bConnected) Queue(BuildSystem(Data(), item));
}

bool CPanelLogic::ChooseLedMode(int mode)
{
    // An unchanged mode returns false and sends nothing.
    if (mode == Data().LedMode()) return false;
    Data().SetLedMode(mode);
    SendDeviceSetting(kSystemLedMode);
    return true;
}

bool CPanelLogic::ChooseDelayUnit(int unit)
{
    if (unit == Data().DelayUnit()) return false;
    Data().SetDelayUnit(unit);
    SendDeviceSetting(kSystemDelayUnit);
    return true;
}

bool CPanelLogic::ApplyGenerator(int type, int frequency)
{
    CAudio_Data& data = Data();
    // Nothing changes when both type and frequency are the same as the working set's.
    if (type == data.GenType() && frequency == data.GenFreq()) return false;
    // Without a connection a tone's frequency is not taken: the processor's own stays valid.
    if (type == CAudio_Data::kGenTypeTone && m_bConnected) data.SetGenFreq(frequency);
    SetGenerator(type);
    return true;
}

void CPanelLogic::SetGenerator(int type)
{
    Data().SetGenType(type);
    // Type 2 disables the inputs and closes the input gain editor; any other type enables them.
    m_view.EnableInputs(type != 2);
    if (type == 2) m_view.CloseInputGainEditor();
    if (m_bConnected) Queue(BuildSystem(Data(), kSystemGenerator));
    m_view.RedrawGraph();
}

void CPanelLogic::CopyChannel(int source, int destination, int kind)
{
    CAudio_Data& data = Data();
    const bool input = kind == 0;
    const int count = input ? m_family.inputs : m_family.outputs;
    // Kind 0 means inputs and any other value means outputs; an index outside the family's channel
    // count does nothing.
    if (source < 0 || source >= count || destination < 0 || destination >= count) return;
    if (input) {
        data.Input(destination).CopyFrom(data.Input(source));
        data.Input(destination).CalcCurve();
    } else {
        data.Output(destination).CopyFrom(data.Output(source));
        data.Output(destination).CalcCurve();
    }
    if (m_bConnected)
        Queue(BuildChannelData(data, input ? kChannelInput : kChannelOutput, 0, destination));
    m_view.RefreshChannel(input, destination);
    m_view.RedrawGraph();
}

void CPanelLogic::LoadOrCreatePasswordFile(const std::string& dir)
{
    // An empty dir means the current directory.
    m_szPasswordPath = (dir.empty() ? CurrentDirectory() : dir) + "/" + kPasswordFileName;
    PasswordFileContent content = ReadPasswordFileContent(m_szPasswordPath);
    if (content.state == PasswordFileContent::State::read) {
        m_strPassword = std::move(content.password);
        return;
    }
    m_strPassword = std::string(kDefaultPassword);
    // A missing file is created holding the default; a damaged or unusable one is left as it is.
    if (content.state == PasswordFileContent::State::missing) {
        WritePasswordFile(m_szPasswordPath, m_strPassword);
        return;
    }
    // Every panel reads the file when it opens: the operator is told once in the program's run.
    static std::set<std::string> told;
    // The set is shared by every panel, so each path is reported once per run.
    if (told.insert(m_szPasswordPath).second)
        m_view.ShowMessage(PasswordFileNotice(m_szPasswordPath, content), MessageIcon::none);
}

bool CPanelLogic::SetPassword(const std::string& text)
{
    // The new password is used at once, even when saving it fails; the failure text is kept.
    m_strPassword = text;
    const FileWriteStatus status = SavePasswordFile(m_szPasswordPath, text);
    m_strPasswordWriteFailure = DescribeWriteFailure(m_szPasswordPath, status);
    return status.ok;
}

bool CPanelLogic::OpensLock(const std::string& entered) const
{
    if (entered == m_strPassword) return true;
    // The master password is read fresh from the settings at each check; an empty one opens
    // nothing.
    const std::string master = MasterPassword();
    return !master.empty() && entered == master;
}

CPanelLogic::PasswordChange CPanelLogic::ChangePassword(const std::string& oldPassword,
                                                        const std::string& newPassword,
                                                        const std::string& confirm)
{
    // Only the stored password is accepted as the old one; the master password is not.
    if (oldPassword != m_strPassword) return PasswordChange::oldWrong;
    if (newPassword != confirm) return PasswordChange::confirmWrong;
    return SetPassword(newPassword) ? PasswordChange::done : PasswordChange::notWritten;
}

// ---- strips and title -------------------------------------------------------------------------

void CPanelLogic::RefreshStrips()
{
    CAudio_Data& data = Data();
    for (int i = 0; i < m_family.inputs; ++i)
        data.Input(i).SetShown(1);
    for (int k = 0; k < m_family.outputs; ++k)
        data.Output(k).SetShown(1);
    m_view.RefreshStrips();
    m_state.m_nProgram = 0;
    // Applies the generator type again, which also queues it to a connected processor.
    SetGenerator(data.GenType());
}

std::string CPanelLogic::Title() const
{
    // For example, device id 3 and name "Live" give "Device", "3" and "Live" joined by fullwidth
    // dashes.
    return "Device－" + m_strDeviceId + "－" + m_strShownName;
}

void CPanelLogic::UpdateTitle()
{
    m_view.ShowTitle(Title());
}

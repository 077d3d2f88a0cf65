#pragma once
#include "device/PanelFamily.h"
#include "device/PanelView.h"
#include "device/QtMessageTarget.h"
#include "device/TransferOutcome.h"
#include "link/Command.h"

#include <QTimer>
#include <array>
#include <memory>
#include <string>

class CAudio_Data;
class CSendData;
class CTarnQZLinkDoc;

// The panel's own context handed to the management dialogs.
struct PanelState
{
    int m_nModel = 0;
    int m_nProgram = 0; // the program last recalled or stored here, 0 = none
};

// A device panel without its widgets: the connected and busy flags, the link session and its
// pump, the connect, identify and disconnect sequences, the link's notifications, the program
// transfers, the file commands, the program-name table and the password. The GUI panel, vrkctl
// and the tests are faces of it through IPanelView. Everything runs on the GUI thread.
class CPanelLogic
{
public:
    // timer: the pump runs on a precise timer at the model's tick. manual: the pump's ticks
    // are the caller's (OnPumpTick), which lets tests count them.
    enum class PumpMode { timer, manual };
    static constexpr int kStoredPrograms = 30;
    static constexpr const char* kPasswordFileName = "sn.dia";
    // The password a new password file is given.
    static constexpr const char* kDefaultPassword = "8";

    CPanelLogic(const PanelFamily& family, CTarnQZLinkDoc& doc, IPanelView& view,
                PumpMode pumpMode = PumpMode::timer);
    ~CPanelLogic();
    CPanelLogic(const CPanelLogic&) = delete;
    CPanelLogic& operator=(const CPanelLogic&) = delete;

    const PanelFamily& Family() const { return m_family; }
    CTarnQZLinkDoc& Document() { return m_doc; }
    CAudio_Data& Data();
    CCommand& Link() { return m_link; }
    const CCommand& Link() const { return m_link; }

    bool IsConnected() const { return m_bConnected; }
    bool IsBusy() const { return m_bBusy; }
    const std::string& Port() const { return m_strPort; }
    const std::string& DeviceIdText() const { return m_strDeviceId; }
    int DeviceId() const { return m_nDeviceId; }
    const std::string& ShownName() const { return m_strShownName; }
    void SetShownName(const std::string& name) { m_strShownName = name; }
    PanelState& State() { return m_state; }
    std::array<std::string, kStoredPrograms + 1>& ProgramNames() { return m_strProgNames; }
    const std::string& Password() const { return m_strPassword; }
    const std::string& PasswordPath() const { return m_szPasswordPath; }

    // Progress of the transfer the busy flag belongs to: messages written of those queued.
    int TransferWritten() const { return m_nTransferWritten; }
    int TransferTotal() const { return m_nTransferTotal; }
    // A transfer is under way while any of its messages is queued or awaits its answer.
    bool IsTransferUnderWay() const;
    // Cancels the transfer under way: its messages not yet written are dropped at once, the
    // one on the line is left to its answer (or to the wait limit), and then the busy flag
    // drops and the panel says what was done and what was not. The link stays open and the
    // pump goes on. A cancelled upload of all programs saves no bank file. False when no
    // transfer is under way or its cancel already is.
    bool CancelTransfer();
    // Whether the transfer box offers its Cancel: for the programs' transfers, not for the
    // connect's reading of the working state or the sending of an opened file.
    bool CanCancelTransfer() const;
    // A cancel waits for the answer to the message that was on the line.
    bool IsCancelling() const { return m_bCancelling && m_bConnected; }
    // The last transfer ended by a cancel (not by its end or a disconnect).
    bool TransferCancelled() const { return m_bTransferCancelled; }
    bool IsPumpRunning() const { return m_bPumpRunning; }
    // How often the working state arrived, the last program an upload received, how often the
    // processor identified itself: what a caller waiting for an answer watches.
    int RecalledCount() const { return m_nRecalled; }
    int LastProgramReceived() const { return m_nLastProgram; }
    int IdentCount() const { return m_nIdents; }
    // Turns of the pump so far (ticks of its own timer id while it runs).
    long PumpTicks() const { return m_nPumpTicks; }
    // The fast transfer: the next queued message is written as soon as the answer to the last
    // one has arrived instead of on the next pump turn. Still one message in flight, and the
    // wait limit still counts pump turns. Off by default (the paced transfer).
    static constexpr const char* kFastTransferKey = "Connect/FastTransfer";
    // How often the quiet panels on a line together read their meters while another processor
    // on it transfers.
    static constexpr int kSharedLevelPollMs = 1000;
    void SetFastTransfer(bool fast) { m_bFastTransfer = fast; }
    bool IsFastTransfer() const { return m_bFastTransfer; }
    // Nothing of the panel's own is queued or waiting for its answer (at most the pump's level
    // poll) and no change mark is pending.
    bool IsSettled() const;

    // The "Connection" button: connect when disconnected, otherwise disconnect.
    void OnConnectionButton();
    bool Connect();
    bool Disconnect();
    void RequestDeviceSettings();
    void OnPumpTick(int timerId);
    void SendStep();

    // Everything the session and the port tell the panel ends here.
    intptr_t OnLinkMessage(unsigned message, uintptr_t wParam, intptr_t lParam);
    void OnRecalled();
    void OnProgramReceived(int program);
    void OnSettings();
    void OnIdent();
    void OnLevels();

    // What refused a named program operation.
    enum class ProgramResult { done, notConnected, emptyName };
    // The name as a program keeps it: leading blanks go, trailing ones stay.
    static std::string WithoutLeadingBlanks(const std::string& text);
    // A store or recall under a name (the Program dialog's "OK"): refused while disconnected or
    // when the name is blank; otherwise the name becomes the working set's program name and
    // entry p of the name table, p the current program, and the program is stored or recalled.
    ProgramResult StoreNamedProgram(int program, const std::string& name);
    ProgramResult RecallNamedProgram(int program, const std::string& name);
    // Deletes program p with its name: refused while disconnected; the current program drops
    // to 0 when it was p.
    ProgramResult DeleteNamedProgram(int program);

    void RecallProgram(int program);
    // Program 0 writes the working set into the processor's working state.
    void StoreProgram(int program);
    void DeleteProgram(int program);
    void DownloadAllPrograms();
    void UploadAllPrograms();
    // Reads stored program p into the document's bank without recalling it (as the upload of
    // all programs reads each one); WM_LINK_PROGRAM with p ends it, and no bank file is saved.
    void UploadProgram(int program);

    // "&Save": true when the working set was written to a file.
    bool OnFileSave();
    void OnFileOpen();

    void SendDeviceSetting(int item);
    // A choice of LED mode or delay unit: stored and sent (when connected) only when it differs
    // from the working set's; true when it did.
    bool ChooseLedMode(int mode);
    bool ChooseDelayUnit(int unit);
    void SetGenerator(int type);
    // The generator dialog's apply: nothing when type and frequency equal the working set's;
    // otherwise a tone's frequency is stored (clamped, only while connected) and the type set.
    // True when it applied.
    bool ApplyGenerator(int type, int frequency);
    // kind 0 = input, 1 = output.
    void CopyChannel(int source, int destination, int kind);
    // Makes text the stored password and writes the password file; false when it cannot be
    // written (the password is kept in the panel all the same, the old file stays as it was and
    // PasswordWriteFailure says why).
    bool SetPassword(const std::string& text);
    const std::string& PasswordWriteFailure() const { return m_strPasswordWriteFailure; }
    // The lock opens (and closes) with the stored password or the master password, compared
    // case-sensitively as whole strings.
    bool OpensLock(const std::string& entered) const;
    // A password change: the old password must be the stored one (never the master password)
    // and the new one must be typed twice alike.
    enum class PasswordChange { done, oldWrong, confirmWrong, notWritten };
    PasswordChange ChangePassword(const std::string& oldPassword, const std::string& newPassword,
                                  const std::string& confirm);
    // At panel creation: reads the password file in dir (the current directory when empty),
    // or creates it owner-only with the default password when there is none. A damaged file,
    // or something else than a file at its place, is left alone: the default password is in
    // force until a new one is set, and the program says so once for each such file.
    void LoadOrCreatePasswordFile(const std::string& dir = {});

    void RefreshStrips();
    void UpdateTitle();
    std::string Title() const;

private:
    // The name and current-program bookkeeping a named store or recall shares.
    ProgramResult NameProgram(int program, const std::string& name);
    void StartPump();
    void StopPump();
    void DarkenMeters();
    // Every message queued from here to RunTransfer belongs to the transfer.
    void BeginTransfer(TransferKind kind, int program = 0);
    void RunTransfer();
    // A cancel ends once no message of the transfer awaits its answer.
    void EndCancelWhenLineFree();
    CancelledTransfer CancelOutcome() const;
    // Writes the queue's head if it is not written yet; false when there is nothing to write.
    bool SendNextOnAnswer();
    bool HoldsLevelPoll() const;
    void Queue(std::unique_ptr<CSendData> message, bool tracked = false);
    void StoreWorkingState();
    void FailIdentification();
    // The line under the wait limit's message: which port and id, and what to check.
    std::string WaitLimitDetail(bool heardBefore) const;
    void SaveBankAfterUpload();
    // The reads of one stored program; the last one carries the end mark when last is set.
    void QueueProgramUpload(int program, bool last);
    std::string CurrentDirectory() const;
    FileRequest ParameterFileRequest(FileRequest::Kind kind) const;
    FileRequest BankFileRequest(FileRequest::Kind kind) const;

    const PanelFamily& m_family;
    CTarnQZLinkDoc& m_doc;
    IPanelView& m_view;
    PumpMode m_pumpMode;
    CQtMessageTarget m_target; // outlives the session's port, which posts to it
    CCommand m_link;
    QTimer m_pumpTimer;
    bool m_bPumpRunning = false;
    bool m_bFastTransfer = false;

    bool m_bConnected = false;
    bool m_bBusy = true;
    std::string m_strPort;
    std::string m_strPortShown; // the port as the operator chose it, for messages
    std::string m_strDeviceId = "0";
    std::string m_strShownName;
    int m_nDeviceId = 0;
    PanelState m_state;
    std::array<std::string, kStoredPrograms + 1> m_strProgNames;
    std::string m_strPassword;
    std::string m_szPasswordPath;
    std::string m_strPasswordWriteFailure;
    int m_nTransferWritten = 0;
    int m_nTransferTotal = 0;
    TransferKind m_transferKind = TransferKind::none;
    int m_nTransferProgram = 0;
    int m_nTransferQueued = 0;  // messages the transfer queued
    int m_nTransferDropped = 0; // of them, dropped unsent by a cancel
    bool m_bQueueingTransfer = false;
    bool m_bInTransferBox = false;
    bool m_bCancelling = false;
    bool m_bTransferCancelled = false;
    std::string m_strCancelText; // shown once the transfer box has closed
    // The name table before a download, for the programs a cancel leaves unsent.
    std::array<std::string, kStoredPrograms + 1> m_strNamesBeforeDownload;
    int m_nRecalled = 0;
    int m_nLastProgram = 0;
    bool m_bBankUpload = false; // the upload of all programs, which ends in saving the bank
    int m_nIdents = 0;
    long m_nPumpTicks = 0;
    int m_nTicksWithoutLevels = 0;
    int m_nTicksSinceLevelPoll = 0;
};

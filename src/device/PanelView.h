#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

// What the panel's logic asks of its face. The GUI panel implements it with widgets, vrkctl on
// the console, tests with recorders: one logic, three faces. Every call is made on the GUI
// thread; the calls that may block (dialogs, boxes, the transfer wait) run a nested event loop
// in which the pump and the port keep going, so the logic re-checks its state after them.

// The choice made in the connect dialog.
struct PortChoice
{
    std::string port; // a port name as the port list shows it, or a device path
    int deviceId = 1; // 1 to 250
    // The name the operator chose it by, when that is not `port` ("SIM24"); empty otherwise.
    std::string shownName = {};
    // Whether the device is opened in the kernel's RS-485 mode (a native UART that drives its
    // bus transceiver from RTS); an open where the mode cannot be set fails.
    bool rs485 = false;
};

enum class MessageIcon { none, stop };

// One entry of a file dialog's filter list: a name and the patterns it lists.
struct FileFilter
{
    std::string name;
    std::vector<std::string> patterns; // "*.dat48", "*.dat"
    bool operator==(const FileFilter&) const = default;
};

// A common file dialog: it starts in the current directory (the initial name is the current
// directory + "/*.dia24" and the like) and lists what the first filter names: the model's own
// files and the names this program gave them before, so that an open dialog lists every file
// the matching save wrote. An open dialog accepts existing files only; a save dialog asks
// before replacing a file.
struct FileRequest
{
    enum class Kind { open, save };
    Kind kind = Kind::open;
    std::string initialName;
    std::vector<FileFilter> filters;
    // The model's extension without its dot ("dia24"): the dialog adds it to a name typed
    // without one, so its question before replacing a file is about the file really written.
    std::string defaultSuffix;
};

// Where a replaced working set came from: a file the operator opened (one step of the history,
// which an undo takes back), or the processor itself (a connect, a recall: no way back).
enum class WorkingSetSource { file, processor };

// The looks of the "Connection" button.
enum class ConnectionLook {
    connection,  // "Connection", unlit (black text)
    unconnect,   // "UnConnect", lit (red text): connected
    unconnected, // "UnConnected": a wrong identification closed the link
};

// Which way editors are closed: the panel's own order, or the order of a successful connect.
enum class CloseOrder { panel, connect };

class IPanelView
{
public:
    virtual ~IPanelView() = default;

    // The connect dialog preset with the port name used last; nothing on Cancel.
    virtual std::optional<PortChoice> ChoosePortAndId(const std::string& presetPort) = 0;
    // The transfer box: returns once the panel's busy flag has dropped (a nested loop; the
    // panel's TransferWritten/TransferTotal give its progress).
    virtual void WaitWhileBusy() = 0;
    // A message box with an OK button and the exact text.
    virtual void ShowMessage(const std::string& text, MessageIcon icon) = 0;
    // A file dialog; the chosen path, nothing on Cancel.
    virtual std::optional<std::string> ChooseFile(const FileRequest& request) = 0;

    // Rewrite every strip from the working set: names, "Mute"/"On", "POL+"/"POL-", routing
    // lines, lamps lit as the records' shown flags.
    virtual void RefreshStrips() {}
    // One channel's strip after a copy onto it: name, mute, polarity and (outputs) routing.
    virtual void RefreshChannel(bool /*input*/, int /*channel*/) {}
    virtual void ShowTitle(const std::string& /*title*/) {}
    // Level values: 0 to 3 inputs A to D, 4 to 11 outputs 1 to 8.
    virtual void ShowLevels(const std::array<int, 12>& /*levels*/) {}
    virtual void RedrawGraph() {}
    virtual void ShowConnection(ConnectionLook /*look*/) {}
    // The input strips are disabled while the generator plays a tone.
    virtual void EnableInputs(bool /*enabled*/) {}
    virtual void CloseEditors(CloseOrder /*order*/) {}
    // A tone switches the inputs off: the input gain/delay editor closes if it is visible.
    virtual void CloseInputGainEditor() {}
    // A yes/no question; true for yes. A face without an operator to ask (the command line,
    // whose options said what to do) goes on.
    virtual bool Ask(const std::string& /*question*/) { return true; }
    // A file is about to replace the working set: an edit not yet taken stays a step of its own.
    virtual void WorkingSetReplacing() {}
    // A load, a recall or a connect replaced the working set's channels: the open editors show
    // the records again, and the history records the load or starts anew.
    virtual void WorkingSetReplaced(WorkingSetSource /*source*/) {}
};

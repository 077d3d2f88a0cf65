#pragma once
#include "device/PanelView.h"

#include <functional>
#include <ostream>
#include <string>
#include <vector>

class CPanelLogic;

// While a scope lives, every port a command opens is asked for the kernel's RS-485 mode
// (vrkctl --rs485): the console faces answer the connect dialog with it.
class CRs485Scope
{
public:
    explicit CRs485Scope(bool on);
    ~CRs485Scope();
    CRs485Scope(const CRs485Scope&) = delete;
    CRs485Scope& operator=(const CRs485Scope&) = delete;
    static bool Current();

private:
    bool m_bPrevious;
};

// The panel's face on the console: the connect dialog answers with the command line's port and
// id, a file dialog with the command line's file, a message box prints its text on stderr, and
// the transfer box is a nested event loop that ends when the busy flag drops.
class CConsoleView : public IPanelView
{
public:
    explicit CConsoleView(std::ostream& err) : m_err(err) {}

    void SetLogic(CPanelLogic* logic) { m_logic = logic; }
    void SetPort(std::string port, int deviceId);
    void SetFile(std::string path) { m_file = std::move(path); }
    // Called while the transfer box waits (the command line's progress).
    void SetOnWait(std::function<void()> onWait) { m_onWait = std::move(onWait); }
    // Called before a message is printed (the progress line is blanked first).
    void SetBeforeMessage(std::function<void()> before) { m_beforeMessage = std::move(before); }

    std::optional<PortChoice> ChoosePortAndId(const std::string& presetPort) override;
    void WaitWhileBusy() override;
    void ShowMessage(const std::string& text, MessageIcon icon) override;
    std::optional<std::string> ChooseFile(const FileRequest& request) override;

    const std::vector<std::string>& Messages() const { return m_messages; }
    // Whether a message with this first line was shown.
    bool Said(const std::string& text) const;

    // Runs the event loop until done() holds or limitMs have passed; returns done(). In a task of
    // a CTaskGroup it lets the other tasks run instead.
    static bool WaitUntil(const std::function<bool()>& done, int limitMs);

private:
    std::ostream& m_err;
    CPanelLogic* m_logic = nullptr;
    PortChoice m_port;
    std::string m_file;
    std::function<void()> m_onWait;
    std::function<void()> m_beforeMessage;
    std::vector<std::string> m_messages;
};

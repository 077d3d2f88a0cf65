#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

// Buttons and icons of a message box, and the answers, with the values the program always used.
enum MessageBoxStyle : unsigned {
    MB_OK = 0x00,
    MB_OKCANCEL = 0x01,
    MB_YESNOCANCEL = 0x03,
    MB_YESNO = 0x04,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONWARNING = 0x30,
    MB_ICONINFORMATION = 0x40,
};
enum MessageBoxAnswer : int { IDANSWER_OK = 1, IDANSWER_CANCEL = 2, IDYES = 6, IDNO = 7 };

struct MessageBoxRequest
{
    std::string text;    // UTF-8
    std::string caption; // UTF-8; the program's title when empty
    unsigned style = MB_OK;
};

// The one message box of the program. Every message the operator sees ends here; it runs a
// nested event loop (timers and port events keep running) and returns the answer.
int ShowMessageBox(std::string_view text, unsigned style = MB_OK, std::string_view caption = {},
                   QWidget* parent = nullptr);

// Where boxes go instead of the screen; returns the previous handler. An empty handler restores
// the real box.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

// Records every box while it lives and answers them itself; tests read what was said.
// It can hold each box "open" in a nested event loop, as a real box would, so that what arrives
// meanwhile is handled inside the box's loop.
class CMessageBoxRecorder
{
public:
    CMessageBoxRecorder();
    ~CMessageBoxRecorder();
    CMessageBoxRecorder(const CMessageBoxRecorder&) = delete;
    CMessageBoxRecorder& operator=(const CMessageBoxRecorder&) = delete;

    const std::vector<MessageBoxRequest>& Messages() const { return m_messages; }
    std::vector<std::string> Texts() const;
    void Clear() { m_messages.clear(); }

    // The answer every box gives (OK unless told otherwise).
    void SetAnswer(int answer) { m_nAnswer = answer; }
    // Each box stays open in a nested event loop for this many milliseconds (0: returns at once).
    void HoldOpenFor(int milliseconds) { m_nHoldMs = milliseconds; }
    // Each box stays open in a nested event loop until `done` returns true (checked as events
    // are handled); an empty function ends holding.
    void HoldOpenUntil(std::function<bool()> done) { m_holdUntil = std::move(done); }
    // Called inside the box's loop as soon as it opens (for example to deliver a frame).
    void WhileOpen(std::function<void(const MessageBoxRequest&)> action)
    {
        m_whileOpen = std::move(action);
    }

private:
    int Handle(const MessageBoxRequest& request);

    std::vector<MessageBoxRequest> m_messages;
    int m_nAnswer = IDANSWER_OK;
    int m_nHoldMs = 0;
    std::function<bool()> m_holdUntil;
    std::function<void(const MessageBoxRequest&)> m_whileOpen;
    MessageBoxHandler m_previous;
};

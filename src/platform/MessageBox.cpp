/*
 * Sends every message box either to a handler set by tests or to a QMessageBox. It turns the
 * program's style bits into buttons and an icon, and the pressed button back into the program's
 * answer numbers. CMessageBoxRecorder installs itself as the handler for its lifetime and restores
 * the previous one when destroyed. It keeps each request and can run a nested event loop for a
 * time, or until a condition holds, before giving its fixed answer.
 */
#include "platform/MessageBox.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

namespace {

MessageBoxHandler& Handler()
{
    static MessageBoxHandler handler;
    return handler;
}

QMessageBox::Icon IconOf(unsigned style)
{
    // The low four bits pick the buttons and the next four the icon: MB_ICONWARNING | MB_YESNO is
    // 0x34, which masks to 0x30, a warning.
    switch (style & 0xF0) {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

int ShowOnScreen(const MessageBoxRequest& request, QWidget* parent)
{
    // Without a parent, the box is parented to the active window, if there is one.
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(IconOf(request.style), QString::fromStdString(request.caption),
                    QString::fromStdString(request.text), QMessageBox::NoButton, parent);
    switch (request.style & 0x0F) {
    case MB_OKCANCEL:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case MB_YESNOCANCEL:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    case MB_YESNO:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    default:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    }
    // Any other result, such as the close box, falls through to the default below.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return IDANSWER_OK;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    case QMessageBox::Cancel:
        return IDANSWER_CANCEL;
    default:
        // A box with one OK button closed by its close box still answers OK.
        return (request.style & 0x0F) == MB_OK      ? IDANSWER_OK
               : (request.style & 0x0F) == MB_YESNO ? IDNO
                                                    : IDANSWER_CANCEL;
    }
}

} // namespace

int ShowMessageBox(std::string_view text, unsigned style, std::string_view caption, QWidget* parent)
{
    MessageBoxRequest request{std::string(text), std::string(caption), style};
    // An empty caption becomes "VRK" before any handler sees it, so recorded requests carry it
    // too.
    if (request.caption.empty()) request.caption = "VRK";
    if (Handler()) return Handler()(request);
    return ShowOnScreen(request, parent);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler)
{
    return std::exchange(Handler(), std::move(handler));
}

CMessageBoxRecorder::CMessageBoxRecorder()
{
    m_previous = SetMessageBoxHandler([this](const MessageBoxRequest& r) { return Handle(r); });
}

CMessageBoxRecorder::~CMessageBoxRecorder()
{
    SetMessageBoxHandler(std::move(m_previous));
}

std::vector<std::string> CMessageBoxRecorder::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& m : m_messages)
        texts.push_back(m.text);
    return texts;
}

int CMessageBoxRecorder::Handle(const MessageBoxRequest& request)
{
    m_messages.push_back(request);
    // Local copies, so that a callback changing the recorder's settings inside the loop does not
    // replace the functions being run.
    const auto whileOpen = m_whileOpen;
    const auto holdUntil = m_holdUntil;
    const int holdMs = m_nHoldMs;
    // With nothing to hold for, the answer comes back at once and no event loop runs.
    if (!whileOpen && !holdUntil && holdMs <= 0) return m_nAnswer;

    QEventLoop loop;
    // Queued to run inside the loop, so the action sees the box as open.
    if (whileOpen) QTimer::singleShot(0, &loop, [&] { whileOpen(request); });
    if (holdUntil) {
        // Looks again after every pass of the loop, as a box's own loop would run.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (holdUntil()) loop.quit();
        });
        poll.start(0);
        // With both set, the hold time caps how long the loop waits for holdUntil.
        if (holdMs > 0) QTimer::singleShot(holdMs, &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        // With only whileOpen or a time set, the loop ends after holdMs. At zero it ends after one
        // pass, in which the earlier-queued whileOpen timer fires first.
        QTimer::singleShot(std::max(holdMs, 0), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_nAnswer;
}

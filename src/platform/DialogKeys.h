#pragma once
#include <QKeyEvent>
#include <QWidget>

// Enter and Escape, the two keys that end a dialog unless it says otherwise.
inline bool IsEnterOrEscape(const QKeyEvent& event)
{
    const int key = event.key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

// For windows that stay open on Enter and Escape: the key moves the focus to the window itself
// and goes no further. Returns whether the key was one of them.
inline bool KeepOpenOnEnterOrEscape(QWidget& window, QKeyEvent& event)
{
    if (!IsEnterOrEscape(event)) return false;
    window.setFocus();
    event.accept();
    return true;
}

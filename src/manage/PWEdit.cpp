#include "manage/PWEdit.h"

#include <QKeyEvent>

CPWEdit::CPWEdit(QWidget* parent) : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
}

bool CPWEdit::Accepts(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}

void CPWEdit::keyPressEvent(QKeyEvent* event)
{
    // Keys that type no character (arrows, Delete, shortcuts) behave as in any edit; Backspace
    // types one of its own.
    const QString text = event->text();
    const bool typesCharacter = !text.isEmpty() && text.front().isPrint();
    if (typesCharacter && !(text.size() == 1 && Accepts(text.front()))) return;
    QLineEdit::keyPressEvent(event);
}

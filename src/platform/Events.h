#pragma once
#include <QEvent>

#include <cstdint>
#include <string_view>

// A message of the program as an event: what a window message carried, posted to a receiver.
// Each kind of message gets its own event type, registered once by name at start-up.
QEvent::Type RegisteredEventType(std::string_view name);

class CMessageEvent : public QEvent
{
public:
    CMessageEvent(QEvent::Type type, unsigned message, uintptr_t wParam, intptr_t lParam)
        : QEvent(type), m_nMessage(message), m_wParam(wParam), m_lParam(lParam)
    {}
    unsigned Message() const { return m_nMessage; }
    uintptr_t WParam() const { return m_wParam; }
    intptr_t LParam() const { return m_lParam; }

private:
    unsigned m_nMessage;
    uintptr_t m_wParam;
    intptr_t m_lParam;
};

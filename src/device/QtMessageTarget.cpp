/*
 * Posted messages become queued lambda calls run on m_context's thread; sent messages call the
 * handler directly. Each queued call captures this, so a call still pending when m_context is
 * destroyed is dropped.
 */
#include "device/QtMessageTarget.h"

#include <QMetaObject>
#include <utility>

CQtMessageTarget::CQtMessageTarget(Handler handler) : m_handler(std::move(handler)) {}

CQtMessageTarget::~CQtMessageTarget() = default;

void CQtMessageTarget::PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    QMetaObject::invokeMethod(
        &m_context, [this, message, wParam, lParam] { m_handler(message, wParam, lParam); },
        Qt::QueuedConnection);
}

intptr_t CQtMessageTarget::SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    return m_handler(message, wParam, lParam);
}

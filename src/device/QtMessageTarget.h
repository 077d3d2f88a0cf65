#pragma once
#include "link/MessageTarget.h"

#include <QObject>
#include <functional>

// The owner side of IMessageTarget on the Qt event loop. A posted message becomes a queued
// call into the loop of the thread that created the target (the GUI thread), whatever thread
// posts it; a sent message is handled at once on the caller's thread. Messages posted but not
// yet handled when the target is destroyed are dropped.
class CQtMessageTarget : public IMessageTarget
{
public:
    using Handler = std::function<intptr_t(unsigned message, uintptr_t wParam, intptr_t lParam)>;

    explicit CQtMessageTarget(Handler handler);
    ~CQtMessageTarget() override;
    CQtMessageTarget(const CQtMessageTarget&) = delete;
    CQtMessageTarget& operator=(const CQtMessageTarget&) = delete;

    void PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    intptr_t SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;

private:
    QObject m_context; // lives on the owner's thread; queued calls die with it
    Handler m_handler;
};

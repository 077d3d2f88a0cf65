#pragma once
#include <cstdint>

// How core code reaches its owner (a panel) without knowing the GUI: the serial listener
// posts port events from its own thread, the link session sends its notifications.
// The Qt side implements it on the event loop; core tests implement it with a plain queue.
class IMessageTarget
{
public:
    virtual ~IMessageTarget() = default;
    // Thread-safe; the message is handled later on the owner's thread.
    virtual void PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
    // Handled before the call returns, on the calling (owner's) thread.
    virtual intptr_t SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
};

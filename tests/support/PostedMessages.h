#pragma once
#include "link/MessageTarget.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

// An owner for core code in tests: records what is posted (from any thread) and sent.
class PostedMessages : public IMessageTarget
{
public:
    struct Message
    {
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
    };

    void PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;
    intptr_t SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam) override;

    // Waits (at most a generous limit, so a broken test fails instead of hanging) until at least
    // count messages have been posted; returns whether they have.
    bool WaitForPosted(size_t count);
    std::vector<Message> Posted() const;
    std::vector<Message> Sent() const;
    size_t PostedCount() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::vector<Message> m_posted;
    std::vector<Message> m_sent;
};

/*
 * Records posted and sent messages under one mutex. PostMessage wakes every thread in
 * WaitForPosted, which waits at most 10 s for the posted count. Posted, Sent and PostedCount
 * return copies taken under the lock, so callers read them without holding it.
 */
#include "support/PostedMessages.h"

#include <chrono>

void PostedMessages::PostMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    // Notified under the lock: a waiter that wakes may destroy this object at once.
    std::lock_guard lock(m_mutex);
    m_posted.push_back({message, wParam, lParam});
    m_cv.notify_all();
}

intptr_t PostedMessages::SendMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    std::lock_guard lock(m_mutex);
    m_sent.push_back({message, wParam, lParam});
    // Sent messages are only recorded. The answer is always 0, and no waiter is woken.
    return 0;
}

bool PostedMessages::WaitForPosted(size_t count)
{
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_posted.size() >= count; });
}

std::vector<PostedMessages::Message> PostedMessages::Posted() const
{
    std::lock_guard lock(m_mutex);
    return m_posted;
}

std::vector<PostedMessages::Message> PostedMessages::Sent() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

size_t PostedMessages::PostedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_posted.size();
}

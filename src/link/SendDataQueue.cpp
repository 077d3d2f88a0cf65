/*
 * Keeps the outgoing messages in a deque of unique pointers, so the queue owns them. New messages
 * go on the back and only the front is removed one at a time. A filtered removal touches only
 * unsent messages, so a written head that awaits its answer survives any cancel.
 */
#include "link/SendDataQueue.h"

#include <algorithm>

void CSendDataQueue::Enqueue(std::unique_ptr<CSendData> message)
{
    if (message) m_messages.push_back(std::move(message));
}

bool CSendDataQueue::RemoveHead()
{
    if (m_messages.empty()) return false;
    m_messages.pop_front();
    return true;
}

int CSendDataQueue::RemoveUnsentIf(const std::function<bool(const CSendData&)>& drop)
{
    const size_t before = m_messages.size();
    std::erase_if(m_messages, [&drop](const std::unique_ptr<CSendData>& message) {
        // The count comes from the size difference: 12 queued with 3 picked and unsent leaves 9
        // and returns 3.
        return message->IsUnsent() && drop(*message);
    });
    return static_cast<int>(before - m_messages.size());
}

bool CSendDataQueue::Any(const std::function<bool(const CSendData&)>& pick) const
{
    return std::any_of(
        m_messages.begin(), m_messages.end(),
        [&pick](const std::unique_ptr<CSendData>& message) { return pick(*message); });
}

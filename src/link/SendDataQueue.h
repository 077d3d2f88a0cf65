#pragma once
#include "link/SendData.h"

#include <deque>
#include <functional>
#include <memory>

// The outgoing messages of one link session, first in first out. The queue owns them: removing
// the head or clearing deletes them. The head is the message being written or awaiting its
// answer. Nothing limits the length: a transfer queues hundreds of messages at once.
class CSendDataQueue
{
public:
    // The queue owns the message from now on; a null message is ignored.
    void Enqueue(std::unique_ptr<CSendData> message);
    int Count() const { return static_cast<int>(m_messages.size()); }
    bool IsEmpty() const { return m_messages.empty(); }
    // The first queued message, or nullptr when the queue is empty.
    CSendData* Head() const { return m_messages.empty() ? nullptr : m_messages.front().get(); }
    // Deletes the head; false when there was none.
    bool RemoveHead();
    void Clear() { m_messages.clear(); }
    // Deletes every message not yet written that `drop` picks; a written head, which awaits its
    // answer, always stays. Returns how many went.
    // Whether any queued message is one `pick` picks.
    bool Any(const std::function<bool(const CSendData&)>& pick) const;
    int RemoveUnsentIf(const std::function<bool(const CSendData&)>& drop);

private:
    std::deque<std::unique_ptr<CSendData>> m_messages;
};

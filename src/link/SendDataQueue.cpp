#include "link/SendDataQueue.h"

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
        return message->IsUnsent() && drop(*message);
    });
    return static_cast<int>(before - m_messages.size());
}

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

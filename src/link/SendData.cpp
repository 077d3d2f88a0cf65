/*
 * Allocates a message's zero-filled frame; a negative length gives an empty one.
 */
#include "link/SendData.h"

void CSendData::Allocate(int n)
{
    m_nLength = n > 0 ? n : 0;
    m_pBytes = std::make_unique<uint8_t[]>(static_cast<size_t>(m_nLength));
}

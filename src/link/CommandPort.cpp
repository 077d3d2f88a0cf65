#include "link/CommandPort.h"

long CCommandPort::Open(const std::string& path, IMessageTarget* panel, unsigned message,
                        intptr_t lParam, unsigned inQueue, unsigned outQueue)
{
    return CSerialWnd::Open(path, panel, message, lParam, inQueue, outQueue);
}

/*
 * Closes a port still open when the object is destroyed, noting it in the trace; opening passes
 * straight to CSerialWnd.
 */
#include "link/CommandPort.h"

#include "link/Trace.h"

CCommandPort::~CCommandPort()
{
    if (IsOpen()) {
        Trace("CSerialWnd::~CSerialWnd - Serial port not closed\n");
        Close();
    }
}

long CCommandPort::Open(const std::string& path, IMessageTarget* panel, unsigned message,
                        intptr_t lParam, unsigned inQueue, unsigned outQueue)
{
    return CSerialWnd::Open(path, panel, message, lParam, inQueue, outQueue);
}

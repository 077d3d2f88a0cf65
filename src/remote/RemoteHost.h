#pragma once
#include "device/PanelLogic.h"
#include "device/ProgramLock.h"

#include <string>

// What the remote asks of the face that owns the panel's logic: the program's panel, or
// vrkctl serve. Everything runs on the GUI thread.
class IRemoteHost
{
public:
    virtual ~IRemoteHost() = default;

    virtual CPanelLogic& Logic() = 0;
    // The connection as a page shows it: "connected", "disconnected" or "reconnecting".
    virtual std::string ConnectionState()
    {
        return Logic().IsConnected() ? "connected" : "disconnected";
    }
    // While the program is locked a page may look but not change anything.
    virtual bool IsLocked() { return ProgramLock::IsLocked(); }
    // Whether edits are taken while no processor is connected: a panel edits its working set
    // offline and sends it at the next connect; a headless server would lose them to the
    // connect's reading of the processor.
    virtual bool EditsWhileDisconnected() { return true; }
    // Values of a page went through the records' setters: the program's windows show them.
    virtual void RemoteEdited() {}
};

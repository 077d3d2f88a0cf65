#pragma once

// The program's password lock: while the lock screen is up nothing may change the working sets,
// neither in the program's windows (the lock screen is modal) nor from outside it (a remote
// page). One flag for the whole program, set by the lock screen, read by the remote.
namespace ProgramLock {

void SetLocked(bool locked);
bool IsLocked();

} // namespace ProgramLock

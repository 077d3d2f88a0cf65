#include "device/ProgramLock.h"

namespace ProgramLock {
namespace {
// Written and read on the GUI thread only.
bool g_locked = false;
} // namespace

void SetLocked(bool locked)
{
    g_locked = locked;
}

bool IsLocked()
{
    return g_locked;
}

} // namespace ProgramLock

#pragma once
#include <string>

// Result codes of the serial port. 0 is success; the named codes keep the numbers the link and
// its callers know. Errors of the operating system keep their errno meaning but are carried as
// kOsErrorBase + errno, so that an errno (EPERM is 1, ENXIO is 6) is never mistaken for a named
// code.
namespace SerialResult {
constexpr long kSuccess = 0;
constexpr long kIllegalParameters = 1;        // a timed wait, read or write without time-outs
constexpr long kNotOpen = 6;                  // invalid handle: the port is not open
constexpr long kIoPending = 997;              // never returned as a failure
constexpr long kAlreadyOpen = 1247;           // already initialised
constexpr long kTimeout = 1460;               // the operation did not finish in its time-out
constexpr long kInvalidArgument = 0x80070057; // a mode or value the port does not know
constexpr long kOsErrorBase = 0x40000000;

constexpr long FromErrno(int error)
{
    return kOsErrorBase + error;
}
constexpr bool IsOsError(long result)
{
    return result > kOsErrorBase && result < 2 * kOsErrorBase;
}
constexpr int ToErrno(long result)
{
    return IsOsError(result) ? int(result - kOsErrorBase) : 0;
}

// A short English text for messages and logs ("timed out", "Device or resource busy", ...).
std::string Describe(long result);
} // namespace SerialResult

/*
 * Turns a serial result code into a short English text for messages and logs.
 */
#include "link/SerialResult.h"

#include <cstring>

namespace SerialResult {

std::string Describe(long result)
{
    switch (result) {
    case kSuccess:
        return "success";
    case kIllegalParameters:
        return "illegal parameters";
    case kNotOpen:
        return "port not open";
    case kIoPending:
        return "operation pending";
    case kAlreadyOpen:
        return "port already open";
    case kTimeout:
        return "timed out";
    case kInvalidArgument:
        return "invalid argument";
    default:
        break;
    }
    // An operating-system code gets strerror's text for its errno; any other unnamed number, say
    // 42, comes out as "error 42".
    if (IsOsError(result)) return std::strerror(ToErrno(result));
    return "error " + std::to_string(result);
}

} // namespace SerialResult

/*
 * Runs vrkctl in-process with string streams and returns its status together with both captured
 * outputs.
 */
#include "support/qt/VrkctlRun.h"

#include "cli/Vrkctl.h"

#include <sstream>

VrkctlResult RunVrkctl(const std::vector<std::string>& args, bool errIsTerminal)
{
    std::ostringstream out, err;
    const int status = Vrkctl::Run(args, out, err, errIsTerminal);
    return {status, out.str(), err.str()};
}

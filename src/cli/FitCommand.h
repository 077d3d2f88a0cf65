#pragma once
#include <ostream>
#include <string>
#include <vector>

// vrkctl fit: a channel's equaliser bands fitted to a measurement, applied to a parameter file
// or a processor's working state through the same named parameters set uses.
namespace Vrkctl {
bool IsFitCommand(const std::string& command);
// Runs fit (args[0] is "fit"); returns the exit status.
int RunFitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  bool errIsTerminal);
} // namespace Vrkctl

#pragma once
#include <ostream>
#include <string>
#include <vector>

// vrkctl's scripted edits: show, set and diff of named parameters, on parameter files or on a
// processor's working state.
namespace Vrkctl {
bool IsScriptCommand(const std::string& command);
// Runs show, set or diff (args[0]); returns the exit status.
int RunScriptCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     bool errIsTerminal);
} // namespace Vrkctl

#pragma once
#include <ostream>
#include <string>
#include <vector>

// vrkctl serve: the remote's page and API for one processor, without the program, for a small
// box beside the rack. It reconnects when the processor or its adapter goes away.
namespace Vrkctl {
bool IsServeCommand(const std::string& command);
// Runs serve (args[0] is "serve") until SIGINT or SIGTERM; returns the exit status.
int RunServeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
} // namespace Vrkctl

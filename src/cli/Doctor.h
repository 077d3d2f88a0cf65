#pragma once
#include <map>
#include <ostream>
#include <string>

namespace Vrkctl {

// vrkctl doctor: checks the port (--port) and the processor at device id (--id) step by step,
// or with --scan polls ids 1 to 250 and lists those that answer. 0 when a processor answered,
// 1 otherwise, 2 for a wrong --id.
int Doctor(const std::map<std::string, std::string>& options, std::ostream& out, std::ostream& err);

} // namespace Vrkctl

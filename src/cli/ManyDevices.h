#pragma once
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// vrkctl with --id naming several processors on one line (--id 1,2,5 or --id all): the command
// runs for each device at the same time, their sessions taking turns on the line.
namespace Vrkctl {

// One device's run of a command: (arguments, out, err, errIsTerminal) -> exit status.
using CommandRunner =
    std::function<int(const std::vector<std::string>&, std::ostream&, std::ostream&, bool)>;

// The --id value when it names several devices (a comma-separated list, or "all"); empty when
// the arguments name one device or none.
std::optional<std::string> SeveralDeviceIds(const std::vector<std::string>& args);

// The device ids of an --id list: 1 to 250, each once; empty (and the reason on err) when the
// list is not one.
std::optional<std::vector<int>> ParseDeviceIdList(const std::string& text, std::ostream& err);

// Runs the command (args[0], --quiet behind it) once for every device: backup and get write one
// file per device into the directory named as their file (bank-id2.dat48, working-id2.dia48),
// restore reads such a directory. Each device's output is printed with its id in front, then
// one summary line per device. 0 only when every device succeeded; otherwise the failures'
// status when they share one, else 1.
int RunOnEachDevice(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    bool errIsTerminal, const CommandRunner& run);

} // namespace Vrkctl

#pragma once
#include <ostream>
#include <string>
#include <vector>

// vrkctl: the panel's logic without widgets, for backups and scripted work. Needs a running
// Qt core application (the pump and the port events run on its event loop).
namespace Vrkctl {
enum Exit : int { ok = 0, deviceFailure = 1, usage = 2, fileError = 3 };

// Whether the command draws pages (the PDF report): it then needs a GUI application, which runs
// on the offscreen platform, so no display is needed.
bool NeedsGuiApplication(const std::vector<std::string>& args);

// Runs one command line (without the program name); output on out, messages on err. The
// progress of a long command is written on err when it is a terminal.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        bool errIsTerminal = false);
} // namespace Vrkctl

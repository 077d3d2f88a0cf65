// vrk-sim: a simulated processor (or a line of several, one per device id) on a
// pseudo-terminal, or behind a simulated device server on a TCP port. Prints the device path or
// port name to open and answers until it is stopped (Ctrl+C or SIGTERM).
#include "sim/SimFaultSwitches.h"
#include "sim/SimLine.h"
#include "sim/SimNetworkServer.h"
#include "sim/SimProcessor.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Writes the help text to the given stream: stdout for --help, stderr through Usage, with the
// fault lines from SimFaultHelp between the fixed parts.
void PrintUsage(std::ostream& out)
{
    out << "usage: vrk-sim [--model M[,M...]] [--id N[,N...]] [--ident TEXT]\n"
           "               [--fault FAULT[,FAULT...]]... [--verbose]\n"
           "               [--tcp PORT | --rfc2217 PORT] [--listen ADDR]\n"
           "       vrk-sim --help | --version\n"
           "  --model    the processor's model: 2400, 2600, 3600 or 4800 (also 24, 26, 36,\n"
           "             48); one for every processor or one per id; default 4800\n"
           "  --id       its device id, 1 to 250; default 1. Several ids (--id 1,2,5) put\n"
           "             that many processors on one line: each answers only the frames\n"
           "             addressed to it, with its own state and programs\n"
           "  --ident    the 9-character identification it reports; default QZ_P_V1.0\n"
           "  --fault    misbehave on the wire:\n"
        << SimFaultHelp()
        << "  --tcp      serve the line on TCP port PORT as a raw byte stream\n"
           "             (open tcp://ADDR:PORT); 0 lets the system choose the port\n"
           "  --rfc2217  serve it on TCP port PORT as a device server speaking the Telnet\n"
           "             COM-port option (open rfc2217://ADDR:PORT); one client at a time\n"
           "  --listen   the address to listen on with --tcp or --rfc2217; default 127.0.0.1\n"
           "  --verbose  print every frame received on stderr (with several ids, with the id\n"
           "             of the processor that took it)\n"
           "  -h, --help print this and end\n"
           "  --version  print the version and end\n"
           "Prints the device path (or with --tcp or --rfc2217 the port name) to open and\n"
           "answers there until Ctrl+C or SIGTERM.\n"
           "After unplug-after the device path is gone and vrk-sim ends (status 0); with\n"
           "several ids that processor leaves the line, and vrk-sim ends when all have.\n";
}

// A usage error: what is wrong and the usage on stderr, status 2.
int Usage(const char* problem)
{
    std::cerr << "vrk-sim: " << problem << "\n";
    PrintUsage(std::cerr);
    return 2;
}

// Formats bytes as two uppercase hex digits each, one space apart, so {0x01, 0xAB} gives "01 AB";
// cell holds three characters plus the terminator, the last space is dropped, and an empty list
// gives an empty text.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string text;
    char cell[4];
    for (uint8_t b : bytes) {
        std::snprintf(cell, sizeof cell, "%02X ", b);
        text += cell;
    }
    if (!text.empty()) text.pop_back();
    return text;
}

// A TCP port number, 0 to 65535 (0: the system chooses).
std::optional<int> TcpPort(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Refuses an empty text, anything after the digits ("80x") and values out of range. strtol
    // skips leading blanks, so " 80" passes, and a number too large for long is clamped and then
    // fails the range test.
    if (*text == '\0' || *end != '\0' || value < 0 || value > 65535) return std::nullopt;
    return int(value);
}

// A comma-separated list ("1,2,5"), each item taken by one; nothing when an item is refused.
template <typename Take> std::optional<std::vector<int>> ListOf(const std::string& text, Take take)
{
    std::vector<int> values;
    size_t from = 0;
    while (true) {
        const size_t comma = text.find(',', from);
        // With no comma left, comma is npos, so comma - from is huge and substr takes the rest.
        // "1,2,5" gives "1", "2" and "5"; an empty item, as in "1,,2" or "1,", reaches take as "".
        const std::optional<int> value = take(text.substr(from, comma - from));
        if (!value) return std::nullopt;
        values.push_back(*value);
        if (comma == std::string::npos) return values;
        from = comma + 1;
    }
}

std::optional<int> DeviceId(const std::string& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Ids run from 1 to 250, so "0", "251", "" and "3a" are refused; an overflowing number is
    // clamped by strtol and refused as well.
    if (text.empty() || *end != '\0' || value < 1 || value > 250) return std::nullopt;
    return int(value);
}

// What the options say about one processor: identification, model text, faults, and with
// --verbose every frame it takes on stderr (labelled with its id when it shares a line).
void Configure(CSimProcessor& processor, const CSimFaultPlan& plan, std::string ident, bool verbose,
               bool labelled)
{
    // Switches the plan gives for this id win over --ident; when both are empty, SetIdentText is
    // not called and the processor keeps its own default.
    const SimFaultSwitches faults = plan.For(processor.DeviceId());
    if (!faults.ident.empty()) ident = faults.ident;
    if (!ident.empty()) processor.SetIdentText(ident);
    if (!faults.model.empty()) processor.SetModelText(faults.model);
    // Configure runs before Start, so the frame counts of the after-N faults begin before the
    // processor answers anything.
    processor.SetFaults(faults.faults);
    if (!verbose) return;
    // Printed times are milliseconds from this call. start and label are copied into the lambda,
    // which runs on the processor's thread long after Configure returns.
    const auto start = std::chrono::steady_clock::now();
    const std::string label = labelled ? "id " + std::to_string(processor.DeviceId()) + "  " : "";
    processor.SetFrameObserver([start, label](const CSimProcessor::LoggedFrame& frame) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(frame.time - start).count();
        std::fprintf(stderr, "%8lld ms  %s%s\n", static_cast<long long>(ms), label.c_str(),
                     Hex(frame.bytes).c_str());
    });
}

} // namespace

// Parses the options and checks them against each other, then builds one processor or a line and
// starts it, along with the optional network server. It prints where to connect and waits for a
// signal or an unplug; usage errors end with status 2, start failures with 1, and everything else
// with 0.
int main(int argc, char** argv)
{
    // Model index 3 is the 4800, the default named in the usage text; a single entry applies to
    // every id.
    std::vector<int> models = {3};
    std::vector<int> ids = {1};
    std::string ident;
    CSimFaultPlan faults;
    bool verbose = false;
    std::optional<CSimNetworkServer::Mode> serverMode;
    int serverPort = 0;
    std::string listenAddress = "127.0.0.1";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last falls through to the final else and is
        // refused as incomplete.
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            PrintUsage(std::cout);
            return 0;
        }
        if (arg == "--version") {
            std::cout << "vrk-sim " VRK_VERSION "\n";
            return 0;
        }
        if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--model" && hasValue) {
            const auto list = ListOf(argv[++i], [](const std::string& text) {
                return CSimProcessor::ModelIndexOf(text);
            });
            if (!list) return Usage("unknown model");
            models = *list;
        } else if (arg == "--id" && hasValue) {
            const auto list = ListOf(argv[++i], DeviceId);
            if (!list) return Usage("the id is 1 to 250");
            ids = *list;
        } else if (arg == "--ident" && hasValue) {
            ident = argv[++i];
        } else if ((arg == "--tcp" || arg == "--rfc2217") && hasValue) {
            // A second --tcp or --rfc2217 is refused, even the same option given twice.
            if (serverMode) return Usage("--tcp and --rfc2217 go one at a time");
            const std::optional<int> port = TcpPort(argv[++i]);
            if (!port) return Usage("the TCP port is 0 to 65535");
            serverPort = *port;
            serverMode =
                arg == "--tcp" ? CSimNetworkServer::Mode::raw : CSimNetworkServer::Mode::telnet;
        } else if (arg == "--listen" && hasValue) {
            listenAddress = argv[++i];
        } else if (arg == "--fault" && hasValue) {
            std::string problem;
            if (!faults.Add(argv[++i], problem)) return Usage(problem.c_str());
        } else {
            return Usage(("unknown or incomplete option " + arg).c_str());
        }
    }
    // With ids 1,2,5, both --model 2400 and --model 2400,2600,4800 pass, but two models do not.
    if (models.size() != 1 && models.size() != ids.size())
        return Usage("give one model for every processor, or one per id");
    for (size_t i = 0; i < ids.size(); ++i) {
        // Each id is compared only with those before it, so "1,2,1" reports id 1 when its second
        // copy is reached.
        if (std::find(ids.begin(), ids.begin() + long(i), ids[i]) != ids.begin() + long(i))
            return Usage(("the id " + std::to_string(ids[i]) + " is given twice").c_str());
    }
    // Checked after every option is read, so --fault and --id may come in either order.
    for (int named : faults.NamedIds()) {
        if (std::find(ids.begin(), ids.end(), named) == ids.end())
            return Usage(
                ("a fault names id " + std::to_string(named) + ", which no simulated processor has")
                    .c_str());
    }

    // The signals are taken by sigwait below, not by the processors' threads.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Blocked before any thread is made, so the processors' threads inherit the mask. The signals
    // then stay pending for sigtimedwait instead of ending the process through their default
    // action.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // One id: the processor on a terminal of its own. Several: a line with one per id.
    std::unique_ptr<CSimProcessor> processor;
    std::unique_ptr<CSimLine> line;
    if (ids.size() == 1) {
        processor = std::make_unique<CSimProcessor>(models.front(), ids.front());
        Configure(*processor, faults, ident, verbose, false);
    } else {
        std::vector<CSimLine::Device> devices;
        for (size_t i = 0; i < ids.size(); ++i)
            devices.push_back({models[models.size() == 1 ? 0 : i], ids[i]});
        line = std::make_unique<CSimLine>(devices);
        for (int id : ids)
            Configure(*line->Processor(id), faults, ident, verbose, true);
    }
    std::string error;
    if (!(line ? line->Start(&error) : processor->Start(&error))) {
        std::cerr << "vrk-sim: " << error << "\n";
        return 1;
    }
    const std::string devicePath = line ? line->SlavePath() : processor->SlavePath();
    // Stops whichever of the two was made; used both when the server fails to start and at the
    // end.
    auto stop = [&] {
        if (line) line->Stop();
        if (processor) processor->Stop();
    };
    std::unique_ptr<CSimNetworkServer> server;
    if (serverMode) {
        server = std::make_unique<CSimNetworkServer>(devicePath, *serverMode);
        if (!server->Start(listenAddress, serverPort, &error)) {
            std::cerr << "vrk-sim: " << error << "\n";
            stop();
            return 1;
        }
        // endl flushes, so a process reading stdout through a pipe gets the name to open at once.
        std::cout << server->PortName() << std::endl;
    } else {
        std::cout << devicePath << std::endl;
    }

    // Until a signal stops it, or a fault unplugged the device (every device on a line).
    const timespec turn{0, 100 * 1000 * 1000};
    while (sigtimedwait(&stopSignals, nullptr, &turn) < 0) {
        if (line ? line->IsUnplugged() : processor->IsUnplugged()) {
            std::cerr << "vrk-sim: unplugged\n";
            break;
        }
    }
    // Whether the loop ended on a signal or an unplug, the server stops before the processors and
    // the status is 0.
    if (server) server->Stop();
    stop();
    return 0;
}

// vrk-sim: a simulated processor on a pseudo-terminal, or behind a simulated device server on a
// TCP port. Prints the device path or port name to open and answers until it is stopped (Ctrl+C
// or SIGTERM).
#include "sim/SimFaultSwitches.h"
#include "sim/SimNetworkServer.h"
#include "sim/SimProcessor.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

namespace {

void PrintUsage(std::ostream& out)
{
    out << "usage: vrk-sim [--model 2400|2600|3600|4800] [--id N] [--ident TEXT]\n"
           "               [--fault FAULT[,FAULT...]]... [--verbose]\n"
           "               [--tcp PORT | --rfc2217 PORT] [--listen ADDR]\n"
           "       vrk-sim --help | --version\n"
           "  --model    the processor's model (also 24, 26, 36, 48); default 4800\n"
           "  --id       its device id, 1 to 250; default 1\n"
           "  --ident    the 9-character identification it reports; default QZ_P_V1.0\n"
           "  --fault    misbehave on the wire:\n"
        << SimFaultHelp()
        << "  --tcp      serve the processor on TCP port PORT as a raw byte stream\n"
           "             (open tcp://ADDR:PORT); 0 lets the system choose the port\n"
           "  --rfc2217  serve it on TCP port PORT as a device server speaking the Telnet\n"
           "             COM-port option (open rfc2217://ADDR:PORT); one client at a time\n"
           "  --listen   the address to listen on with --tcp or --rfc2217; default 127.0.0.1\n"
           "  --verbose  print every frame received on stderr\n"
           "  -h, --help print this and end\n"
           "  --version  print the version and end\n"
           "Prints the device path (or with --tcp or --rfc2217 the port name) to open and\n"
           "answers there until Ctrl+C or SIGTERM.\n"
           "After unplug-after the device path is gone and vrk-sim ends (status 0).\n";
}

// A usage error: what is wrong and the usage on stderr, status 2.
int Usage(const char* problem)
{
    std::cerr << "vrk-sim: " << problem << "\n";
    PrintUsage(std::cerr);
    return 2;
}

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
    if (*text == '\0' || *end != '\0' || value < 0 || value > 65535) return std::nullopt;
    return int(value);
}

} // namespace

int main(int argc, char** argv)
{
    int model = 3;
    int id = 1;
    std::string ident;
    SimFaultSwitches faults;
    bool verbose = false;
    std::optional<CSimNetworkServer::Mode> serverMode;
    int serverPort = 0;
    std::string listenAddress = "127.0.0.1";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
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
            const auto index = CSimProcessor::ModelIndexOf(argv[++i]);
            if (!index) return Usage("unknown model");
            model = *index;
        } else if (arg == "--id" && hasValue) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || value < 1 || value > 250) return Usage("the id is 1 to 250");
            id = int(value);
        } else if (arg == "--ident" && hasValue) {
            ident = argv[++i];
        } else if ((arg == "--tcp" || arg == "--rfc2217") && hasValue) {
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
            if (!ParseSimFaults(argv[++i], faults, problem)) return Usage(problem.c_str());
        } else {
            return Usage(("unknown or incomplete option " + arg).c_str());
        }
    }

    // The signals are taken by sigwait below, not by the processor's thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    CSimProcessor processor(model, id);
    if (!faults.ident.empty()) ident = faults.ident;
    if (!ident.empty()) processor.SetIdentText(ident);
    if (!faults.model.empty()) processor.SetModelText(faults.model);
    processor.SetFaults(faults.faults);
    if (verbose) {
        const auto start = std::chrono::steady_clock::now();
        processor.SetFrameObserver([start](const CSimProcessor::LoggedFrame& frame) {
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(frame.time - start).count();
            std::fprintf(stderr, "%8lld ms  %s\n", static_cast<long long>(ms),
                         Hex(frame.bytes).c_str());
        });
    }
    std::string error;
    if (!processor.Start(&error)) {
        std::cerr << "vrk-sim: " << error << "\n";
        return 1;
    }
    std::unique_ptr<CSimNetworkServer> server;
    if (serverMode) {
        server = std::make_unique<CSimNetworkServer>(processor.SlavePath(), *serverMode);
        if (!server->Start(listenAddress, serverPort, &error)) {
            std::cerr << "vrk-sim: " << error << "\n";
            processor.Stop();
            return 1;
        }
        std::cout << server->PortName() << std::endl;
    } else {
        std::cout << processor.SlavePath() << std::endl;
    }

    // Until a signal stops it, or a fault unplugged the device.
    const timespec turn{0, 100 * 1000 * 1000};
    while (sigtimedwait(&stopSignals, nullptr, &turn) < 0) {
        if (processor.IsUnplugged()) {
            std::cerr << "vrk-sim: unplugged\n";
            break;
        }
    }
    if (server) server->Stop();
    processor.Stop();
    return 0;
}

/*
 * Runs the doctor command. After checking --id, it either diagnoses one device id or polls ids 1
 * to 250. Each finding prints as one line with an aligned ok/PROBLEM prefix. The port checks and
 * polling belong to CPortDoctor, which takes the frame observer and RS-485 mode from the current
 * scopes.
 */
#include "cli/Doctor.h"

#include "cli/ConsoleView.h"
#include "cli/DeviceSession.h"
#include "link/NetworkPort.h"
#include "link/PortDoctor.h"

#include <cstdlib>
#include <vector>

namespace Vrkctl {
namespace {

constexpr int kFirstId = 1;
constexpr int kLastId = 250;

void Print(std::ostream& out, const DoctorFinding& finding)
{
    // Both prefixes are nine characters wide, so the texts line up.
    out << (finding.good ? "ok       " : "PROBLEM  ") << finding.text << '\n';
}

} // namespace

int Doctor(const std::map<std::string, std::string>& options, std::ostream& out, std::ostream& err)
{
    // at() throws std::out_of_range when --port is absent.
    const std::string& port = options.at("--port");
    const bool scan = options.count("--scan") > 0;
    int id = 1;
    if (auto it = options.find("--id"); it != options.end()) {
        char* end = nullptr;
        const long value = std::strtol(it->second.c_str(), &end, 10);
        // strtol leaves end at the start of an empty text, so emptiness is checked on its own;
        // "12a" fails at *end; giving --id together with --scan is refused with status 2.
        if (it->second.empty() || *end != '\0' || value < kFirstId || value > kLastId || scan) {
            err << "vrkctl: doctor takes --id 1 to 250 or --scan\n";
            return 2;
        }
        id = int(value);
    }
    CPortDoctor doctor([&out](const DoctorFinding& finding) { Print(out, finding); });
    doctor.SetFrameObserver(FrameLogScope::Current());
    doctor.SetRs485(CRs485Scope::Current());
    if (!scan) {
        const bool answered = doctor.Diagnose(port, id);
        out << (answered ? "a processor answers at device id " + std::to_string(id)
                         : std::string("no processor answered"))
            << '\n';
        return answered ? 0 : 1;
    }
    // The device node is checked only for non-network ports, before any polling.
    if (!IsNetworkPortName(port)) {
        for (const DoctorFinding& finding : CheckDeviceNode(CPortDoctor::DevicePath(port)))
            Print(out, finding);
    }
    std::vector<std::pair<int, Identity>> found;
    // A failed scan returns 1 without listing anything.
    if (!doctor.Scan(port, kFirstId, kLastId, found)) return 1;
    for (const auto& [answering, identity] : found)
        out << "device id " << answering << ": identification " << identity.ident << ", model "
            << identity.model << '\n';
    if (found.empty())
        out << "no processor answered on device ids " << kFirstId << " to " << kLastId << '\n';
    return found.empty() ? 1 : 0;
}

} // namespace Vrkctl

/*
 * Starts the simulated processors in kSimulated, each on its own pseudo-terminal with device id 1,
 * then the two-processor line, and turns whatever is running into connect-dialog port entries.
 * Start stops at the first failure and keeps the simulators that had already started.
 */
#include "app/SimulatedPorts.h"

#include "sim/SimLine.h"
#include "sim/SimProcessor.h"

namespace {

struct Simulated
{
    int model;
    const char* listName;
    const char* description;
};

// Entries pairs m_processors[i] with kSimulated[i]. This holds because Start appends them in this
// order and stops at the first failure.
constexpr Simulated kSimulated[] = {
    {3, "SIM48", "Simulated processor VRK480 (4 in/8 out), device id 1"},
    {0, "SIM24", "Simulated processor VRK240 (2 in/4 out), device id 1"},
};

// The line's processors: model index and device id.
const std::vector<CSimLine::Device> kLineDevices = {{3, 1}, {0, 2}};
constexpr const char* kLineDescription =
    "Simulated line: VRK480 (4 in/8 out) as device id 1, VRK240 (2 in/4 out) as device id 2";

} // namespace

CSimulatedPorts::CSimulatedPorts() = default;
CSimulatedPorts::~CSimulatedPorts() = default;

bool CSimulatedPorts::Start(std::string* error)
{
    for (const Simulated& sim : kSimulated) {
        auto processor = std::make_unique<CSimProcessor>(sim.model, 1);
        if (!processor->Start(error)) return false;
        m_processors.push_back(std::move(processor));
    }
    auto line = std::make_unique<CSimLine>(kLineDevices);
    if (!line->Start(error)) return false;
    m_line = std::move(line);
    return true;
}

std::string CSimulatedPorts::ListNameOf(int model)
{
    // The first entry with the model wins; no match gives an empty string.
    for (const Simulated& sim : kSimulated)
        if (sim.model == model) return sim.listName;
    return {};
}

std::vector<SerialPortEntry> CSimulatedPorts::Entries() const
{
    std::vector<SerialPortEntry> entries;
    for (size_t i = 0; i < m_processors.size(); ++i) {
        const Simulated& sim = kSimulated[i];
        entries.push_back(
            {m_processors[i]->SlavePath(), sim.listName, sim.listName, 0, sim.description});
    }
    // The line appears only once its Start has succeeded.
    if (m_line) entries.push_back({m_line->SlavePath(), kLineName, kLineName, 0, kLineDescription});
    return entries;
}

#pragma once
#include "link/ports/SerialPortEntry.h"

#include <memory>
#include <string>
#include <vector>

class CSimLine;
class CSimProcessor;

// `vrk --simulate`: two simulated processors (4 in/8 out and 2 in/4 out) on pseudo-terminals,
// offered first in the connect dialog as "SIM48" and "SIM24", and a line with two processors
// on one pseudo-terminal, "SIMLINE": a 4 in/8 out as device id 1 and a 2 in/4 out as id 2, as
// processors chained on one RS-485 bus. They stop with this object.
class CSimulatedPorts
{
public:
    CSimulatedPorts();
    ~CSimulatedPorts();

    static constexpr const char* kLineName = "SIMLINE";

    // Starts them all; false with a text when a pseudo-terminal cannot be had.
    bool Start(std::string* error);
    // The port entries of the processors running.
    std::vector<SerialPortEntry> Entries() const;
    // The list name of the simulated processor of a model ("SIM24"), empty for a model none is
    // simulated for.
    static std::string ListNameOf(int model);
    // The line's processors, to look at them (nullptr before Start).
    const CSimLine* Line() const { return m_line.get(); }

private:
    std::vector<std::unique_ptr<CSimProcessor>> m_processors;
    std::unique_ptr<CSimLine> m_line;
};

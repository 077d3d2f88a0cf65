#pragma once
#include "link/ports/SerialPortEntry.h"

#include <memory>
#include <string>
#include <vector>

class CSimProcessor;

// `vrk --simulate`: two simulated processors (4 in/8 out and 2 in/4 out) on pseudo-terminals,
// offered first in the connect dialog as "SIM48" and "SIM24". They stop with this object.
class CSimulatedPorts
{
public:
    CSimulatedPorts();
    ~CSimulatedPorts();

    // Starts both; false with a text when a pseudo-terminal cannot be had.
    bool Start(std::string* error);
    // The port entries of the processors running.
    std::vector<SerialPortEntry> Entries() const;
    // The list name of the simulated processor of a model ("SIM24"), empty for a model none is
    // simulated for.
    static std::string ListNameOf(int model);

private:
    std::vector<std::unique_ptr<CSimProcessor>> m_processors;
};

#pragma once
#include "sim/SimProcessor.h"

#include <string>

// The simulator's faults as a tester types them: "silent-after=3", "garbage", "split=4", ...
// Identification and model texts are not faults of the wire; they go to their own fields.
struct SimFaultSwitches
{
    SimFaults faults;
    std::string ident; // empty: the processor's own
    std::string model; // empty: the model's own
};

// Takes one switch, or several separated by commas; false with a text when a switch is unknown
// or its value is missing, not a number or out of range.
bool ParseSimFaults(const std::string& text, SimFaultSwitches& switches, std::string& error);
// The switches, one per line, for a usage text.
const char* SimFaultHelp();

#pragma once
#include "sim/SimProcessor.h"

#include <string>
#include <vector>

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

// The switches of every --fault option in the order given, each for every processor on the line
// or, with "@ID" after it ("silent-after=20@2"), for the processor with that device id alone.
class CSimFaultPlan
{
public:
    // Takes one --fault value (switches separated by commas); false with a text when a switch
    // or its id is wrong.
    bool Add(const std::string& text, std::string& error);
    // The switches that apply to the processor with this id.
    SimFaultSwitches For(int deviceId) const;
    // The ids named after "@", in the order given.
    std::vector<int> NamedIds() const;

private:
    struct Entry
    {
        std::string text;
        int deviceId = 0; // 0: every processor
    };
    std::vector<Entry> m_entries;
};

#pragma once
#include "device/PanelFamily.h"

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class CAudio_Data;
struct PackedProgram;

// Parameters as show prints them: name and shown text, in the model's order. show, set, diff
// and the verified writes compare these, so a difference reads the same everywhere.
namespace Vrkctl {

using ParameterTexts = std::vector<std::pair<std::string, std::string>>;

// Every parameter of the model, of a working set or of a program as the processor stores it.
ParameterTexts Snapshot(const CAudio_Data& data, const PanelFamily& family);
ParameterTexts Snapshot(const PackedProgram& program, const PanelFamily& family);

// Every parameter of the model as the processor keeps it once the set's values reached it (put
// and store send whole channels, set single parameters; the processor keeps the same of both):
// a flat band at 0 dB, a flat crossover section at its end frequency. What every verified write
// expects to read back.
ParameterTexts SnapshotAsHeld(const CAudio_Data& data, const PanelFamily& family);

// The entries of `all` whose names `wanted` lists, in the order of `wanted`.
ParameterTexts OnlyNamed(const ParameterTexts& all, const ParameterTexts& wanted);

// Writes "name: a -> b" for every name of `a` whose text in `b` differs (a name missing from
// `b` counts as differing); returns how many lines it wrote.
int ListDifferences(const ParameterTexts& a, const ParameterTexts& b, std::ostream& out);

// After a write to the processor: what was sent against what it holds. Lists the differences
// on out as "name: sent -> held" and says on err how many values are missing; returns 0 when
// the processor holds everything, else 1 (a device failure).
int CompareHeld(const ParameterTexts& sent, const ParameterTexts& held, std::ostream& out,
                std::ostream& err);

// The channel of --channel: "CH1", "1", "CHA" or "A", one the model has.
struct ChannelChoice
{
    bool input = false;
    int index = 0;
    std::string prefix; // "CH1", as the names start
};

// The channel `given` names on the model; a name the model lacks is said on err.
std::optional<ChannelChoice> ChooseChannel(const std::string& given, const PanelFamily& family,
                                           std::ostream& err);

} // namespace Vrkctl

#include "cli/ParameterTexts.h"

#include "cli/Vrkctl.h"
#include "device/ParameterNames.h"
#include "link/HeldChannel.h"
#include "model/Audio_Data.h"

#include <map>
#include <memory>

namespace Vrkctl {

ParameterTexts Snapshot(const CAudio_Data& data, const PanelFamily& family)
{
    ParameterTexts values;
    for (const std::string& name : CParameterNames::Names(family)) {
        std::string text;
        CParameterNames::Show(data, family, name, text);
        values.emplace_back(name, std::move(text));
    }
    return values;
}

ParameterTexts Snapshot(const PackedProgram& program, const PanelFamily& family)
{
    const auto data = std::make_unique<CAudio_Data>();
    data->LoadPacked(program);
    return Snapshot(*data, family);
}

ParameterTexts SnapshotAsHeld(const CAudio_Data& data, const PanelFamily& family)
{
    PackedProgram image{};
    TakeChannelBlocks(data, family.inputs, family.outputs, image);
    return Snapshot(image, family);
}

ParameterTexts OnlyNamed(const ParameterTexts& all, const ParameterTexts& wanted)
{
    const std::map<std::string, std::string> texts(all.begin(), all.end());
    ParameterTexts named;
    for (const auto& entry : wanted)
        if (const auto it = texts.find(entry.first); it != texts.end()) named.push_back(*it);
    return named;
}

int ListDifferences(const ParameterTexts& a, const ParameterTexts& b, std::ostream& out)
{
    const std::map<std::string, std::string> other(b.begin(), b.end());
    int differing = 0;
    for (const auto& [name, text] : a) {
        const auto it = other.find(name);
        const std::string& otherText = it == other.end() ? std::string("(missing)") : it->second;
        if (it != other.end() && otherText == text) continue;
        out << name << ": " << text << " -> " << otherText << '\n';
        ++differing;
    }
    return differing;
}

int CompareHeld(const ParameterTexts& sent, const ParameterTexts& held, std::ostream& out,
                std::ostream& err)
{
    const int differing = ListDifferences(sent, held, out);
    if (differing == 0) return ok;
    err << "vrkctl: the processor does not hold " << differing << " value(s) sent\n";
    return deviceFailure;
}

} // namespace Vrkctl

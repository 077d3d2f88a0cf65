/*
 * Parameter sets become the name/text list that show prints, and two such lists are compared by
 * name. Working data is snapshotted directly. A packed program is first loaded into a fresh
 * working set. The "as held" snapshot packs the channel blocks and reads them back, so values take
 * the form the processor keeps. ListDifferences and CompareHeld report mismatches line by line.
 */
#include "cli/ParameterTexts.h"

#include "cli/Vrkctl.h"
#include "device/ParameterNames.h"
#include "link/HeldChannel.h"
#include "model/Audio_Data.h"

#include <cctype>
#include <map>
#include <memory>

namespace Vrkctl {

ParameterTexts Snapshot(const CAudio_Data& data, const PanelFamily& family)
{
    return CParameterNames::ShowAll(data, family);
}

ParameterTexts Snapshot(const PackedProgram& program, const PanelFamily& family)
{
    const auto data = std::make_unique<CAudio_Data>();
    // The program is loaded into a fresh working set so that both overloads share the one ShowAll
    // path.
    data->LoadPacked(program);
    return Snapshot(*data, family);
}

ParameterTexts SnapshotAsHeld(const CAudio_Data& data, const PanelFamily& family)
{
    PackedProgram image{};
    // Packing the channel blocks and unpacking them again gives the values in the processor's
    // stored form, so the snapshot reads as a read-back after a write would.
    TakeChannelBlocks(data, family.inputs, family.outputs, image);
    return Snapshot(image, family);
}

ParameterTexts OnlyNamed(const ParameterTexts& all, const ParameterTexts& wanted)
{
    // Lookup is by name, and names in `wanted` that `all` lacks are dropped silently rather than
    // reported.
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
        // Only a name that is present with equal text is skipped; a name missing from `b` is
        // printed with "(missing)" and counted.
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

std::optional<ChannelChoice> ChooseChannel(const std::string& given, const PanelFamily& family,
                                           std::ostream& err)
{
    std::string text = given;
    // A leading CH or ch is stripped only when more follows, so "CH" alone stays two characters,
    // gets no name and is refused.
    if (text.size() > 2 && (text[0] == 'C' || text[0] == 'c') && (text[1] == 'H' || text[1] == 'h'))
        text.erase(0, 2);
    const char name = text.size() == 1 ? static_cast<char>(std::toupper(text[0])) : '\0';
    // For example, with four inputs "chb" becomes name 'B', which gives input index 1 and prefix
    // "CHB"; "5" with eight outputs gives output index 4 and prefix "CH5".
    if (name >= 'A' && name < 'A' + family.inputs)
        return ChannelChoice{true, name - 'A', std::string("CH") + name};
    if (name >= '1' && name < '1' + family.outputs)
        return ChannelChoice{false, name - '1', std::string("CH") + name};
    err << "vrkctl: --channel is CHA to CH" << char('A' + family.inputs - 1) << " or CH1 to CH"
        << family.outputs << " on this model\n";
    return std::nullopt;
}

} // namespace Vrkctl

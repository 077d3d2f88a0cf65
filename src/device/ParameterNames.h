#pragma once
#include "device/PanelFamily.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CAudio_Data;

// The named parameters of a working set, one per editable value of a channel, named as the panel
// names channels ("CHA.gain", "CH3.eq2.freq", "CH1.hp.family"). A shown value is the text the
// editor shows for the value's step; a typed value becomes a step exactly as the editor's
// numeric edit of that kind turns typed text into a step, except that a value outside the kind's
// accepted range is refused rather than taken to the nearest end.
class CParameterNames
{
public:
    // Every name of the model, inputs first, then outputs, each channel in the table's order.
    static std::vector<std::string> Names(const PanelFamily& family);

    // A checked assignment, ready to be applied through the records' setters.
    struct Assignment
    {
        std::string name;
        std::string value; // as typed
        int step = 0;      // the step (or bit set) the value stands for
        std::string text;  // the name's new text (names only)
    };
    struct Check
    {
        bool ok = false;
        Assignment assignment;
        std::string message; // "CH1.gain=20: Out of Range (-40.0 to 12.0)" when refused
    };

    // The shown text of a name; empty when the model has no such name.
    static bool Show(const CAudio_Data& data, const PanelFamily& family, std::string_view name,
                     std::string& text);
    // Every name of the model with its shown text, in the order of Names: what show prints.
    static std::vector<std::pair<std::string, std::string>> ShowAll(const CAudio_Data& data,
                                                                    const PanelFamily& family);
    // Checks "NAME=VALUE" against the model without changing anything. A typed value that the
    // edit field would leave without a step (an attack of 0.95 ms) is refused, naming the nearest
    // steps.
    static Check Parse(const CAudio_Data& data, const PanelFamily& family, std::string_view pair);
    // Checks the pairs of one call, one by one as Parse does, and then together: a band given its
    // bandwidth both as octaves and as Q takes the octaves' step, and the Q must be that step's
    // (its Q table value, as show prints it, is; alone it would select the next step).
    static std::vector<Check> ParseAll(const CAudio_Data& data, const PanelFamily& family,
                                       const std::vector<std::string>& pairs);
    // Applies a checked assignment through the records' setters (which raise the change marks)
    // when it differs from the value the set holds; true when it did.
    static bool Apply(CAudio_Data& data, const PanelFamily& family, const Assignment& assignment);
};

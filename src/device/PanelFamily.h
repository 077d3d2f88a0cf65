#pragma once
#include <array>
#include <optional>
#include <string_view>

// The four processor models share one panel behaviour; what differs between them is this row.
// Widget numbers (controls, dialog resources) live with the widgets; this row holds what the
// panel's logic needs: channel counts, the pump's constants, the identification check, files.
struct PanelFamily
{
    int model;                       // model index: 0 = 2 in/4 out ... 3 = 4 in/8 out
    std::string_view className;      // the panel class of this model
    std::string_view shortName;      // "24", "26", "36", "48" (vrkctl --model, file extensions)
    int inputs;                      // inputs the model has (CHA ...)
    int outputs;                     // outputs the model has; also handed to the link session
    int pumpTimerId;                 // the pump's timer id; ticks of other ids are ignored
    int tickMs;                      // the pump's period
    int waitLimit;                   // ticks a written message may wait for its answer
    bool pollGeneratorWhileTone;     // also read system item 2 on a pump turn while a tone plays
    std::string_view modelText;      // model text checked at identification; empty: not checked
    bool identFailureRunsDisconnect; // a wrong identification runs the full disconnect
    bool disconnectResetsDeviceId;   // the device-id text goes back to "0" at disconnect
    std::string_view parameterExt;   // parameter file extension
    std::string_view bankExt;        // program-bank file extension
    std::string_view bankSaveSuffix; // what an upload's save path must contain, else appended
    std::string_view reportType;     // model name in the report header ("QZ_24")
};

inline constexpr std::array<PanelFamily, 4> kPanelFamilies{{
    {0, "CQZ2_4View", "24", 2, 4, 1, 30, 20, false, "2400", false, true, ".dia24", ".dat24",
     ".dat24", "QZ_24"},
    {1, "CQZ2_6View", "26", 2, 6, 2, 200, 10, true, "", false, false, ".dia26", ".dat26", ".dat26",
     "QZ_26"},
    {2, "CQZ3_6View", "36", 3, 6, 4, 200, 10, true, "", false, false, ".dia36", ".dat36", ".dat36",
     "QZ_36"},
    {3, "CQZ4_8View", "48", 4, 8, 2, 200, 10, false, "4800", true, false, ".dia48", ".dat48",
     ".dat", "QZ_48"},
}};

// The row of a model index; indices outside 0..3 have none.
constexpr const PanelFamily* FamilyOfModel(int model)
{
    return model >= 0 && model < static_cast<int>(kPanelFamilies.size()) ? &kPanelFamilies[model]
                                                                         : nullptr;
}

// The row whose short name ("24", "48", ...) is given.
constexpr const PanelFamily* FamilyOfShortName(std::string_view shortName)
{
    for (const PanelFamily& family : kPanelFamilies)
        if (family.shortName == shortName) return &family;
    return nullptr;
}

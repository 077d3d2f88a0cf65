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
    // The extension this program gave the model's bank files before (".dat"): still listed by
    // the open dialog and still taken as an extension by a save; empty when there was none.
    std::string_view bankOlderExt;
    std::string_view reportType; // model name in the report header ("QZ_24")
};

inline constexpr std::array<PanelFamily, 4> kPanelFamilies{{
    {.model = 0,
     .className = "CQZ2_4View",
     .shortName = "24",
     .inputs = 2,
     .outputs = 4,
     .pumpTimerId = 1,
     .tickMs = 30,
     .waitLimit = 20,
     .pollGeneratorWhileTone = false,
     .modelText = "2400",
     .identFailureRunsDisconnect = false,
     .disconnectResetsDeviceId = true,
     .parameterExt = ".dia24",
     .bankExt = ".dat24",
     .bankOlderExt = "",
     .reportType = "QZ_24"},
    {.model = 1,
     .className = "CQZ2_6View",
     .shortName = "26",
     .inputs = 2,
     .outputs = 6,
     .pumpTimerId = 2,
     .tickMs = 200,
     .waitLimit = 10,
     .pollGeneratorWhileTone = true,
     .modelText = "",
     .identFailureRunsDisconnect = false,
     .disconnectResetsDeviceId = false,
     .parameterExt = ".dia26",
     .bankExt = ".dat26",
     .bankOlderExt = "",
     .reportType = "QZ_26"},
    {.model = 2,
     .className = "CQZ3_6View",
     .shortName = "36",
     .inputs = 3,
     .outputs = 6,
     .pumpTimerId = 4,
     .tickMs = 200,
     .waitLimit = 10,
     .pollGeneratorWhileTone = true,
     .modelText = "",
     .identFailureRunsDisconnect = false,
     .disconnectResetsDeviceId = false,
     .parameterExt = ".dia36",
     .bankExt = ".dat36",
     .bankOlderExt = "",
     .reportType = "QZ_36"},
    {.model = 3,
     .className = "CQZ4_8View",
     .shortName = "48",
     .inputs = 4,
     .outputs = 8,
     .pumpTimerId = 2,
     .tickMs = 200,
     .waitLimit = 10,
     .pollGeneratorWhileTone = false,
     .modelText = "4800",
     .identFailureRunsDisconnect = true,
     .disconnectResetsDeviceId = false,
     .parameterExt = ".dia48",
     .bankExt = ".dat48",
     .bankOlderExt = ".dat",
     .reportType = "QZ_48"},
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

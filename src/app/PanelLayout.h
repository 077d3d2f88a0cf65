#pragma once
#include "platform/DialogTemplate.h"

#include <array>
#include <string_view>

// The widget half of the panel family: the dialog resource of each model's panel with every
// control's number and place. The four panels share one design; this table holds what differs.

// The strip columns of a channel row, in the order their buttons stand on the 2 in/4 out panel.
enum class StripColumn {
    caption, // "CHA" ... "CH8", no number
    name,    // flat button whose caption is the channel's name
    meter,   // the 15-segment level meter
    mute,
    gain,
    polarity,
    delay,
    eq,
    mixer, // outputs only
    xover, // outputs only
    limit, // outputs only
};
inline constexpr int kStripColumns = 11;

// The nine buttons of the bottom row, in their order from the left.
enum class BottomButton {
    connection,
    program,
    chSetup,
    signalGen,
    copy,
    allProgram,
    password,
    dataDisplay,
    device,
};
inline constexpr int kBottomButtons = 9;

// Places in dialog units.
struct DuRect
{
    int x = 0, y = 0, cx = 0, cy = 0;
};

struct PanelLayout
{
    static constexpr int kNone = -1; // a column a side does not have

    int model;
    int dialogId;
    int cx, cy; // client size in dialog units

    int graphId;
    DuRect graph;
    int routingId;
    DuRect routing;

    // Control numbers per column and channel (kNone where a side lacks the column).
    std::array<std::array<int, 4>, kStripColumns> inputIds;
    std::array<std::array<int, 8>, kStripColumns> outputIds;
    std::array<int, 4> inputLampIds;
    std::array<int, 8> outputLampIds;

    // Rows and columns.
    std::array<int, 4> inputRowY;
    std::array<int, 8> outputRowY;
    std::array<int, kStripColumns> inputColumnX;  // kNone: no such column
    std::array<int, kStripColumns> outputColumnX; // kNone: no such column
    int inputDelayXLastRow;                       // one resource moves the last input's "Delay"
    int buttonCx, buttonCy;                       // strip buttons
    int nameCx, captionCx;
    int meterCx, meterCy;

    // Lamps above the graph.
    int lampY;
    int inputLampCx, outputLampCx, lampCy;
    std::array<int, 4> inputLampX;
    std::array<int, 8> outputLampX;

    // The bottom row.
    std::array<int, kBottomButtons> bottomIds;
    std::array<const char*, kBottomButtons> bottomCaptions;
    std::array<int, kBottomButtons> bottomX;
    std::array<int, kBottomButtons> bottomY;
    int bottomCx, bottomCy;

    // Editor dialogs: input gain/delay, input EQ, output, crossover, output EQ.
    std::array<int, 5> editorDialogs;

    int Id(bool input, StripColumn column, int channel) const
    {
        const int c = static_cast<int>(column);
        return input ? inputIds[c][channel] : outputIds[c][channel];
    }
    int BottomId(BottomButton button) const { return bottomIds[static_cast<int>(button)]; }
};

// The layout of a model index (0 to 3); indices outside have none.
const PanelLayout* LayoutOfModel(int model);

// The dialog resource of a model's panel as a template with every control at its place; the
// custom controls (lamps, meters, graph, routing lines, skinned buttons) are of kind Custom
// and carry their column in `image` (see PanelControlRole).
const DialogTemplate& PanelTemplate(const PanelLayout& layout);

// What a control of a panel template is, for the factory that makes its widget.
enum class PanelControlRole {
    caption,
    name,
    meter,
    toggle, // "Mute"
    button, // editor buttons and "POL"
    lamp,
    graph,
    routing,
    bottom,
};
PanelControlRole RoleOf(const ControlSpec& spec);

/*
 * Builds the dialog template of each of the four processor panels from one table of per-model
 * numbers and places. kLayouts holds one PanelLayout per model index, and LayoutOfModel hands one
 * out. On its first call PanelTemplate turns every layout into a list of ControlSpec entries and
 * keeps them for the rest of the run. BuildSpecs lays out the graph, lamps, channel strips,
 * routing area and bottom row, and AddStrip places one channel row column by column. Each
 * control's role is folded into its spec's image field, so RoleOf can read it back when the
 * widgets are made.
 */
#include "app/PanelLayout.h"

#include <vector>

namespace {

// Short alias that keeps the tables compact. -1 marks a control or column a side lacks: AddStrip
// skips on it and CountOf stops at it.
constexpr int N = PanelLayout::kNone;

// Numbers first, first + 1, ... for `count` channels; the places past them stay empty.
template <size_t Size> constexpr std::array<int, Size> Run(int first, int count)
{
    std::array<int, Size> ids{};
    // E.g. Run<4>(1001, 2) yields {1001, 1002, N, N}. A count of Size or more fills every slot,
    // and a count of zero or less gives all N.
    for (size_t k = 0; k < Size; ++k)
        ids[k] = static_cast<int>(k) < count ? first + static_cast<int>(k) : N;
    return ids;
}

// Fixed-width wrappers that match the inner sizes of PanelLayout: four channels per input column
// and eight per output column.
constexpr std::array<int, 4> In(int first, int count)
{
    return Run<4>(first, count);
}
constexpr std::array<int, 8> Out(int first, int count)
{
    return Run<8>(first, count);
}
// All N. Used for the caption column, which has no control numbers, and for the mixer, xover and
// limit columns, which inputs lack.
constexpr std::array<int, 4> NoIn()
{
    return Run<4>(0, 0);
}

// Columns in StripColumn order: caption, name, meter, mute, gain, polarity, delay, eq, mixer,
// xover, limit.
constexpr std::array<const char*, kStripColumns> kColumnCaptions = {
    "", "", "", "Mute", "Gain", "POL", "Delay", "EQ", "Mixer", "XOver", "Limit"};

// Bottom-row captions per model in BottomButton order; the four lists differ only in the spelling
// of a few captions, and each layout picks its own through bottomCaptions.
constexpr std::array<const char*, kBottomButtons> kBottom24 = {
    "Connection",  "Program",  "Ch_Setup",     "Signal Gen", "Copy",
    "All Program", "Password", "Data Display", "Device"};
constexpr std::array<const char*, kBottomButtons> kBottom26 = {
    "Connection",  "Program",  "Ch_Setup",     "Signal Gen", "Copy",
    "All Program", "PassWord", "Data Display", "Device"};
constexpr std::array<const char*, kBottomButtons> kBottom36 = {
    "Connection",  "Program",  "Ch_Setup",     "Signal Gen", "Copy",
    "All Program", "PassWord", "Data DisPlay", "Device"};
constexpr std::array<const char*, kBottomButtons> kBottom48 = {
    "Connection",  "Program",  "Ch Setup",     "Signal Gen", "Copy",
    "All Program", "Password", "Data Display", "Device"};

// The 2 in/6 out and 3 in/6 out resources follow the 4 in/8 out panel's design with their
// counts: its columns, its first rows, its lamps and its bottom row.
constexpr std::array<int, 4> kRows48In = {174, 193, 211, 229};
// Eight output rows. The 6-output models use only the first six, since BuildSpecs stops at the
// output count.
constexpr std::array<int, 8> kRows48Out = {174, 193, 211, 229, 245, 262, 280, 298};
// Input strips end after the eq column. N in mixer, xover and limit makes AddStrip skip those
// columns on every input row.
constexpr std::array<int, kStripColumns> kColumns48In = {3,   20,  55, 99, 125, 151,
                                                         178, 204, N,  N,  N};
// Output strips run right to left from the caption at 550. The editor buttons stand 26 units
// apart, from mixer at 264 through gain, polarity, delay and eq to xover and limit at 420.
constexpr std::array<int, kStripColumns> kColumns48Out = {550, 516, 472, 446, 290, 316,
                                                          342, 368, 264, 394, 420};
// Input lamps stand 47 units apart and output lamps 39 units apart; all of them share the layout's
// lampY.
constexpr std::array<int, 4> kLamps48In = {22, 69, 116, 163};
constexpr std::array<int, 8> kLamps48Out = {248, 287, 326, 365, 404, 443, 482, 521};
// Nine bottom buttons 60 units apart, all on one line at y 324.
constexpr std::array<int, kBottomButtons> kBottomX48 = {16, 76, 136, 196, 256, 316, 376, 436, 496};
constexpr std::array<int, kBottomButtons> kBottomY48 = {324, 324, 324, 324, 324,
                                                        324, 324, 324, 324};

// Indexed by model, and each entry's .model equals its position, which PanelTemplate relies on
// when it looks up a built template. Model 0 keeps its own rows, columns and lamp places, while
// the other three share the constants above. Where a column's numbers do not run consecutively,
// the column is written out in full instead of using Out.
const std::array<PanelLayout, 4> kLayouts = {{
    // 2 in/4 out: dialog 130.
    {
        .model = 0,
        .dialogId = 130,
        .cx = 566,
        .cy = 338,
        .graphId = 1000,
        .graph = {.x = 24, .y = 53, .cx = 521, .cy = 138},
        .routingId = 1697,
        .routing = {.x = 221, .y = 215, .cx = 46, .cy = 81},
        .inputIds = {{NoIn(), In(1001, 2), In(1330, 2), In(1003, 2), In(1005, 2), In(1039, 2),
                      In(1007, 2), In(1009, 2), NoIn(), NoIn(), NoIn()}},
        .outputIds = {{Out(0, 0), Out(1035, 4), Out(1334, 4), Out(1031, 4), Out(1011, 4),
                       Out(1041, 4), Out(1019, 4), Out(1023, 4), Out(2450, 4), Out(1015, 4),
                       Out(1027, 4)}},
        .inputLampIds = In(1045, 2),
        .outputLampIds = Out(1050, 4),
        .inputRowY = {217, 239, 0, 0},
        .outputRowY = {217, 239, 261, 283, 0, 0, 0, 0},
        .inputColumnX = {1, 18, 53, 97, 121, 146, 171, 195, N, N, N},
        .outputColumnX = {551, 516, 471, 447, 297, 322, 347, 372, 272, 397, 422},
        .inputDelayXLastRow = 171,
        .buttonCx = 22,
        .buttonCy = 10,
        .nameCx = 33,
        .captionCx = 15,
        .meterCx = 43,
        .meterCy = 9,
        .lampY = 22,
        .inputLampCx = 40,
        .outputLampCx = 35,
        .lampCy = 10,
        .inputLampX = {102, 165, 0, 0},
        .outputLampX = {289, 350, 411, 472, 0, 0, 0, 0},
        .bottomIds = {1125, 1732, 1733, 1199, 1734, 1735, 1738, 1737, 1739},
        .bottomCaptions = kBottom24,
        .bottomX = {11, 71, 131, 191, 251, 311, 371, 431, 491},
        .bottomY = {316, 315, 316, 316, 316, 316, 316, 316, 316},
        .bottomCx = 54,
        .bottomCy = 15,
        .editorDialogs = {179, 181, 186, 188, 187},
    },
    // 2 in/6 out: dialog 131.
    {
        .model = 1,
        .dialogId = 131,
        .cx = 567,
        .cy = 342,
        .graphId = 1126,
        .graph = {.x = 21, .y = 34, .cx = 526, .cy = 124},
        .routingId = 1704,
        .routing = {.x = 229, .y = 172, .cx = 31, .cy = 104},
        .inputIds = {{NoIn(), In(1400, 2), In(1461, 2), In(1402, 2), In(1406, 2), In(1404, 2),
                      In(1408, 2), In(1410, 2), NoIn(), NoIn(), NoIn()}},
        .outputIds = {{Out(0, 0),
                       Out(1449, 6),
                       Out(1465, 6),
                       Out(1443, 6),
                       {1412, 1413, 1415, 1416, 1417, 1418, N, N},
                       Out(1455, 6),
                       Out(1425, 6),
                       Out(1431, 6),
                       Out(2454, 6),
                       Out(1419, 6),
                       Out(1437, 6)}},
        .inputLampIds = In(1480, 2),
        .outputLampIds = Out(1482, 6),
        .inputRowY = kRows48In,
        .outputRowY = kRows48Out,
        .inputColumnX = kColumns48In,
        .outputColumnX = kColumns48Out,
        .inputDelayXLastRow = 178,
        .buttonCx = 24,
        .buttonCy = 9,
        .nameCx = 33,
        .captionCx = 16,
        .meterCx = 43,
        .meterCy = 9,
        .lampY = 10,
        .inputLampCx = 28,
        .outputLampCx = 28,
        .lampCy = 11,
        .inputLampX = kLamps48In,
        .outputLampX = kLamps48Out,
        .bottomIds = {1188, 1740, 1742, 1202, 1743, 1744, 1746, 1748, 1749},
        .bottomCaptions = kBottom26,
        .bottomX = kBottomX48,
        .bottomY = kBottomY48,
        .bottomCx = 54,
        .bottomCy = 15,
        .editorDialogs = {179, 181, 196, 194, 197},
    },
    // 3 in/6 out: dialog 162.
    {
        .model = 2,
        .dialogId = 162,
        .cx = 567,
        .cy = 342,
        .graphId = 1231,
        .graph = {.x = 21, .y = 34, .cx = 526, .cy = 124},
        .routingId = 1730,
        .routing = {.x = 229, .y = 172, .cx = 31, .cy = 104},
        .inputIds = {{NoIn(), In(1610, 3), In(1613, 3), In(1616, 3), In(1622, 3), In(1619, 3),
                      In(1625, 3), In(1628, 3), NoIn(), NoIn(), NoIn()}},
        .outputIds = {{Out(0, 0), Out(1679, 6), Out(1631, 6), Out(1673, 6), Out(1637, 6),
                       Out(1667, 6), Out(1649, 6), Out(1655, 6), Out(2484, 6), Out(1643, 6),
                       Out(1661, 6)}},
        .inputLampIds = In(1600, 3),
        .outputLampIds = Out(1603, 6),
        .inputRowY = kRows48In,
        .outputRowY = kRows48Out,
        .inputColumnX = kColumns48In,
        .outputColumnX = kColumns48Out,
        .inputDelayXLastRow = 178,
        .buttonCx = 24,
        .buttonCy = 9,
        .nameCx = 33,
        .captionCx = 16,
        .meterCx = 43,
        .meterCy = 9,
        .lampY = 10,
        .inputLampCx = 28,
        .outputLampCx = 28,
        .lampCy = 11,
        .inputLampX = kLamps48In,
        .outputLampX = kLamps48Out,
        .bottomIds = {1223, 1750, 1751, 1225, 1752, 1753, 1754, 1755, 1757},
        .bottomCaptions = kBottom36,
        .bottomX = kBottomX48,
        .bottomY = kBottomY48,
        .bottomCx = 54,
        .bottomCy = 15,
        .editorDialogs = {200, 201, 203, 194, 197},
    },
    // 4 in/8 out: dialog 132.
    {
        .model = 3,
        .dialogId = 132,
        .cx = 567,
        .cy = 342,
        .graphId = 1129,
        .graph = {.x = 21, .y = 34, .cx = 526, .cy = 124},
        .routingId = 1351,
        .routing = {.x = 229, .y = 172, .cx = 31, .cy = 142},
        .inputIds = {{NoIn(), In(1500, 4), In(1588, 4), In(1504, 4), In(1584, 4), In(1572, 4),
                      In(1508, 4), In(1512, 4), NoIn(), NoIn(), NoIn()}},
        .outputIds = {{Out(0, 0), Out(1564, 8), Out(1592, 8), Out(1556, 8), Out(1516, 8),
                       Out(1576, 8), Out(1532, 8), Out(1540, 8), Out(2000, 8), Out(1524, 8),
                       Out(1548, 8)}},
        .inputLampIds = In(1140, 4),
        .outputLampIds = Out(1144, 8),
        .inputRowY = kRows48In,
        .outputRowY = kRows48Out,
        .inputColumnX = kColumns48In,
        .outputColumnX = kColumns48Out,
        .inputDelayXLastRow = 177,
        .buttonCx = 24,
        .buttonCy = 9,
        .nameCx = 33,
        .captionCx = 16,
        .meterCx = 43,
        .meterCy = 9,
        .lampY = 10,
        .inputLampCx = 28,
        .outputLampCx = 28,
        .lampCy = 11,
        .inputLampX = kLamps48In,
        .outputLampX = kLamps48Out,
        .bottomIds = {1190, 1354, 1355, 1203, 1356, 1364, 1357, 1358, 1359},
        .bottomCaptions = kBottom48,
        .bottomX = kBottomX48,
        .bottomY = kBottomY48,
        .bottomCx = 54,
        .bottomCy = 15,
        .editorDialogs = {163, 170, 180, 172, 174},
    },
}};

// The role of a control rides in the template's otherwise unused picture field.
constexpr int kRoleBase = 0x7000;

// Copies the id, kind, caption and rectangle straight into the ControlSpec and stores the role as
// kRoleBase plus its enum value. E.g. PanelControlRole::lamp (5) gives image 0x7005.
ControlSpec Spec(int id, ControlKind kind, const char* caption, DuRect r, PanelControlRole role)
{
    return {id, kind, caption, r.x, r.y, r.cx, r.cy, kRoleBase + static_cast<int>(role)};
}

// Indexed by channel, so an input index must stay below 4 and an output index below 8. The counts
// PanelTemplate passes come from the lamp tables, which never hold more than that.
constexpr const char* kInputCaptions[4] = {"CHA", "CHB", "CHC", "CHD"};
constexpr const char* kOutputCaptions[8] = {"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"};
constexpr const char* kInputNames[4] = {"A", "B", "C", "D"};
constexpr const char* kOutputNames[8] = {"1", "2", "3", "4", "5", "6", "7", "8"};

// Adds one channel row at height y. Columns whose x is N are skipped, and so is every column
// except the caption whose control number is N. The caption label gets kNoId, because the caption
// column's ids are all N.
void AddStrip(std::vector<ControlSpec>& specs, const PanelLayout& l, bool input, int k, int y)
{
    const auto& columnX = input ? l.inputColumnX : l.outputColumnX;
    for (int c = 0; c < kStripColumns; ++c) {
        int x = columnX[c];
        if (x == N) continue;
        const auto column = static_cast<StripColumn>(c);
        const int id = l.Id(input, column, k);
        if (column != StripColumn::caption && id == N) continue;
        // Only the fourth input row moves its Delay button. Of the four layouts only model 3 has
        // four inputs, and there the button shifts from 178 to 177.
        if (input && column == StripColumn::delay && k == 3) x = l.inputDelayXLastRow;
        switch (column) {
        case StripColumn::caption:
            // The caption sits one unit lower than the buttons on its row and is captionCx wide.
            specs.push_back(Spec(kNoId, ControlKind::Label,
                                 input ? kInputCaptions[k] : kOutputCaptions[k],
                                 {x, y + 1, l.captionCx, l.buttonCy}, PanelControlRole::caption));
            break;
        case StripColumn::name:
            specs.push_back(Spec(id, ControlKind::Custom, input ? kInputNames[k] : kOutputNames[k],
                                 {x, y, l.nameCx, l.buttonCy}, PanelControlRole::name));
            break;
        case StripColumn::meter:
            // The meter takes the meter size rather than the button size and has no caption.
            specs.push_back(Spec(id, ControlKind::Custom, "", {x, y, l.meterCx, l.meterCy},
                                 PanelControlRole::meter));
            break;
        case StripColumn::mute:
            // Mute is the only toggle, and it shows "On" rather than its column caption.
            specs.push_back(Spec(id, ControlKind::Custom, "On", {x, y, l.buttonCx, l.buttonCy},
                                 PanelControlRole::toggle));
            break;
        default:
            // Gain through limit become ordinary buttons captioned from kColumnCaptions, so
            // polarity reads "POL".
            specs.push_back(Spec(id, ControlKind::Custom, kColumnCaptions[c],
                                 {x, y, l.buttonCx, l.buttonCy}, PanelControlRole::button));
            break;
        }
    }
}

// Adds the controls in this order: graph, input lamps, output lamps, input strips top to bottom,
// output strips, routing, bottom row. inputs must not exceed 4 and outputs must not exceed 8, the
// sizes of the row, lamp and caption arrays.
std::vector<ControlSpec> BuildSpecs(const PanelLayout& l, int inputs, int outputs)
{
    std::vector<ControlSpec> specs;
    specs.push_back(Spec(l.graphId, ControlKind::Custom, "", l.graph, PanelControlRole::graph));
    // All lamps share one y, but each side has its own width. E.g. on model 0 an input lamp is 40
    // wide and an output lamp 35.
    for (int k = 0; k < inputs; ++k)
        specs.push_back(Spec(l.inputLampIds[k], ControlKind::Custom, kInputCaptions[k],
                             {l.inputLampX[k], l.lampY, l.inputLampCx, l.lampCy},
                             PanelControlRole::lamp));
    for (int k = 0; k < outputs; ++k)
        specs.push_back(Spec(l.outputLampIds[k], ControlKind::Custom, kOutputCaptions[k],
                             {l.outputLampX[k], l.lampY, l.outputLampCx, l.lampCy},
                             PanelControlRole::lamp));
    for (int k = 0; k < inputs; ++k)
        AddStrip(specs, l, true, k, l.inputRowY[k]);
    for (int k = 0; k < outputs; ++k)
        AddStrip(specs, l, false, k, l.outputRowY[k]);
    specs.push_back(
        Spec(l.routingId, ControlKind::Custom, "", l.routing, PanelControlRole::routing));
    for (int b = 0; b < kBottomButtons; ++b)
        specs.push_back(Spec(l.bottomIds[b], ControlKind::Custom, l.bottomCaptions[b],
                             {l.bottomX[b], l.bottomY[b], l.bottomCx, l.bottomCy},
                             PanelControlRole::bottom));
    return specs;
}

// Counts the entries before the first N, up to eight. E.g. Out(1482, 6) gives 6; entries after an
// N are never counted.
int CountOf(const std::array<int, 8>& ids)
{
    int n = 0;
    while (n < 8 && ids[n] != N)
        ++n;
    return n;
}

} // namespace

// Returns null for any index outside 0 to 3, such as -1 or 4.
const PanelLayout* LayoutOfModel(int model)
{
    return model >= 0 && model < static_cast<int>(kLayouts.size()) ? &kLayouts[model] : nullptr;
}

// Builds all four templates together on the first call, whatever layout is asked for. Later calls
// return references to the same objects and never rebuild them.
const DialogTemplate& PanelTemplate(const PanelLayout& layout)
{
    struct Built
    {
        std::vector<ControlSpec> specs;
        DialogTemplate dlg;
    };
    // Because this is a function-local static, the lambda runs only once, even when several
    // threads make the first call at the same time.
    static std::array<Built, 4> built = [] {
        std::array<Built, 4> all;
        for (size_t m = 0; m < kLayouts.size(); ++m) {
            const PanelLayout& l = kLayouts[m];
            // The input lamps are widened to eight slots, with N from the fifth on, so that
            // CountOf, which reads eight entries, can count them. E.g. In(1600, 3) counts as 3.
            std::array<int, 8> inputLamps{};
            std::copy(l.inputLampIds.begin(), l.inputLampIds.end(), inputLamps.begin());
            for (size_t k = 4; k < 8; ++k)
                inputLamps[k] = N;
            // Channel counts come from the lamp tables, so each model's strips follow its lamps:
            // 2/4, 2/6, 3/6 and 4/8.
            all[m].specs = BuildSpecs(l, CountOf(inputLamps), CountOf(l.outputLampIds));
            // Every panel gets an empty caption and the font Arial at size 9.
            all[m].dlg = {l.dialogId, "", l.cx, l.cy, "Arial", 9, all[m].specs};
        }
        return all;
    }();
    // layout.model selects the entry, so it must be 0 to 3, as it is for every layout in kLayouts.
    return built[static_cast<size_t>(layout.model)].dlg;
}

// Reverses Spec by subtracting kRoleBase, so e.g. image 0x7004 gives button. Any image outside
// kRoleBase to kRoleBase + 8 (bottom), such as a plain picture field of 0, reads as caption.
PanelControlRole RoleOf(const ControlSpec& spec)
{
    const int role = spec.image - kRoleBase;
    return role >= 0 && role <= static_cast<int>(PanelControlRole::bottom)
               ? static_cast<PanelControlRole>(role)
               : PanelControlRole::caption;
}

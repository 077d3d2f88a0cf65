/*
 * Fills the collection's eight output records in order: record i gets identifier i, plus the name
 * and curve colour of entry i of the table above.
 */
#include "model/Audio_OutRoute.h"

namespace {

struct OutputLook
{
    const char* name;
    CurveColour colour;
};

constexpr std::array<OutputLook, CAudio_OutRoute::kCount> kOutputLooks = {{
    {"1", {0, 0, 255}},
    {"2", {255, 0, 255}},
    {"3", {255, 255, 196}},
    {"4", {255, 128, 128}},
    {"5", {128, 255, 255}},
    {"6", {128, 128, 255}},
    {"7", {255, 128, 192}},
    {"8", {255, 128, 64}},
}};

} // namespace

CAudio_OutRoute::CAudio_OutRoute()
{
    for (int i = 0; i < kCount; ++i) {
        auto& record = At(i);
        const auto& look = kOutputLooks[static_cast<size_t>(i)];
        // Identifiers count from 0 while the names count from 1, so record 0 is named "1".
        record.SetId(i);
        record.SetName(look.name);
        record.SetCurveColour(look.colour);
    }
}

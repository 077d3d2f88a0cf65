/*
 * Gives each of the four inputs its index as id, a name through SetName (which raises its name
 * mark) and a curve colour from kInputLooks.
 */
#include "model/Audio_InRoute.h"

namespace {

struct InputLook
{
    const char* name;
    CurveColour colour;
};

constexpr std::array<InputLook, CAudio_InRoute::kCount> kInputLooks = {{
    {"A", {255, 0, 0}},
    {"B", {255, 255, 0}},
    {"C", {0, 255, 0}},
    {"D", {34, 188, 211}},
}};

} // namespace

CAudio_InRoute::CAudio_InRoute()
{
    for (int i = 0; i < kCount; ++i) {
        auto& record = At(i);
        const auto& look = kInputLooks[static_cast<size_t>(i)];
        record.SetId(i);
        record.SetName(look.name);
        record.SetCurveColour(look.colour);
    }
}

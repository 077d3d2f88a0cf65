#pragma once
#include <cstdint>

// The colour a channel's curve and lamp are drawn in.
struct CurveColour
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    friend bool operator==(const CurveColour&, const CurveColour&) = default;
};

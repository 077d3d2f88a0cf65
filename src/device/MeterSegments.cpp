/*
 * Turns a processor's level value into lit meter segments, and packs segments into a bit mask.
 */
#include "device/MeterSegments.h"

std::optional<MeterSegments> MeterSegmentsForLevel(int value)
{
    // Number of segments lit from the left for bar values 0 to 8.
    static constexpr int kBar[] = {0, 2, 3, 5, 6, 8, 9, 12, 15};
    // Values 16 to 24 are bars 0 to 8 plus the three yellow segments. For example, 19 is bar 3:
    // segments 0-4 are lit, and so are 9-11.
    const bool alsoYellow = value >= 16 && value <= 24;
    const int bar = alsoYellow ? value - 16 : value;
    // Negative values, 9 to 15, and values above 24 give nothing, so the meter keeps its look.
    if (bar < 0 || bar > 8) return std::nullopt;
    MeterSegments lit{};
    for (int i = 0; i < kBar[bar]; ++i)
        lit[static_cast<size_t>(i)] = true;
    if (alsoYellow)
        for (size_t i = 9; i <= 11; ++i)
            lit[i] = true;
    return lit;
}

unsigned MeterMask(const MeterSegments& segments)
{
    unsigned mask = 0;
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i]) mask |= 1u << i;
    return mask;
}

#pragma once
#include <array>
#include <optional>

// The panels' 15-segment level meters: green 0-8, yellow 9-11, red 12-14. What a level value
// from the processor lights is the same on the panel and on a remote page.
inline constexpr int kMeterSegments = 15;
using MeterSegments = std::array<bool, kMeterSegments>;

// The segments a level value lights, or nothing for a value that changes nothing (the meter
// keeps what it showed).
std::optional<MeterSegments> MeterSegmentsForLevel(int value);

// The segments as bits, segment i in bit i.
unsigned MeterMask(const MeterSegments& segments);

#pragma once
#include "response/ResponseGrid.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A measured frequency response as measurement programs export it, and its form on the
// response grid.
//
// The text form: one point per line, "frequency level [phase]" (Hz, dB, degrees), fields
// separated by blanks or a comma; lines starting with '*' or '#' are comments, and lines before
// the first point that are no point (two or three numbers) are headers (a program's title
// lines, a CSV header row, "Sample rate 48000 Hz"); after it, every line is a point. Decimal
// commas: a file whose first point line holds a ';' is read as semicolon-separated and one whose
// first point line holds a tab as tab-separated; in those two a comma inside a field is a decimal
// comma ("1000,5;-3,2"). Anywhere else commas separate fields, and a line that separates some
// fields with commas and others with blanks only
// ("1000,5 -3,2") is refused: it cannot be told whether its commas are decimals. Every point
// line must have the same number of fields as the first.

inline constexpr size_t kMaxMeasurementPoints = 100000;
inline constexpr std::uintmax_t kMaxMeasurementBytes = 16u * 1024 * 1024;

struct Measurement
{
    std::vector<double> freqs;  // Hz, strictly increasing, all positive
    std::vector<double> levels; // dB
    std::vector<double> phases; // degrees; empty when the file has none
};

struct MeasurementRead
{
    bool ok = false;
    Measurement measurement;
    std::string message; // why it was refused: "line 12: frequencies not increasing"
};

// Reads the text form (see above) from memory or from a file; a file larger than
// kMaxMeasurementBytes is refused before it is read.
MeasurementRead ParseMeasurement(std::string_view text);
MeasurementRead ReadMeasurementFile(const std::string& path);

using GridCurve = std::array<double, kGridCount>;

// Smoothing widths: none, or 1/3, 1/6, 1/12 octave.
enum class Smoothing : int { none = 0, third = 3, sixth = 6, twelfth = 12 };

struct GridMeasurement
{
    GridCurve levels{};
    // Says where the grid lies outside the measured range (held at the nearest measured level)
    // and that points outside the grid's 19.7 Hz to 20 kHz are not shown; empty when neither.
    std::string note;
};

// The measurement at the grid frequencies. Unsmoothed: its level interpolated linearly in log
// frequency. Smoothed: the power average over a rectangular window in log frequency of width
// 1/N octave centred on each grid frequency (the measured levels as power, 10^(dB/10),
// interpolated linearly in log frequency between points and integrated over the window; the
// window is cut to the measured range). Grid points outside the measured range hold the level
// of the nearest end.
GridMeasurement MeasurementOnGrid(const Measurement& measurement,
                                  Smoothing smoothing = Smoothing::none);

// A response in the same text form, readable by measurement programs and by ParseMeasurement:
// comment lines with `title`, then "frequency level" per grid point ("%.3f %.3f").
std::string ResponseText(const GridCurve& levels, std::string_view title);

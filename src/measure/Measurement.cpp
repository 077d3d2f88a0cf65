/*
 * Reads measured frequency responses from text into positive, strictly increasing frequencies with
 * levels and optional phases, and resamples them onto the fixed response grid. ParseMeasurement
 * settles the field separator and column count on the first line that parses as two or three
 * numbers, and holds every later line to both. ReadMeasurementFile checks the file's size before
 * reading it, hands the text to ParseMeasurement and puts the path in front of any refusal.
 * MeasurementOnGrid works in log2 frequency: unsmoothed it interpolates levels, smoothed it
 * integrates interpolated power over a window. ResponseText writes a grid curve back in a form
 * ParseMeasurement reads.
 */
#include "measure/Measurement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/stat.h>

namespace {

// commaOrBlank splits on runs of commas and blanks; the other two split on their one character and
// allow decimal commas inside fields.
enum class Separator { commaOrBlank, semicolon, tab };

bool IsBlank(char ch)
{
    // Newline is left out because ParseMeasurement splits lines on it; '\r' is included, so a CRLF
    // line end is trimmed away as a blank.
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\v' || ch == '\f';
}

std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A whole field as a finite number; a decimal comma where the separator allows one.
std::optional<double> Number(std::string_view field, bool decimalComma)
{
    std::string text(Trimmed(field));
    if (decimalComma) std::replace(text.begin(), text.end(), ',', '.');
    // from_chars does not accept a leading '+', so one is dropped here; "++1" still fails.
    if (!text.empty() && text[0] == '+') text.erase(0, 1);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole field must be consumed, so "12dB" is no number; from_chars reads "inf" and "nan",
    // which isfinite then rejects.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

struct Split
{
    std::vector<std::string_view> fields;
    bool mixed = false; // commas between some fields, blanks only between others
};

Split SplitLine(std::string_view line, Separator separator)
{
    Split split;
    if (separator != Separator::commaOrBlank) {
        const char sep = separator == Separator::semicolon ? ';' : '\t';
        size_t start = 0;
        while (true) {
            const size_t at = line.find(sep, start);
            // When no separator remains, at is npos and substr takes the rest of the line.
            split.fields.push_back(Trimmed(line.substr(start, at - start)));
            if (at == std::string_view::npos) break;
            start = at + 1;
        }
        // A trailing separator ends the line rather than opening an empty field.
        if (split.fields.size() > 1 && split.fields.back().empty()) split.fields.pop_back();
        return split;
    }
    bool sawComma = false, sawBlankOnly = false;
    size_t i = 0;
    while (i < line.size()) {
        const size_t start = i;
        while (i < line.size() && line[i] != ',' && !IsBlank(line[i]))
            ++i;
        split.fields.push_back(line.substr(start, i - start));
        // A separator run counts as one separator however many blanks surround its comma: "1000 ,
        // 5" gives two fields, while "1000,,5" holds two commas and yields an empty middle field,
        // which Number then refuses.
        int commas = 0;
        while (i < line.size() && (line[i] == ',' || IsBlank(line[i])))
            commas += line[i++] == ',';
        if (i == line.size()) break; // a trailing comma or blank ends the line
        if (commas > 1) {
            split.fields.push_back({}); // an empty field between two commas
        }
        (commas > 0 ? sawComma : sawBlankOnly) = true;
    }
    // Mixed needs both kinds, as in "1000,5 -3,2", which separates by comma, blank, comma.
    split.mixed = sawComma && sawBlankOnly;
    return split;
}

std::string LineText(size_t number, const std::string& what)
{
    return "line " + std::to_string(number) + ": " + what;
}

MeasurementRead Refused(std::string message)
{
    MeasurementRead read;
    read.message = std::move(message);
    return read;
}

} // namespace

MeasurementRead ParseMeasurement(std::string_view text)
{
    MeasurementRead read;
    Measurement& m = read.measurement;
    std::optional<Separator> separator;
    size_t columns = 0;
    size_t lineNumber = 0;
    size_t start = 0;
    // A final line without '\n' is still read, and a text ending in '\n' adds no empty line.
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = Trimmed(text.substr(start, end - start));
        start = end + 1;
        ++lineNumber;
        if (line.empty() || line[0] == '*' || line[0] == '#') continue;
        // Until the first point is found, each line picks its own separator, so a header with
        // commas cannot force comma splitting on a semicolon file; afterwards the first point's
        // separator holds for every line.
        const Separator sep = separator.value_or(
            line.find(';') != std::string_view::npos    ? Separator::semicolon
            : line.find('\t') != std::string_view::npos ? Separator::tab
                                                        : Separator::commaOrBlank);
        const Split split = SplitLine(line, sep);
        const bool decimalComma = sep != Separator::commaOrBlank;
        std::vector<double> values;
        bool numbers = true;
        for (const std::string_view field : split.fields) {
            const std::optional<double> value = Number(field, decimalComma);
            numbers = numbers && value.has_value();
            // A field that is no number still gets a 0, so values keeps one entry per field;
            // numbers records the failure.
            values.push_back(value.value_or(0));
        }
        // This check comes before the header test, so even a line before the first point whose
        // numbers are split by both commas and blanks is refused rather than skipped as a header.
        if (numbers && split.mixed)
            return Refused(LineText(lineNumber,
                                    "commas and blanks both separate numbers: are "
                                    "the commas decimal commas? A file with decimal "
                                    "commas must separate its fields with ';' or tabs"));
        if (!separator) {
            // Before the first point, any line that is no point is a header line.
            if (!numbers || values.size() < 2 || values.size() > 3) continue;
            separator = sep;
            columns = values.size();
        } else if (!numbers) {
            return Refused(LineText(lineNumber, "not numbers"));
        } else if (values.size() != columns) {
            return Refused(LineText(lineNumber, std::to_string(values.size()) +
                                                    " numbers where the first point has " +
                                                    std::to_string(columns)));
        }
        // Zero and negative frequencies are refused, since the grid works in log2 frequency.
        if (values[0] <= 0) return Refused(LineText(lineNumber, "a frequency is above 0 Hz"));
        if (!m.freqs.empty() && values[0] <= m.freqs.back())
            return Refused(LineText(lineNumber, "frequencies not increasing"));
        // The count is checked before the push, so exactly kMaxMeasurementPoints points are
        // accepted and one more is refused.
        if (m.freqs.size() == kMaxMeasurementPoints)
            return Refused(LineText(
                lineNumber, "more than " + std::to_string(kMaxMeasurementPoints) + " points"));
        m.freqs.push_back(values[0]);
        m.levels.push_back(values[1]);
        if (columns == 3) m.phases.push_back(values[2]);
    }
    if (m.freqs.empty()) return Refused("no points: no line holds \"frequency level [phase]\"");
    read.ok = true;
    return read;
}

MeasurementRead ReadMeasurementFile(const std::string& path)
{
    struct stat info
    {};
    // Directories and other non-regular files are refused before any open.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return Refused("cannot read " + path);
    // Refused on stat's size before a byte is read.
    if (static_cast<std::uintmax_t>(info.st_size) > kMaxMeasurementBytes)
        return Refused(path + " is larger than 16 MB: no measurement");
    std::ifstream in(path, std::ios::binary);
    if (!in) return Refused("cannot read " + path);
    std::string text;
    text.reserve(static_cast<size_t>(info.st_size));
    // Read at most one byte past the limit: a file that grew meanwhile is still refused.
    text.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) return Refused("cannot read " + path);
    if (text.size() > kMaxMeasurementBytes)
        return Refused(path + " is larger than 16 MB: no measurement");
    MeasurementRead read = ParseMeasurement(text);
    if (!read.ok) read.message = path + ": " + read.message;
    return read;
}

namespace {

// Level in dB at log2 frequency u, linear in log frequency between points, held at the ends.
double LevelAt(const std::vector<double>& u, const std::vector<double>& levels, double x)
{
    // Example: points at 100 Hz, 0 dB and 200 Hz, 6 dB; at 141.4 Hz x lies halfway in log2, t =
    // 0.5, giving 3 dB.
    if (x <= u.front()) return levels.front();
    if (x >= u.back()) return levels.back();
    // x is strictly inside the range here, so k, the first point above x, lies between 1 and the
    // last index.
    const size_t k = static_cast<size_t>(std::upper_bound(u.begin(), u.end(), x) - u.begin());
    const double t = (x - u[k - 1]) / (u[k] - u[k - 1]);
    return levels[k - 1] + t * (levels[k] - levels[k - 1]);
}

// The mean power over [a, b] (log2 frequency, inside the measured range) of the power curve
// linear between points; the exact integral of that piecewise-linear curve.
double MeanPower(const std::vector<double>& u, const std::vector<double>& power, double a, double b)
{
    auto powerAt = [&](double x) {
        if (x <= u.front()) return power.front();
        if (x >= u.back()) return power.back();
        const size_t k = static_cast<size_t>(std::upper_bound(u.begin(), u.end(), x) - u.begin());
        const double t = (x - u[k - 1]) / (u[k] - u[k - 1]);
        return power[k - 1] + t * (power[k] - power[k - 1]);
    };
    // A window of zero width, as when both ends were clamped to the same end of the measured
    // range, gives the power at that point.
    if (b - a <= 0) return powerAt(a);
    double area = 0;
    double x0 = a, p0 = powerAt(a);
    // k starts at the first point above a; a trapezoid is added for each point strictly inside the
    // window, and the last one closes at b.
    size_t k = static_cast<size_t>(std::upper_bound(u.begin(), u.end(), a) - u.begin());
    for (; k < u.size() && u[k] < b; ++k) {
        area += (u[k] - x0) * (p0 + power[k]) / 2;
        x0 = u[k];
        p0 = power[k];
    }
    const double pb = powerAt(b);
    area += (b - x0) * (p0 + pb) / 2;
    return area / (b - a);
}

std::string HzText(double hz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g Hz", hz);
    return text;
}

} // namespace

GridMeasurement MeasurementOnGrid(const Measurement& measurement, Smoothing smoothing)
{
    GridMeasurement grid;
    const size_t n = measurement.freqs.size();
    if (n == 0) return grid;
    std::vector<double> u(n), power;
    for (size_t k = 0; k < n; ++k)
        u[k] = std::log2(measurement.freqs[k]);
    // Half of 1/N octave on each side: sixth gives 1/12 octave either way.
    const double halfWidth = smoothing == Smoothing::none ? 0 : 0.5 / static_cast<int>(smoothing);
    if (halfWidth > 0) {
        power.resize(n);
        for (size_t k = 0; k < n; ++k)
            power[k] = std::pow(10.0, measurement.levels[k] / 10);
    }
    for (size_t i = 0; i < kGridCount; ++i) {
        const double x = std::log2(kGridFreqs[i]);
        // A single point has no interval to integrate over, so LevelAt holds its level at every
        // grid point.
        if (halfWidth == 0 || n == 1) {
            grid.levels[i] = LevelAt(u, measurement.levels, x);
            continue;
        }
        // A grid point beyond the measured range clamps both ends to the same point, which yields
        // that end's level.
        const double a = std::clamp(x - halfWidth, u.front(), u.back());
        const double b = std::clamp(x + halfWidth, u.front(), u.back());
        // The floor keeps log10 finite when the mean power underflows to zero.
        grid.levels[i] = 10 * std::log10(std::max(MeanPower(u, power, a, b), 1e-300));
    }
    const double first = measurement.freqs.front(), last = measurement.freqs.back();
    std::vector<std::string> notes;
    // Both notes can apply at once: a measurement from 10 Hz to 10 kHz starts below the grid and
    // stops short of its top.
    if (first > kGridFreqs.front() || last < kGridFreqs.back())
        notes.push_back("measured from " + HzText(first) + " to " + HzText(last) +
                        ": the graph holds the end levels beyond");
    if (first < kGridFreqs.front() || last > kGridFreqs.back())
        notes.push_back("points outside " + HzText(kGridFreqs.front()) + " to " +
                        HzText(kGridFreqs.back()) + " are clipped");
    for (size_t k = 0; k < notes.size(); ++k)
        grid.note += (k ? "; " : "") + notes[k];
    return grid;
}

std::string ResponseText(const GridCurve& levels, std::string_view title)
{
    std::string text = "* " + std::string(title) + "\n* Freq(Hz) SPL(dB)\n";
    for (size_t i = 0; i < kGridCount; ++i) {
        char line[64];
        // The '*' lines above are comments to ParseMeasurement, so this text reads back as
        // two-column points.
        std::snprintf(line, sizeof line, "%.3f %.3f\n", kGridFreqs[i], levels[i]);
        text += line;
    }
    return text;
}

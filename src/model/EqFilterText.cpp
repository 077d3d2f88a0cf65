/*
 * Reads filter lists written as text into processor steps, and writes a channel's bands back out
 * in the same form. Parse splits the text into lines and keeps those SplitFilterLine recognises.
 * It decides once whether the list is numbered as the channel's bands, then hands each usable
 * filter to Quantise, which clamps values to the step ranges and adds a note for each value it
 * changed. Apply then fills each band with the filter FilterOfBand picks and bypasses the rest. It
 * goes through SetBandSteps so that only differing values reach the setters, and it recalculates
 * the curve only when something changed.
 */
#include "model/EqFilterText.h"

#include "model/Audio_Channel.h"
#include "model/DataDefine.h"
#include "response/Filter.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

namespace {

// Each char is cast through unsigned char because std::toupper is undefined for negative values
// other than EOF.
std::string Upper(std::string_view text)
{
    std::string upper(text);
    for (char& ch : upper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return upper;
}

// A number at the start of a token, whatever the locale ("12dB" reads 12); empty when the token
// starts with none or it is not finite.
std::optional<double> LeadingNumber(std::string_view token)
{
    // std::from_chars does not accept a leading '+', so "+3.0" would otherwise read as no number.
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (ec != std::errc() || end == token.data() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Splits on spaces, tabs and carriage returns, so a CRLF line ending leaves no '\r' in the last
// token; runs of separators never yield empty tokens.
std::vector<std::string_view> Tokens(std::string_view text)
{
    std::vector<std::string_view> tokens;
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(" \t\r", at);
        if (start == std::string_view::npos) break;
        const size_t end = std::min(text.find_first_of(" \t\r", start), text.size());
        tokens.push_back(text.substr(start, end - start));
        at = end;
    }
    return tokens;
}

// One "Filter" line taken apart: the values as written, and the texts they were written as.
struct FilterLine
{
    std::string label;         // "Filter 7"
    std::optional<int> number; // 7; empty when the line carries none or not a whole one
    bool on = false;
    std::string type;                 // "PK", "LS", ... upper case
    std::optional<double> shelfSlope; // "LS 6dB"
    std::optional<double> fc, gain, q, bw;
    std::string fcText, gainText, qText, bwText;
    // False when the state word is neither ON nor OFF, when nothing follows the colon, or when a
    // key's value does not start with a number; Parse then notes the line and skips it.
    bool understood = true;
};

bool IsKey(const std::string& upper)
{
    return upper == "FC" || upper == "GAIN" || upper == "Q" || upper == "BW";
}

// "Filter", an optional number and a colon start a filter line; anything else ("Filter
// Settings file") is not one.
std::optional<FilterLine> SplitFilterLine(std::string_view line, int ordinal)
{
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    line.remove_prefix(start);
    // Compared case-blind, so "filter 2:" starts a line as well.
    if (line.size() < 6 || Upper(line.substr(0, 6)) != "FILTER") return std::nullopt;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view number = line.substr(6, colon - 6);
    const auto digits = Tokens(number);
    // Between the word and the colon there must be nothing or a single token starting with a
    // number; two words or a non-number mean the line is not a filter line.
    if (digits.size() > 1 || (digits.size() == 1 && !LeadingNumber(digits[0]))) return std::nullopt;

    FilterLine f;
    // A line without a number is labelled with its ordinal among the filter lines found so far, so
    // its notes still name it.
    f.label = "Filter " + (digits.empty() ? std::to_string(ordinal) : std::string(digits[0]));
    // Only a whole number below a million becomes the number; "Filter 2.5:" keeps its label, but
    // without a number the list cannot count as numbered bands.
    if (const auto n = digits.empty() ? std::nullopt : LeadingNumber(digits[0]);
        n && *n == std::floor(*n) && std::abs(*n) < 1e6)
        f.number = static_cast<int>(*n);
    const auto tokens = Tokens(line.substr(colon + 1));
    if (tokens.empty()) {
        f.understood = false;
        return f;
    }
    const std::string state = Upper(tokens[0]);
    f.understood = state == "ON" || state == "OFF";
    f.on = state == "ON";
    size_t i = 1;
    // The token after the state is the type unless it is already a key, so "ON Fc 100 ..." leaves
    // the type empty and Parse treats the line as unused.
    if (i < tokens.size() && !IsKey(Upper(tokens[i]))) f.type = Upper(tokens[i++]);
    // A shelf's slope follows its type: "6dB", "12dB", "12.0 dB".
    for (; i < tokens.size() && !IsKey(Upper(tokens[i])); ++i)
        if (!f.shelfSlope) f.shelfSlope = LeadingNumber(tokens[i]);
    // Takes the token after the key as its value, first stepping over an "Oct" unit. A key at the
    // end of the line leaves both the value and its text unset. i is left on the value token, so
    // the outer loop goes on after it.
    auto value = [&](std::optional<double>& into, std::string& text) {
        if (i + 1 < tokens.size() && Upper(tokens[i + 1]) == "OCT") ++i; // "BW Oct 0.50"
        if (i + 1 >= tokens.size()) return;
        text = std::string(tokens[++i]);
        into = LeadingNumber(text);
        if (!into) f.understood = false;
    };
    // Tokens that are not keys, such as the units "Hz" and "dB", are passed over.
    for (; i < tokens.size(); ++i) {
        const std::string key = Upper(tokens[i]);
        if (key == "FC") {
            value(f.fc, f.fcText);
            // A following "kHz" scales the value: "Fc 1.5 kHz" gives 1500. The unit token itself
            // is then passed over like any other non-key.
            if (f.fc && i + 1 < tokens.size() && Upper(tokens[i + 1]) == "KHZ") *f.fc *= 1000;
        } else if (key == "GAIN") {
            value(f.gain, f.gainText);
        } else if (key == "Q") {
            value(f.q, f.qText);
        } else if (key == "BW") {
            value(f.bw, f.bwText);
        }
    }
    return f;
}

// Gives -1 for any other type; Parse reports it as not offered.
int TypeOf(const std::string& type)
{
    if (type == "PK" || type == "PEQ") return CFilter::peaking;
    if (type == "LS" || type == "LSC" || type == "LSQ") return CFilter::lowShelf;
    if (type == "HS" || type == "HSC" || type == "HSQ") return CFilter::highShelf;
    return -1;
}

// The bandwidth step whose Q in the Q table is nearest (on a logarithmic scale, as bandwidths
// go).
int StepOfNearestQ(double q)
{
    // Compares |log(q / entry)|, the distance by ratio. Only a strictly smaller distance replaces
    // best, so a tie keeps the lower step. q must be positive, which Quantise checks before
    // calling.
    const auto& table = QTable();
    int best = 0;
    for (int s = 1; s < kQTableSize; ++s)
        if (std::abs(std::log(q / table[static_cast<size_t>(s)])) <
            std::abs(std::log(q / table[static_cast<size_t>(best)])))
            best = s;
    return best;
}

// %g drops trailing zeros, so 12 prints "12" and 1500 prints "1500".
std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string Note(const FilterLine& f, const std::string& what)
{
    return f.label + ": " + what;
}

std::string OutOfRange(const FilterLine& f, const std::string& what, const std::string& taken)
{
    return Note(f, what + " is out of range; taken as " + taken);
}

// The filter in steps, with a note for each value that had to change; empty when it cannot be
// taken at all (the note says why).
std::optional<EqBandSteps> Quantise(const FilterLine& f, int type, std::vector<std::string>& notes)
{
    const bool shelf = type != CFilter::peaking;
    // A shelf needs only Fc and Gain; its slope falls back to 12 dB when none was written.
    if (!f.fc || !f.gain || (!shelf && !f.q && !f.bw)) {
        notes.push_back(Note(f, shelf ? "needs Fc and Gain; not taken"
                                      : "needs Fc, Gain and Q or BW; not taken"));
        return std::nullopt;
    }
    EqBandSteps band;
    band.type = type;
    // The inner clamp keeps a huge value within int range for lround. Rounding comes before the
    // range clamp, so 19999.6 Hz becomes 20000 without a note, while 20000.5 and above is noted.
    band.freq =
        std::clamp(static_cast<int>(std::lround(std::clamp(*f.fc, -1e6, 1e6))), kFreqMin, kFreqMax);
    if (*f.fc < kFreqMin - 0.5 || *f.fc >= kFreqMax + 0.5)
        notes.push_back(OutOfRange(f, "Fc " + Number(*f.fc) + " Hz", FreqText(band.freq) + " Hz"));
    // The inverse of EqGainDb: -3.0 dB gives (-3 + 30) x 10 = 270. Anything outside -30 to +15 dB
    // is clamped to 0 or 450, and because the clamped step then differs from the code, it is
    // noted.
    const double gainCode = std::round((std::clamp(*f.gain, -1e6, 1e6) + 30) * 10);
    band.gainStep = static_cast<int>(std::clamp(gainCode, 0.0, double(kEqGainStepMax)));
    if (gainCode != band.gainStep)
        notes.push_back(
            OutOfRange(f, "gain " + f.gainText + " dB", EqGainText(band.gainStep) + " dB"));
    if (shelf) {
        const double slope = f.shelfSlope.value_or(12);
        // Slopes below 9 dB take the 6 dB step and the rest take 12 dB, so "9dB" becomes 12 dB
        // with a note; only exactly 6 or 12 pass without one.
        band.slope = slope < 9 ? 0 : 1;
        if (slope != 6 && slope != 12)
            notes.push_back(Note(f, "slope " + Number(slope) + " dB not offered; taken as " +
                                        CFilter::ShelfSlopeName(band.slope)));
        if (f.q)
            notes.push_back(Note(f, "Q " + f.qText + " not taken (the shelves have fixed slopes)"));
        return band;
    }
    const auto& table = QTable();
    if (f.q) {
        // A positive Q is needed for the logarithm in StepOfNearestQ.
        if (*f.q <= 0) {
            notes.push_back(Note(f, "Q " + f.qText + " not understood; not taken"));
            return std::nullopt;
        }
        band.bandwidthStep = StepOfNearestQ(*f.q);
        // The half-thousandth margin matches the table's three-decimal rounding, so a Q written as
        // a table end value is not called out of range.
        if (*f.q > table.front() + 0.0005 || *f.q < table.back() - 0.0005)
            notes.push_back(OutOfRange(f, "Q " + f.qText, QText(band.bandwidthStep)));
    } else {
        // The inverse of BandwidthOctaves: 0.50 octaves gives (0.50 - 0.05) / 0.01 = 45. Here f.bw
        // is set, because the check above requires Q or BW for a peaking band.
        const double code = std::round((std::clamp(*f.bw, -1e6, 1e6) - 0.05) / 0.01);
        band.bandwidthStep = static_cast<int>(std::clamp(code, 0.0, double(kBandwidthStepMax)));
        if (code != band.bandwidthStep)
            notes.push_back(OutOfRange(f, "BW " + f.bwText + " octaves",
                                       BandwidthText(band.bandwidthStep) + " octaves"));
    }
    return band;
}

// Calls the setter only when the value differs, so an unchanged value is left unmarked; returns
// whether it called it.
bool SetIfDiffers(int now, int wanted, CFilter& band, void (CFilter::*setter)(int))
{
    if (now == wanted) return false;
    (band.*setter)(wanted);
    return true;
}

std::vector<FilterLine> FilterLines(std::string_view text)
{
    std::vector<FilterLine> lines;
    while (!text.empty()) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, end);
        // The min keeps the prefix removal inside the text when the last line has no newline.
        text.remove_prefix(std::min(end + 1, text.size()));
        if (auto f = SplitFilterLine(line, static_cast<int>(lines.size()) + 1))
            lines.push_back(std::move(*f));
    }
    return lines;
}

// A list of a channel's bands: every filter numbered 1 to 6, no number twice.
bool NumberedAsBands(const std::vector<FilterLine>& lines, int bands)
{
    // Every line counts, not-understood and unused ones included. A single missing, out-of-range
    // or repeated number makes the whole list unnumbered, and an empty list is never numbered.
    std::vector<bool> seen(static_cast<size_t>(bands), false);
    for (const FilterLine& f : lines) {
        if (!f.number || *f.number < 1 || *f.number > bands) return false;
        if (seen[static_cast<size_t>(*f.number - 1)]) return false;
        seen[static_cast<size_t>(*f.number - 1)] = true;
    }
    return !lines.empty();
}

bool Unused(const FilterLine& f)
{
    // An empty type also covers a line whose first token after the state is a key.
    return f.type.empty() || f.type == "NONE";
}

} // namespace

EqImport CEqFilterText::Parse(std::string_view text)
{
    EqImport result;
    const std::vector<FilterLine> lines = FilterLines(text);
    const bool numbered = NumberedAsBands(lines, kBands);
    for (const FilterLine& f : lines) {
        if (!f.understood) {
            result.notes.push_back(Note(f, "not understood; not taken"));
            continue;
        }
        // An unused slot, or a filter switched off in a list that is not the channel's bands:
        // nothing to take. A switched-off band of a numbered list keeps the list's values when
        // it has them; otherwise it is switched off as it is.
        if (Unused(f) || (!f.on && (!numbered || !f.fc || !f.gain))) continue;
        const int type = TypeOf(f.type);
        if (type < 0) {
            result.notes.push_back(Note(f, f.type + " filters are not offered; not taken"));
            continue;
        }
        // Only filters actually taken count toward the six; skipped lines and failed quantisations
        // do not.
        if (static_cast<int>(result.bands.size()) == kBands) {
            result.notes.push_back(Note(f, "more than six filters; not taken"));
            continue;
        }
        if (auto band = Quantise(f, type, result.notes)) {
            band->on = f.on;
            // Numbers are unique in a numbered list, so no two filters aim at the same band; in
            // any other list band stays -1 and FilterOfBand places filters by position.
            if (numbered) band->band = *f.number - 1;
            result.bands.push_back(*band);
        }
    }
    return result;
}

namespace {

// The filter that fills band j: the one numbered j + 1, or else the list's (j + 1)-th.
const EqBandSteps* FilterOfBand(const EqImport& import, int j)
{
    for (const EqBandSteps& band : import.bands)
        if (band.band == j) return &band;
    if (j < static_cast<int>(import.bands.size()) && import.bands[static_cast<size_t>(j)].band < 0)
        return &import.bands[static_cast<size_t>(j)];
    return nullptr;
}

} // namespace

std::string CEqFilterText::Write(const CAudio_Channel& channel)
{
    static constexpr const char* kTypes[] = {"PK", "LS", "HS"};
    std::ostringstream out;
    out << "Filter Settings file\n\n";
    for (int j = 0; j < std::min(kBands, channel.BandCount()); ++j) {
        const CFilter& band = channel.Band(j);
        // The clamp keeps the index inside the three entries of kTypes.
        const int type = std::clamp(band.Type(), 0, 2);
        out << "Filter " << j + 1 << ": " << (band.Bypass() ? "OFF " : "ON ") << kTypes[type];
        if (type != CFilter::peaking) out << ' ' << CFilter::ShelfSlopeName(band.Slope());
        // Gain and Q are written in their display forms, which Parse reads back: "-3.0" gives gain
        // step 270 again.
        out << " Fc " << band.Freq() << " Hz Gain " << EqGainText(band.GainCode()) << " dB";
        if (type == CFilter::peaking) out << " Q " << QText(band.BandwidthCode());
        out << '\n';
    }
    return out.str();
}

bool SetBandSteps(CFilter& band, const EqBandSteps& steps)
{
    bool changed = SetIfDiffers(band.Type(), steps.type, band, &CFilter::SetType);
    changed |= SetIfDiffers(band.Freq(), steps.freq, band, &CFilter::SetFreq);
    changed |= SetIfDiffers(band.GainCode(), steps.gainStep, band, &CFilter::SetGainStep);
    if (steps.type == CFilter::peaking)
        changed |= SetIfDiffers(band.BandwidthCode(), steps.bandwidthStep, band,
                                &CFilter::SetBandwidthStep);
    else
        changed |= SetIfDiffers(band.Slope(), steps.slope, band, &CFilter::SetSlope);
    // Set last, and raised for a flat gain as well: an ON band at gain step 300 (0.0 dB) ends up
    // bypassed.
    const int bypass = !steps.on || steps.gainStep == kEqGainStepZeroDb ? 1 : 0;
    changed |= SetIfDiffers(band.Bypass(), bypass, band, &CFilter::SetBypass);
    return changed;
}

bool CEqFilterText::Apply(const EqImport& import, CAudio_Channel& channel)
{
    bool changed = false;
    // A channel with fewer than six bands ignores the extra filters; bands past the sixth are
    // never touched.
    const int count = std::min(kBands, channel.BandCount());
    for (int j = 0; j < count; ++j) {
        CFilter& band = channel.Band(j);
        const EqBandSteps* filter = FilterOfBand(import, j);
        if (!filter) {
            // Only the bypass changes; the band keeps its other values.
            changed |= SetIfDiffers(band.Bypass(), 1, band, &CFilter::SetBypass);
            continue;
        }
        changed |= SetBandSteps(band, *filter);
    }
    // The curve is recalculated once, after all bands are set, and only when some setter was
    // called.
    if (changed) channel.CalcCurve();
    return changed;
}

/*
 * Turns a working set's editable values into text names and back, all through one table of fields.
 * Each field row has a scope, a form, a scale or a list of words, and get/set functions. Locate
 * splits a name such as "CH3.eq2.freq" into a Place: the channel, the section and the table row.
 * Show renders that row's step as the editor's text, and Parse turns "NAME=VALUE" into a step
 * without touching the data. ParseAll then reconciles bandwidth given twice in one call, and Apply
 * writes a checked step through the records' setters only when it differs. Names is built from the
 * same table, so every name it lists can be located.
 */
#include "device/ParameterNames.h"

#include "model/Audio_Data.h"
#include "model/DataDefine.h"
#include "model/Latin1.h"
#include "model/NumScale.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// Where a field lives: on every channel, on outputs only, on each of the six equaliser bands,
// or on each of the two crossover sections of an output.
enum class Scope { channel, output, band, crossover };
// How a value is written: a number on a scale, one of a few words, a channel name, or the
// inputs an output takes.
enum class Form { scale, choice, name, sources };

// Locate reads the band number as one digit from '1', so names run eq1 to eq6 and Names generates
// exactly these.
constexpr int kBandsPerChannel = 6;
// The length of every choices array. Unused slots stay empty string_views, which ChoiceList and
// Parse skip; limit.release fills all six.
constexpr size_t kMaxChoices = 6;

// One row of kFields. get and set stay null for the name and sources forms, which Show, Parse and
// Apply handle without calling them. The CFilter pointer is null for channel and output rows, and
// only band and crossover rows dereference it.
struct Field
{
    std::string_view suffix;
    Scope scope;
    Form form;
    NumScale scale{};
    std::array<std::string_view, kMaxChoices> choices{};
    // Returns the value's step, or a choice row's index into choices.
    int (*get)(const CAudio_Channel&, const CFilter*) = nullptr;
    void (*set)(CAudio_Channel&, CFilter*, int) = nullptr;
};

// An unchecked downcast. Output-only rows, crossover sections and src are only reachable through
// Locate for outputs, so these casts are only reached for output channels.
const CAudio_OutData& AsOutput(const CAudio_Channel& channel)
{
    return static_cast<const CAudio_OutData&>(channel);
}
CAudio_OutData& AsOutput(CAudio_Channel& channel)
{
    return static_cast<CAudio_OutData&>(channel);
}

// The scales of the editors' edit fields, value for value.
constexpr NumScale kGainScale{
    .kind = kNumLinear, .minimum = 0, .maximum = kGainStepMax, .stepSize = 0.1, .offset = 40.0};
constexpr NumScale kDelayScale{.kind = kNumDelayMs, .minimum = 0, .maximum = kDelayStepMax};
constexpr NumScale kFreqScale{.kind = kNumInteger, .minimum = kFreqMin, .maximum = kFreqMax};
constexpr NumScale kBandwidthScale{
    .kind = kNumBandwidth, .minimum = 0, .maximum = kBandwidthStepMax};
// Bandwidth and Q share the same step range and the same getter and setter. They are two spellings
// of one step, which is why ParseAll has to reconcile them.
constexpr NumScale kQScale{.kind = kNumQ, .minimum = 0, .maximum = kBandwidthStepMax};
constexpr NumScale kEqGainScale{
    .kind = kNumLinear, .minimum = 0, .maximum = kEqGainStepMax, .stepSize = 0.1, .offset = 30.0};
constexpr NumScale kThresholdScale{
    .kind = kNumSigned, .minimum = 0, .maximum = kThresholdStepMax, .stepSize = 0.1};
constexpr NumScale kAttackScale{.kind = kNumAttack, .minimum = 0, .maximum = kAttackStepMax};
// The crossover frequency row in kFields carries this scale; ScaleAt substitutes kLowPassScale for
// the lp section.
constexpr NumScale kHighPassScale{.kind = kNumHighPass, .minimum = kFreqMin, .maximum = kFreqMax};
constexpr NumScale kLowPassScale{.kind = kNumLowPass, .minimum = kFreqMin, .maximum = kFreqMax};

// Index 0 is "no" and 1 is "yes". Mute's get maps On() true to 0, so "mute=no" means the channel
// is on.
constexpr std::array<std::string_view, kMaxChoices> kNoYes{"no", "yes"};

// One table, in the order the names are listed: a channel's own values, each band's, each
// crossover section's, then the output's limiter and routing.
constexpr std::array<Field, 20> kFields{{
    {.suffix = "name", .scope = Scope::channel, .form = Form::name},
    {.suffix = "gain",
     .scope = Scope::channel,
     .form = Form::scale,
     .scale = kGainScale,
     .get = [](const CAudio_Channel& c, const CFilter*) { return c.Gain(); },
     .set = [](CAudio_Channel& c, CFilter*, int v) { c.SetGain(v); }},
    {.suffix = "mute",
     .scope = Scope::channel,
     .form = Form::choice,
     .choices = kNoYes,
     .get = [](const CAudio_Channel& c, const CFilter*) { return c.On() ? 0 : 1; },
     .set = [](CAudio_Channel& c, CFilter*, int v) { c.SetOn(v ? 0 : 1); }},
    {.suffix = "polarity",
     .scope = Scope::channel,
     .form = Form::choice,
     .choices = {"-", "+"},
     .get = [](const CAudio_Channel& c, const CFilter*) { return c.Polarity() ? 1 : 0; },
     .set = [](CAudio_Channel& c, CFilter*, int v) { c.SetPolarity(v); }},
    {.suffix = "delay",
     .scope = Scope::channel,
     .form = Form::scale,
     .scale = kDelayScale,
     .get = [](const CAudio_Channel& c, const CFilter*) { return c.Delay(); },
     .set = [](CAudio_Channel& c, CFilter*, int v) { c.SetDelay(v); }},
    {.suffix = "type",
     .scope = Scope::band,
     .form = Form::choice,
     .choices = {"PEQ", "Lo_Shf", "Hi_Shf"},
     .get = [](const CAudio_Channel&, const CFilter* f) { return f->Type(); },
     .set = [](CAudio_Channel&, CFilter* f, int v) { f->SetType(v); }},
    {.suffix = "freq",
     .scope = Scope::band,
     .form = Form::scale,
     .scale = kFreqScale,
     .get = [](const CAudio_Channel&, const CFilter* f) { return f->Freq(); },
     .set = [](CAudio_Channel&, CFilter* f, int v) { f->SetFreq(v); }},
    {.suffix = "bw",
     .scope = Scope::band,
     .form = Form::scale,
     .scale = kBandwidthScale,
     .get = [](const CAudio_Channel&, const CFilter* f) { return f->BandwidthCode(); },
     .set = [](CAudio_Channel&, CFilter* f, int v) { f->SetBandwidthStep(v); }},
    {.suffix = "q",
     .scope = Scope::band,
     .form = Form::scale,
     .scale = kQScale,
     .get = [](const CAudio_Channel&, const CFilter* f) { return f->BandwidthCode(); },
     .set = [](CAudio_Channel&, CFilter* f, int v) { f->SetBandwidthStep(v); }},
    {.suffix = "gain",
     .scope = Scope::band,
     .form = Form::scale,
     .scale = kEqGainScale,
     .get = [](const CAudio_Channel&, const CFilter* f) { return f->GainCode(); },
     .set = [](CAudio_Channel&, CFilter* f, int v) { f->SetGainStep(v); }},
    {.suffix = "slope",
     .scope = Scope::band,
     .form = Form::choice,
     .choices = {"6", "12"},
     .get = [](const CAudio_Channel&, const CFilter* f) { return f->Slope(); },
     .set = [](CAudio_Channel&, CFilter* f, int v) { f->SetSlope(v); }},
    {.suffix = "bypass",
     .scope = Scope::band,
     .form = Form::choice,
     .choices = kNoYes,
     .get = [](const CAudio_Channel&, const CFilter* f) { return f->Bypass() ? 1 : 0; },
     .set = [](CAudio_Channel&, CFilter* f, int v) { f->SetBypass(v); }},
    // The frequency's scale is the high-pass or low-pass one, chosen by the section.
    {.suffix = "freq",
     .scope = Scope::crossover,
     .form = Form::scale,
     .scale = kHighPassScale,
     .get = [](const CAudio_Channel&, const CFilter* f) { return f->Freq(); },
     .set = [](CAudio_Channel&, CFilter* f, int v) { f->SetFreq(v); }},
    {.suffix = "family",
     .scope = Scope::crossover,
     .form = Form::choice,
     .choices = {"L_R", "Bessel", "ButtWorth"},
     .get = [](const CAudio_Channel&, const CFilter* f) { return f->Family(); },
     .set = [](CAudio_Channel&, CFilter* f, int v) { f->SetFamily(v); }},
    {.suffix = "slope",
     .scope = Scope::crossover,
     .form = Form::choice,
     .choices = {"12", "18", "24", "48"},
     .get = [](const CAudio_Channel&, const CFilter* f) { return f->Slope(); },
     .set = [](CAudio_Channel&, CFilter* f, int v) { f->SetSlope(v); }},
    {.suffix = "bypass",
     .scope = Scope::crossover,
     .form = Form::choice,
     .choices = kNoYes,
     .get = [](const CAudio_Channel&, const CFilter* f) { return f->Bypass() ? 1 : 0; },
     .set = [](CAudio_Channel&, CFilter* f, int v) { f->SetBypass(v); }},
    {.suffix = "limit.threshold",
     .scope = Scope::output,
     .form = Form::scale,
     .scale = kThresholdScale,
     .get = [](const CAudio_Channel& c, const CFilter*) { return AsOutput(c).LimThreshold(); },
     .set = [](CAudio_Channel& c, CFilter*, int v) { AsOutput(c).SetLimThreshold(v); }},
    {.suffix = "limit.attack",
     .scope = Scope::output,
     .form = Form::scale,
     .scale = kAttackScale,
     .get = [](const CAudio_Channel& c, const CFilter*) { return AsOutput(c).LimAttack(); },
     .set = [](CAudio_Channel& c, CFilter*, int v) { AsOutput(c).SetLimAttack(v); }},
    {.suffix = "limit.release",
     .scope = Scope::output,
     .form = Form::choice,
     .choices = {"2X", "4X", "6X", "8X", "16X", "32X"},
     .get = [](const CAudio_Channel& c, const CFilter*) { return AsOutput(c).LimRelease(); },
     .set = [](CAudio_Channel& c, CFilter*, int v) { AsOutput(c).SetLimRelease(v); }},
    {.suffix = "src", .scope = Scope::output, .form = Form::sources},
}};

// A name taken apart: the channel, the section (a band 0 to 5, or the high-pass or low-pass)
// and the field.
struct Place
{
    bool input = false;
    int channel = 0;
    // none for channel and output rows; SectionAt then yields nullptr.
    enum Section { none, eqBand, highPass, lowPass } section = none;
    // Zero-based, and meaningful only when section is eqBand.
    int band = 0;
    // Points into kFields; a Place returned by Locate always has it set.
    const Field* field = nullptr;
};

// Index 0 gives "CHA" for an input and "CH1" for an output; Locate reads the same single letter or
// digit back.
std::string ChannelName(bool input, int index)
{
    return std::string("CH") + static_cast<char>(input ? 'A' + index : '1' + index);
}

// Example "CH3.eq2.freq": the letter '3' makes an output with channel 2, and the rest "eq2.freq"
// gives band 1 with rest "freq". Scope band then matches the band freq row. Any failure returns
// nullopt, never a partial Place.
std::optional<Place> Locate(const PanelFamily& family, std::string_view name)
{
    // Five characters is "CHx." plus at least one character of field name.
    if (name.size() < 5 || name.substr(0, 2) != "CH" || name[3] != '.') return std::nullopt;
    Place place;
    const char letter = name[2];
    place.input = letter >= 'A' && letter <= 'D';
    place.channel = place.input ? letter - 'A' : letter - '1';
    // The channel is computed before this check; a letter that is neither A to D nor 1 to 8 is
    // refused here.
    if (!place.input && !(letter >= '1' && letter <= '8')) return std::nullopt;
    // Refuses channels the model lacks, for example "CHD" on a family with fewer than four inputs.
    if (place.channel >= (place.input ? family.inputs : family.outputs)) return std::nullopt;
    std::string_view rest = name.substr(4);
    Scope scope = place.input ? Scope::channel : Scope::output;
    // Needs at least one character after "eqN.", and N from '1' to '6'.
    if (rest.size() > 4 && rest.substr(0, 2) == "eq" && rest[3] == '.' && rest[2] >= '1' &&
        rest[2] < '1' + kBandsPerChannel) {
        place.section = Place::eqBand;
        place.band = rest[2] - '1';
        scope = Scope::band;
        rest = rest.substr(4);
    } else if (!place.input && (rest.substr(0, 3) == "hp." || rest.substr(0, 3) == "lp.")) {
        place.section = rest[0] == 'h' ? Place::highPass : Place::lowPass;
        scope = Scope::crossover;
        rest = rest.substr(3);
    }
    // The suffixes gain, freq, slope and bypass each appear more than once, so the scope decides
    // which row a name reaches. The first fitting row wins.
    for (const Field& field : kFields) {
        // Outputs also take every channel-scope row (name, gain, mute and the rest), just as Names
        // lists them.
        const bool fits =
            field.scope == scope || (scope == Scope::output && field.scope == Scope::channel);
        if (fits && field.suffix == rest) {
            place.field = &field;
            return place;
        }
    }
    return std::nullopt;
}

// A template so that a const channel yields a const CFilter* and a mutable one a CFilter*. The
// return type follows Band(0)'s constness.
template <class Channel>
auto SectionAt(Channel& channel, const Place& place) -> decltype(&channel.Band(0))
{
    switch (place.section) {
    case Place::eqBand:
        return &channel.Band(place.band);
    case Place::highPass:
        return &AsOutput(channel).HighPass();
    case Place::lowPass:
        return &AsOutput(channel).LowPass();
    case Place::none:
        break;
    }
    return nullptr;
}

NumScale ScaleAt(const Place& place)
{
    // Every field except the low-pass section's frequency uses its own row's scale.
    return place.section == Place::lowPass ? kLowPassScale : place.field->scale;
}

// Example: bits for A and C set gives "A+C", and no bit set gives "none". Only the first `inputs`
// bits are read, which SourcesOf parses back.
std::string SourcesText(const CAudio_OutData& output, int inputs)
{
    std::string text;
    for (int i = 0; i < inputs; ++i)
        if (output.Source(i)) text += std::string(text.empty() ? "" : "+") + char('A' + i);
    return text.empty() ? "none" : text;
}

// Case-insensitive, whole-word equality, so "YES", "peq" and "NONE" are accepted.
bool SameWord(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// For the band type row this gives "PEQ, Lo_Shf, Hi_Shf", used in the refusal text.
std::string ChoiceList(const Field& field)
{
    std::string list;
    for (std::string_view choice : field.choices)
        if (!choice.empty()) list += (list.empty() ? "" : ", ") + std::string(choice);
    return list;
}

// The whole text as one finite number (a script's value must not carry stray characters).
std::optional<double> WholeNumber(std::string_view text)
{
    // strtod would skip leading blanks, so they are refused here. end must reach the last
    // character, so "12dB" is refused, as are inf and nan. Callers only test whether a value came
    // back.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    const std::string terminated(text);
    char* end = nullptr;
    const double value = std::strtod(terminated.c_str(), &end);
    if (end != terminated.c_str() + terminated.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// The shown values of the steps nearest below and above a typed value that is no step (an
// attack between 0.9 and 1 ms): what the refusal offers instead.
std::string NearestSteps(const NumScale& scale, double typed)
{
    // Walks every step of the scale, reading the number from each step's shown text. It keeps the
    // largest value below the typed one and the smallest above. At either end of the range one
    // side may be missing, and then only one text is returned.
    std::optional<std::pair<double, int>> below, above;
    for (int step = scale.minimum; step <= scale.maximum; ++step) {
        const double value = NumLeadingNumber(NumText(scale, step));
        if (value < typed && (!below || value > below->first)) below = {value, step};
        if (value > typed && (!above || value < above->first)) above = {value, step};
    }
    std::string texts;
    for (const auto& nearest : {below, above})
        if (nearest) texts += (texts.empty() ? "" : " and ") + NumText(scale, nearest->second);
    return texts;
}

// A typed number on a scale: the step the editor's edit field takes, unless it is refused.
std::optional<int> ScaleStep(NumScale scale, std::string_view value, int temperature, bool delay,
                             std::string& why)
{
    // The set's temperature goes into the scale clamped to 0 to kTemperatureMax before
    // NumCommitTyped converts the text.
    scale.temperature = std::clamp(temperature, 0, kTemperatureMax);
    if (delay) {
        // A delay may be typed as the distance its sound travels, as on the delay page.
        for (auto [unit, kind] : {std::pair{"ms", kNumDelayMs}, std::pair{"cm", kNumDelayCm},
                                  std::pair{"ft", kNumDelayFt}}) {
            // "12.5cm" switches the kind to kNumDelayCm and leaves "12.5". The size check means a
            // bare "ms" is not stripped and fails as not a number. With no unit the kind stays
            // kNumDelayMs from kDelayScale.
            if (value.size() > 2 && value.substr(value.size() - 2) == unit) {
                scale.kind = kind;
                value.remove_suffix(2);
                break;
            }
        }
    }
    if (!WholeNumber(value)) {
        why = "not a number";
        return std::nullopt;
    }
    // Where the edit field would leave its step alone, the value is no step of the kind: the
    // field's owner keeps what it had, a script is told (it would otherwise "set" nothing).
    constexpr int kNoStep = INT_MIN;
    // INT_MIN is passed in as the current step; if it comes back unchanged, the typed value
    // matched no step.
    const NumCommit commit = NumCommitTyped(scale, kNoStep, value);
    // Range is checked first, so an out-of-range value gets the range text rather than the nearest
    // steps.
    if (commit.outOfRange) {
        why = std::string(kOutOfRangeText) + " (" + NumRangeText(scale) + ")";
        return std::nullopt;
    }
    if (commit.step == kNoStep) {
        why = "not a step of this value (the nearest are " +
              NearestSteps(scale, NumLeadingNumber(value)) + ")";
        return std::nullopt;
    }
    return commit.step;
}

std::optional<int> SourcesOf(std::string_view value, int inputs, std::string& why)
{
    // "none" in any case clears every named input.
    if (SameWord(value, "none")) return 0;
    int bits = 0;
    // Example "A+C" with four inputs: bit 0 and then bit 2, giving 5. Letters must be single
    // uppercase ones below 'A'+inputs. An empty piece ("A+", "+A", or an empty value) is refused.
    // A repeated letter sets the same bit again.
    while (true) {
        const size_t plus = value.find('+');
        const std::string_view letter = value.substr(0, plus);
        if (letter.size() != 1 || letter[0] < 'A' || letter[0] >= 'A' + inputs) {
            // With four inputs: "not inputs joined by + (A to D) or none".
            why =
                std::string("not inputs joined by + (A to ") + char('A' + inputs - 1) + ") or none";
            return std::nullopt;
        }
        bits |= 1 << (letter[0] - 'A');
        if (plus == std::string_view::npos) return bits;
        value = value.substr(plus + 1);
    }
}

} // namespace

// Per channel the order is the channel rows, then eq1 to eq6 with the band rows, and for outputs
// hp and lp with the crossover rows followed by the output rows. That makes 47 names per input and
// 59 per output.
std::vector<std::string> CParameterNames::Names(const PanelFamily& family)
{
    std::vector<std::string> names;
    auto add = [&names](const std::string& prefix, Scope scope) {
        for (const Field& field : kFields)
            if (field.scope == scope) names.push_back(prefix + std::string(field.suffix));
    };
    for (bool input : {true, false}) {
        for (int c = 0; c < (input ? family.inputs : family.outputs); ++c) {
            const std::string channel = ChannelName(input, c) + ".";
            add(channel, Scope::channel);
            for (int n = 1; n <= kBandsPerChannel; ++n)
                add(channel + "eq" + std::to_string(n) + ".", Scope::band);
            if (input) continue;
            add(channel + "hp.", Scope::crossover);
            add(channel + "lp.", Scope::crossover);
            // The output rows go last, after the crossover sections, while Locate matches them
            // from the plain channel prefix.
            add(channel, Scope::output);
        }
    }
    return names;
}

// Each name comes from Names, so Show locates it; its result is not checked. The names are moved
// out of the temporary vector.
std::vector<std::pair<std::string, std::string>>
CParameterNames::ShowAll(const CAudio_Data& data, const PanelFamily& family)
{
    std::vector<std::pair<std::string, std::string>> values;
    for (std::string& name : Names(family)) {
        std::string text;
        Show(data, family, name, text);
        values.emplace_back(std::move(name), std::move(text));
    }
    return values;
}

bool CParameterNames::Show(const CAudio_Data& data, const PanelFamily& family,
                           std::string_view name, std::string& text)
{
    // When the name does not locate, false is returned and text is left as the caller had it.
    const std::optional<Place> place = Locate(family, name);
    if (!place) return false;
    const CAudio_Channel& channel = data.Channel(place->input, place->channel);
    const Field& field = *place->field;
    switch (field.form) {
    case Form::name:
        text = channel.Name();
        break;
    case Form::sources:
        text = SourcesText(AsOutput(channel), family.inputs);
        break;
    case Form::scale:
        text = NumText(ScaleAt(*place), field.get(channel, SectionAt(channel, *place)));
        break;
    case Form::choice: {
        const int index = field.get(channel, SectionAt(channel, *place));
        // An index outside the array is printed as a number. An index that lands on an empty slot
        // gives empty text.
        text = index >= 0 && index < static_cast<int>(kMaxChoices)
                   ? std::string(field.choices[static_cast<size_t>(index)])
                   : std::to_string(index);
        break;
    }
    }
    return true;
}

// The split is at the first '=', so a channel name value may itself contain '='. refuse returns a
// copy holding the message with ok still false. A refusal after Locate still carries the name and
// value typed.
CParameterNames::Check CParameterNames::Parse(const CAudio_Data& data, const PanelFamily& family,
                                              std::string_view pair)
{
    Check check;
    const size_t equals = pair.find('=');
    const std::string_view name = pair.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    auto refuse = [&check, pair](const std::string& why) {
        check.message = std::string(pair) + ": " + why;
        return check;
    };
    if (equals == std::string_view::npos) return refuse("not NAME=VALUE");
    const std::optional<Place> place = Locate(family, name);
    if (!place) return refuse("no such parameter on this model");
    check.assignment.name = std::string(name);
    check.assignment.value = std::string(value);
    const Field& field = *place->field;
    const CAudio_Channel& channel = data.Channel(place->input, place->channel);
    std::string why;
    std::optional<int> step;
    switch (field.form) {
    case Form::name:
        // The length is measured after ToLatin1, against kNameLength.
        if (ToLatin1(value).size() > static_cast<size_t>(CAudio_Channel::kNameLength))
            return refuse("longer than 8 characters");
        check.assignment.text = std::string(value);
        // A placeholder so the common ok path is taken; the new name travels in assignment.text.
        step = 0;
        break;
    case Form::sources:
        step = SourcesOf(value, family.inputs, why);
        // The bits of inputs the model lacks are not named, so they stay as they are.
        if (step) *step |= AsOutput(channel).Sources() & ~((1 << family.inputs) - 1);
        break;
    case Form::choice:
        // There is no break, but the words of one row differ, so at most one matches.
        for (size_t k = 0; k < kMaxChoices; ++k)
            if (!field.choices[k].empty() && SameWord(field.choices[k], value))
                step = static_cast<int>(k);
        if (!step) why = "not one of " + ChoiceList(field);
        break;
    case Form::scale:
        // Only the channel delay row accepts ms, cm or ft units.
        step = ScaleStep(ScaleAt(*place), value, data.Temperature(), field.suffix == "delay", why);
        break;
    }
    if (!step) return refuse(why);
    check.assignment.step = *step;
    check.ok = true;
    return check;
}

// Each pair is first checked alone, in order, so the checks line up with the pairs.
std::vector<CParameterNames::Check> CParameterNames::ParseAll(const CAudio_Data& data,
                                                              const PanelFamily& family,
                                                              const std::vector<std::string>& pairs)
{
    std::vector<Check> checks;
    for (const std::string& pair : pairs)
        checks.push_back(Parse(data, family, pair));
    // A band's bandwidth given as octaves and as Q in one call (what show prints, handed back):
    // the octaves name the step, and the Q is the same step when it is that step's Q table
    // value, which alone would select the next step.
    for (Check& q : checks) {
        const std::string& name = q.assignment.name;
        // The size guard comes before substr. Only names ending ".q", such as "CH1.eq2.q", take
        // part, and that name gives bwName "CH1.eq2.bw".
        if (!q.ok || name.size() < 3 || name.substr(name.size() - 2) != ".q") continue;
        const std::string bwName = name.substr(0, name.size() - 1) + "bw";
        // Searches from the back, so when the bandwidth is given several times the last accepted
        // one decides. A Q without a bandwidth in the same call keeps Parse's result.
        const auto bw = std::find_if(checks.rbegin(), checks.rend(), [&](const Check& c) {
            return c.ok && c.assignment.name == bwName;
        });
        if (bw == checks.rend()) continue;
        const int step = bw->assignment.step;
        const double typed = NumLeadingNumber(q.assignment.value);
        // The Q is accepted when it already selects the bandwidth's step, or when it lies within
        // 5e-7 of that step's table Q. Either way it takes the bandwidth's step, so applying both
        // sets one value.
        if (q.assignment.step == step || std::abs(typed - QOfStep(step)) < 5e-7) {
            q.assignment.step = step;
            continue;
        }
        // The refusal names the Q text that would have matched.
        q.ok = false;
        q.message = name + "=" + q.assignment.value + ": not the Q of " + bwName + "=" +
                    bw->assignment.value + " (" + QText(step) + ")";
    }
    return checks;
}

bool CParameterNames::Apply(CAudio_Data& data, const PanelFamily& family,
                            const Assignment& assignment)
{
    // The name is located again, so the assignment must come from a Check made against the same
    // family.
    const std::optional<Place> place = Locate(family, assignment.name);
    if (!place) return false;
    CAudio_Channel& channel = data.Channel(place->input, place->channel);
    const Field& field = *place->field;
    // Only what differs is set, so only that raises a change mark and reaches the processor.
    switch (field.form) {
    case Form::name:
        if (channel.Name() == assignment.text) return false;
        channel.SetName(assignment.text);
        return true;
    case Form::sources:
        if (AsOutput(channel).Sources() == assignment.step) return false;
        AsOutput(channel).SetSources(assignment.step);
        return true;
    case Form::scale:
    case Form::choice:
        // A bandwidth and a matching Q applied in turn set the step once; the second Apply finds
        // it equal and returns false.
        if (field.get(channel, SectionAt(channel, *place)) == assignment.step) return false;
        field.set(channel, SectionAt(channel, *place), assignment.step);
        return true;
    }
    return false;
}

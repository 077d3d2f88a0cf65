#pragma once
#include <string>
#include <string_view>
#include <vector>

class CAudio_Channel;
class CFilter;

// One filter of a filter list, taken into the processor's steps.
struct EqBandSteps
{
    int type = 0; // CFilter::peaking, lowShelf or highShelf
    int freq = 1000;
    int gainStep = 300;
    int bandwidthStep = 0; // peaking bands
    int slope = 1;         // shelves: 0 "6dB", 1 "12dB"
    int band = -1;         // the band its number names (0 to 5), or -1: the next band
    bool on = true;        // false: the band is switched off and keeps these values
    bool operator==(const EqBandSteps&) const = default;
};

// What a filter list gives a channel: up to six bands, and one line for every filter not taken
// or taken with a changed value.
struct EqImport
{
    std::vector<EqBandSteps> bands;
    std::vector<std::string> notes;
};

// The filter text measurement programs write and read ("Filter 1: ON PK Fc 100 Hz Gain -3.0 dB
// Q 4.00", shelves as "LS"/"HS" with an optional "6dB"/"12dB"): lines that do not start with
// "Filter" are ignored. A list whose filters are all numbered 1 to 6, each number once (the list
// Write makes), is a channel's bands: filter N goes into band N, an "OFF" filter switches its
// band off with the list's values, a band the list does not name is switched off. Any other
// list gives the bands its first six filters that are on, in the list's order; its "OFF"
// filters are skipped. Values are quantised to the processor's steps: whole hertz, 0.1 dB, the
// bandwidth step whose Q in the Q table is nearest.
// Sets a band to the steps through its setters, so that the change marks send what changed:
// type, frequency, gain, then the bandwidth of a peaking band or the slope of a shelf, and last
// the bypass (the gain setter derives it): on unless steps.on is false or the gain is flat.
// True when anything changed.
bool SetBandSteps(CFilter& band, const EqBandSteps& steps);

class CEqFilterText
{
public:
    static constexpr int kBands = 6;

    static EqImport Parse(std::string_view text);
    // The channel's six bands, one line each; a bypassed band is written "OFF".
    static std::string Write(const CAudio_Channel& channel);
    // Gives the channel's bands the imported filters through the setters, touching only what
    // differs (so only that is sent); the bands no filter fills are bypassed (keeping their
    // values). True when something changed.
    static bool Apply(const EqImport& import, CAudio_Channel& channel);
};

/*
 * Parses the simulator's fault switches. ParseOne takes a single switch: the flags "merge" and
 * "unasked", the texts "ident" and "model", or a number looked up in a table whose rows point at
 * the SimFaults field to set. CSimFaultPlan checks every switch when it is added, keeping its text
 * and an optional device id, and For replays the texts in the order given. A later switch for the
 * same field therefore overrides an earlier one.
 */
#include "sim/SimFaultSwitches.h"

#include <charconv>
#include <string_view>

namespace {

// One row of the number switches: the member pointer says which field of SimFaults the number goes
// to.
struct IntSwitch
{
    std::string_view name;
    int SimFaults::*field;
    int defaultValue; // when the switch comes without "=N"; -1: a value is required
    int min, max;
};

constexpr int kMaxFrames = 1000000;

// Every switch that sets a number. "garbage" and "split" also switch their fault on.
constexpr IntSwitch kIntSwitches[] = {
    {.name = "silent-after",
     .field = &SimFaults::silentAfterFrames,
     .defaultValue = -1,
     .min = 0,
     .max = kMaxFrames},
    {.name = "bad-check",
     .field = &SimFaults::badCheckAfterFrames,
     .defaultValue = 0,
     .min = 0,
     .max = kMaxFrames},
    {.name = "bad-check-after",
     .field = &SimFaults::badCheckAfterFrames,
     .defaultValue = -1,
     .min = 0,
     .max = kMaxFrames},
    {.name = "unplug-after",
     .field = &SimFaults::unplugAfterFrames,
     .defaultValue = -1,
     .min = 0,
     .max = kMaxFrames},
    {.name = "ident-after",
     .field = &SimFaults::identAfterFrames,
     .defaultValue = -1,
     .min = 0,
     .max = kMaxFrames},
    {.name = "garbage",
     .field = &SimFaults::garbageMaxBytes,
     .defaultValue = 6,
     .min = 1,
     .max = 4096},
    {.name = "split", .field = &SimFaults::splitParts, .defaultValue = 3, .min = 1, .max = 64},
    {.name = "split-gap",
     .field = &SimFaults::splitDelayMs,
     .defaultValue = -1,
     .min = 0,
     .max = 10000},
    {.name = "drop-write",
     .field = &SimFaults::dropChannelWrite,
     .defaultValue = -1,
     .min = 1,
     .max = kMaxFrames},
    {.name = "slow",
     .field = &SimFaults::answerDelayMs,
     .defaultValue = -1,
     .min = 0,
     .max = 60000},
};

// The name is what comes before the first "=", so a text value may itself hold "=": "ident=a=b"
// gives "a=b". "merge=1" has a value, so it falls through to the table and ends as an unknown
// fault.
bool ParseOne(std::string_view text, SimFaultSwitches& switches, std::string& error)
{
    const size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const bool hasValue = equals != std::string_view::npos;
    const std::string_view value = hasValue ? text.substr(equals + 1) : std::string_view();
    if (name == "merge" && !hasValue) {
        switches.faults.mergeReports = true;
        return true;
    }
    if (name == "unasked" && !hasValue) {
        switches.faults.trailingReports = true;
        return true;
    }
    if (name == "ident" || name == "model") {
        // A bare "ident" has no value and fails here too.
        if (value.empty()) {
            error = std::string(name) + " needs a text";
            return false;
        }
        (name == "ident" ? switches.ident : switches.model) = std::string(value);
        return true;
    }
    // "bad-check" and "bad-check-after" set the same field; the bare "bad-check" gives 0, the
    // answer to the first frame.
    for (const IntSwitch& s : kIntSwitches) {
        if (s.name != name) continue;
        int number = s.defaultValue;
        if (hasValue) {
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), number);
            // The whole value must be digits within range: "3x" fails on the end check, and "-1"
            // parses but fails on the minimum.
            if (ec != std::errc() || end != value.data() + value.size() || number < s.min ||
                number > s.max) {
                error = std::string(name) + " takes a number from " + std::to_string(s.min) +
                        " to " + std::to_string(s.max);
                return false;
            }
        } else if (number < 0) {
            error = std::string(name) + " needs a value (" + std::string(name) + "=N)";
            return false;
        }
        switches.faults.*s.field = number;
        if (name == "garbage") switches.faults.garbageBetweenFrames = true;
        // The gap becomes 2 ms only when it is 0 at this point; a nonzero split-gap given earlier
        // stays.
        if (name == "split" && switches.faults.splitDelayMs == 0) switches.faults.splitDelayMs = 2;
        return true;
    }
    error = "unknown fault " + std::string(text);
    return false;
}

} // namespace

// Stops at the first bad switch, leaving those before it already applied. An empty text or a
// trailing comma gives an empty switch, which fails as an unknown fault.
bool ParseSimFaults(const std::string& text, SimFaultSwitches& switches, std::string& error)
{
    std::string_view rest = text;
    while (true) {
        const size_t comma = rest.find(',');
        if (!ParseOne(rest.substr(0, comma), switches, error)) return false;
        if (comma == std::string_view::npos) return true;
        rest.remove_prefix(comma + 1);
    }
}

// All or nothing: the entries are collected apart and appended only when every switch of the value
// is valid.
bool CSimFaultPlan::Add(const std::string& text, std::string& error)
{
    std::vector<Entry> added;
    std::string_view rest = text;
    while (true) {
        const size_t comma = rest.find(',');
        std::string_view one = rest.substr(0, comma);
        Entry entry;
        // "@" followed by digits names the processor; an identification text may hold an "@"
        // followed by anything else.
        const size_t at = one.rfind('@');
        const std::string_view id = at == std::string_view::npos ? "" : one.substr(at + 1);
        if (!id.empty() && id.find_first_not_of("0123456789") == std::string_view::npos) {
            const auto [end, ec] =
                std::from_chars(id.data(), id.data() + id.size(), entry.deviceId);
            if (ec != std::errc() || entry.deviceId < 1 || entry.deviceId > 250) {
                error = "the device id after @ is 1 to 250: " + std::string(one);
                return false;
            }
            one = one.substr(0, at);
        }
        entry.text = std::string(one);
        // A throwaway target: the switch is only checked here and is applied later by For.
        SimFaultSwitches check;
        if (!ParseOne(one, check, error)) return false;
        added.push_back(std::move(entry));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    m_entries.insert(m_entries.end(), added.begin(), added.end());
    return true;
}

// The error is ignored because every entry passed ParseOne in Add. Entries for every processor and
// for this id are applied in the order given.
SimFaultSwitches CSimFaultPlan::For(int deviceId) const
{
    SimFaultSwitches switches;
    std::string unused;
    for (const Entry& entry : m_entries) {
        if (entry.deviceId == 0 || entry.deviceId == deviceId)
            ParseOne(entry.text, switches, unused);
    }
    return switches;
}

// Ids are listed once for each entry, so an id named twice appears twice.
std::vector<int> CSimFaultPlan::NamedIds() const
{
    std::vector<int> ids;
    for (const Entry& entry : m_entries) {
        if (entry.deviceId != 0) ids.push_back(entry.deviceId);
    }
    return ids;
}

const char* SimFaultHelp()
{
    return "  silent-after=N     answer N frames, then none (the PC's wait limit ends it)\n"
           "  garbage[=N]        noise of 1 to N bytes (default 6, never 0xFF) before answers\n"
           "  split[=K]          every answer in K writes (default 3) ...\n"
           "  split-gap=MS       ... this far apart (default 2 ms)\n"
           "  slow=MS            every answer this much later\n"
           "  merge              every answer and an unasked report in one write\n"
           "  unasked            every answer followed by an unasked report, 2 ms later\n"
           "  bad-check[-after=N]  the answer to frame N+1 (default the first) has a wrong check\n"
           "  unplug-after=N     frame N+1 is not answered: the device goes away\n"
           "  ident-after=N      an unasked identification comes just before answer N+1\n"
           "  drop-write=N       the N-th channel write is acknowledged but not applied\n"
           "  ident=TEXT         the identification reported (default QZ_P_V1.0)\n"
           "  model=TEXT         the model text reported (default the model's own)\n"
           "  FAULT@ID           the fault for the processor with that id alone\n"
           "                     (silent-after=20@2); without @ID for every processor\n"
           "  Frames are counted from the start; several faults: repeat --fault or use commas.\n"
           "  On a line of several processors each counts only the frames addressed to it.\n";
}

/*
 * Runs show, set and diff on parameter sets read from a parameter file or, through a
 * DeviceSession, from a processor's working state. Parse gathers options and sources in order and
 * checks how they combine, FamilyOf picks the model, and RunScriptCommand dispatches. All reading
 * goes through one callback-based Read, so file and device sources feed show, diff and set alike.
 * set on a file edits the document and saves it only when something changed. set on a device
 * changes the session's data, waits, reads back and compares the touched names as the processor
 * holds them.
 */
#include "cli/ScriptCommands.h"

#include "cli/DeviceSession.h"
#include "cli/ParameterTexts.h"
#include "cli/Vrkctl.h"
#include "device/ParameterNames.h"
#include "model/Audio_Data.h"
#include "model/EqFilterText.h"
#include "model/TarnQZLinkDoc.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

namespace Vrkctl {
namespace {

// A parameter set to read: a parameter file, or a processor's working state.
struct Source
{
    // True when `path` came from --port and names a port; false for a parameter file.
    bool device = false;
    std::string path; // the file, or the port
};

struct ScriptOptions
{
    std::string command;
    bool quiet = false;
    // A repeated option keeps the last value given.
    std::map<std::string, std::string> named; // --id, --model, --format, --rew, --channel
    std::vector<Source> sources;              // positionals and --port, in the order given
    std::vector<std::string> pairs;           // set: NAME=VALUE
};

using Values = ParameterTexts;

std::optional<std::string> Named(const ScriptOptions& options, const std::string& key)
{
    const auto it = options.named.find(key);
    if (it == options.named.end()) return std::nullopt;
    return it->second;
}

std::optional<ScriptOptions> Parse(const std::vector<std::string>& args, std::ostream& err)
{
    ScriptOptions options;
    options.command = args[0];
    // Counts --port options, so that a second port can be refused even for diff, which takes two
    // sources.
    int ports = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = arg == "--port" || arg == "--id" || arg == "--model" ||
                                arg == "--format" || arg == "--rew" || arg == "--channel";
        if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else if (takesValue) {
            if (i + 1 >= args.size()) {
                err << "vrkctl: " << arg << " needs a value\n";
                return std::nullopt;
            }
            if (arg == "--port") {
                // The port name is checked before it is consumed, so a bad name stops parsing at
                // once.
                if (!CheckPortName(args[i + 1], err)) return std::nullopt;
                options.sources.push_back({.device = true, .path = args[++i]});
                ++ports;
            } else {
                options.named[arg] = args[++i];
            }
        } else if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
            err << "vrkctl: unknown option " << arg << '\n';
            return std::nullopt;
        } else if (options.command == "set" && (ports > 0 || !options.sources.empty())) {
            options.pairs.push_back(arg);
        } else {
            options.sources.push_back({.device = false, .path = arg});
        }
    }
    // diff needs two sources; since a second port is refused, diff compares two files or a file
    // and one port.
    const size_t wanted = options.command == "diff" ? 2 : 1;
    if (options.sources.size() != wanted || ports > 1) {
        err << "vrkctl: " << options.command
            << (wanted == 2 ? " takes two parameter sets, files or one --port\n"
                            : " takes one FILE or --port DEV\n");
        return std::nullopt;
    }
    // filters is true when the command works on one channel's EQ filters: set with --rew, or show
    // with --format rew.
    const bool filters = options.named.count("--rew") ||
                         (options.command == "show" && Named(options, "--format") == "rew");
    // set with neither pairs nor a filter list would have nothing to do.
    if (options.command == "set" && options.pairs.empty() && !filters) {
        err << "vrkctl: set needs NAME=VALUE or --rew FILE\n";
        return std::nullopt;
    }
    if (options.named.count("--format") && options.command != "show") {
        err << "vrkctl: --format goes with show\n";
        return std::nullopt;
    }
    if (options.named.count("--rew") && options.command != "set") {
        err << "vrkctl: --rew goes with set (show writes a channel's filters with --format rew)\n";
        return std::nullopt;
    }
    // --channel is required exactly when filters are involved; it is refused in any other case.
    if (filters != (options.named.count("--channel") > 0)) {
        err << "vrkctl: --channel goes with set --rew and show --format rew, and they need it\n";
        return std::nullopt;
    }
    return options;
}

const PanelFamily* FamilyOf(const ScriptOptions& options, std::ostream& err)
{
    std::string file;
    for (const Source& source : options.sources)
        if (!source.device && file.empty()) file = source.path;
    return ChooseFamily(Named(options, "--model"), file, err);
}

// Reads a source's parameters and hands them to `take`; status ok, or the failure's status.
int Read(const Source& source, const ScriptOptions& options, const PanelFamily& family,
         std::ostream& out, std::ostream& err, bool errIsTerminal,
         const std::function<void(const CAudio_Data&)>& take)
{
    // A file source is loaded into a document whose data is handed over; a load failure is a
    // fileError.
    if (!source.device) {
        CTarnQZLinkDoc doc;
        if (doc.LoadParameterFile(source.path) != CTarnQZLinkDoc::FileStatus::ok) {
            err << kReadErrorText << '\n';
            return fileError;
        }
        take(doc.Data());
        return ok;
    }
    // The id is only parsed for a device source, so a missing or bad --id fails only when a port
    // is read.
    const std::optional<int> id = ChooseDeviceId(Named(options, "--id"), err);
    if (!id) return usage;
    // The session lives only inside this call, so `take` must copy whatever it needs from the data
    // before Read returns.
    DeviceSession session(family, out, err, errIsTerminal && !options.quiet);
    if (const int status = session.Connect(source.path, *id); status != ok) return status;
    take(session.Data());
    return ok;
}

int Read(const Source& source, const ScriptOptions& options, const PanelFamily& family,
         std::ostream& out, std::ostream& err, bool errIsTerminal, Values& values)
{
    // The snapshot is taken inside the callback while the source's data still exists.
    return Read(source, options, family, out, err, errIsTerminal,
                [&](const CAudio_Data& data) { values = Snapshot(data, family); });
}

std::optional<ChannelChoice> ChooseChannel(const ScriptOptions& options, const PanelFamily& family,
                                           std::ostream& err)
{
    // A missing --channel becomes empty text, which the shared ChooseChannel refuses with its
    // message about the model's channels.
    return Vrkctl::ChooseChannel(Named(options, "--channel").value_or(""), family, err);
}

// The filter list of --rew, read and taken apart; its notes (what was not taken) go to err.
std::optional<EqImport> ReadFilterList(const ScriptOptions& options, std::ostream& err)
{
    const std::string path = Named(options, "--rew").value_or("");
    std::ifstream in(path, std::ios::binary);
    std::string text;
    if (in.is_open()) text.assign(std::istreambuf_iterator<char>(in), {});
    // Checked after reading, so both a file that did not open and a read error end up here.
    if (!in.is_open() || in.bad()) {
        err << "vrkctl: cannot read the filter list " << path << '\n';
        return std::nullopt;
    }
    EqImport import = CEqFilterText::Parse(text);
    // Notes are reported but do not stop the import.
    for (const std::string& note : import.notes)
        err << "vrkctl: " << note << '\n';
    if (import.bands.empty()) {
        // Taking nothing would switch every band off: a wrong file rather than a flat tuning.
        err << "vrkctl: the filter list " << path << " holds no filter to take\n";
        return std::nullopt;
    }
    return import;
}

// The imported filters given to the channel; returns the texts its band names then show.
// `changed` tells whether a band took another value.
Values ApplyFilters(CAudio_Data& data, const PanelFamily& family, const ChannelChoice& channel,
                    const EqImport& import, bool& changed)
{
    // The channel's bands are changed in place in `data`, and Apply reports whether any of them
    // differs.
    changed = CEqFilterText::Apply(import, data.Channel(channel.input, channel.index));
    Values expected;
    const std::string bands = channel.prefix + ".eq";
    for (const std::string& name : CParameterNames::Names(family)) {
        // Only names that begin with the channel's prefix and ".eq" are collected, in the model's
        // name order, each shown from the data after the import.
        if (name.rfind(bands, 0) != 0) continue;
        std::string text;
        CParameterNames::Show(data, family, name, text);
        expected.emplace_back(name, std::move(text));
    }
    return expected;
}

// What set does besides the pairs: the filter list, when --rew names one.
struct FilterImport
{
    ChannelChoice channel;
    EqImport import;
};

// `filters` stays empty when set has no --rew; the status says whether the channel and the
// list were fine.
int PrepareFilters(const ScriptOptions& options, const PanelFamily& family, std::ostream& err,
                   std::optional<FilterImport>& filters)
{
    // Without --rew, `filters` stays empty and the status is ok.
    if (!options.named.count("--rew")) return ok;
    const std::optional<ChannelChoice> channel = ChooseChannel(options, family, err);
    // A bad channel is a usage error and is found before the list file is read; an unreadable or
    // empty list is a fileError.
    if (!channel) return usage;
    std::optional<EqImport> import = ReadFilterList(options, err);
    if (!import) return fileError;
    filters = FilterImport{*channel, std::move(*import)};
    return ok;
}

std::string JsonString(const std::string& text)
{
    std::string json = "\"";
    for (const char ch : text) {
        if (ch == '"' || ch == '\\') {
            json += '\\';
            json += ch;
        } else if (static_cast<unsigned char>(ch) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", ch);
            json += escaped;
        } else {
            json += ch;
        }
    }
    return json + '"';
}

int Show(const ScriptOptions& options, const PanelFamily& family, std::ostream& out,
         std::ostream& err, bool errIsTerminal)
{
    const std::string format = Named(options, "--format").value_or("text");
    if (format != "text" && format != "json" && format != "rew") {
        err << "vrkctl: show --format is text, json or rew\n";
        return usage;
    }
    // The rew format prints only the chosen channel's filters, taken from the data inside the
    // callback.
    if (format == "rew") {
        const std::optional<ChannelChoice> channel = ChooseChannel(options, family, err);
        if (!channel) return usage;
        std::string text;
        const int status =
            Read(options.sources[0], options, family, out, err, errIsTerminal,
                 [&](const CAudio_Data& data) {
                     text = CEqFilterText::Write(data.Channel(channel->input, channel->index));
                 });
        // Nothing is printed unless the whole read succeeded.
        if (status == ok) out << text;
        return status;
    }
    Values values;
    if (const int status =
            Read(options.sources[0], options, family, out, err, errIsTerminal, values);
        status != ok)
        return status;
    if (format == "text") {
        for (const auto& [name, text] : values)
            out << name << '=' << text << '\n';
        return ok;
    }
    out << "{\n";
    // Each name becomes a JSON key with a comma after every entry except the last.
    for (size_t k = 0; k < values.size(); ++k)
        out << "  " << JsonString(values[k].first) << ": " << JsonString(values[k].second)
            << (k + 1 < values.size() ? ",\n" : "\n");
    out << "}\n";
    return ok;
}

// Every pair checked against the set before anything changes.
std::optional<std::vector<CParameterNames::Assignment>>
CheckPairs(const std::vector<std::string>& pairs, const CAudio_Data& data,
           const PanelFamily& family, std::ostream& err)
{
    std::vector<CParameterNames::Assignment> assignments;
    bool refused = false;
    // Every pair is checked and every refusal is printed, not only the first. Any refusal stops
    // the command before the data changes.
    for (CParameterNames::Check& check : CParameterNames::ParseAll(data, family, pairs)) {
        if (!check.ok) {
            err << check.message << '\n';
            refused = true;
        }
        assignments.push_back(std::move(check.assignment));
    }
    if (refused) return std::nullopt;
    return assignments;
}

// Applies the assignments; returns the texts they give, to compare with what comes back.
// `changed` counts those that gave the set another value.
Values ApplyAll(CAudio_Data& data, const PanelFamily& family,
                const std::vector<CParameterNames::Assignment>& assignments, int& changed)
{
    Values expected;
    // All assignments are applied before any text is read, so each expected text shows the final
    // state. If a name is set twice, for example a=1 then a=2, both entries expect the text of 2.
    for (const CParameterNames::Assignment& assignment : assignments)
        changed += CParameterNames::Apply(data, family, assignment) ? 1 : 0;
    for (const CParameterNames::Assignment& assignment : assignments) {
        std::string text;
        CParameterNames::Show(data, family, assignment.name, text);
        expected.emplace_back(assignment.name, std::move(text));
    }
    return expected;
}

// How many named values took another value than the set held.
std::string ChangedText(int changed)
{
    return changed == 0 ? std::string("nothing changed") : std::to_string(changed) + " changed";
}

int SetFile(const ScriptOptions& options, const PanelFamily& family, std::ostream& out,
            std::ostream& err)
{
    const std::string& path = options.sources[0].path;
    CTarnQZLinkDoc doc;
    if (doc.LoadParameterFile(path) != CTarnQZLinkDoc::FileStatus::ok) {
        err << kReadErrorText << '\n';
        return fileError;
    }
    // Pairs are checked against the file's values before the filter list is read, so pair errors
    // are reported first.
    const auto assignments = CheckPairs(options.pairs, doc.Data(), family, err);
    if (!assignments) return usage;
    std::optional<FilterImport> filters;
    if (const int status = PrepareFilters(options, family, err, filters); status != ok)
        return status;
    bool bandsChanged = false;
    // Filters go in before the pairs, so a pair naming a band of the same channel overrides the
    // imported value.
    if (filters) ApplyFilters(doc.Data(), family, filters->channel, filters->import, bandsChanged);
    int changed = 0;
    ApplyAll(doc.Data(), family, *assignments, changed);
    // A file that would read the same is left as it is; a save replaces it whole or not at all.
    if ((bandsChanged || changed > 0) &&
        doc.SaveParameterFile(path) != CTarnQZLinkDoc::FileStatus::ok) {
        err << kWriteErrorText << '\n' << doc.WriteFailure() << '\n';
        return fileError;
    }
    // --quiet silences only the summary lines; errors above still go to err.
    if (options.quiet) return ok;
    if (filters)
        out << "took " << filters->import.bands.size() << " filter(s) into "
            << filters->channel.prefix << " in " << path << '\n';
    if (!assignments->empty())
        out << "set " << assignments->size() << " value(s) in " << path << ": "
            << ChangedText(changed) << '\n';
    return ok;
}

int SetDevice(const ScriptOptions& options, const PanelFamily& family, std::ostream& out,
              std::ostream& err, bool errIsTerminal)
{
    // The id and the filter list are checked before connecting, so these mistakes fail without
    // using the line.
    const std::optional<int> id = ChooseDeviceId(Named(options, "--id"), err);
    if (!id) return usage;
    std::optional<FilterImport> filters;
    if (const int status = PrepareFilters(options, family, err, filters); status != ok)
        return status;
    DeviceSession session(family, out, err, errIsTerminal && !options.quiet);
    if (const int status = session.Connect(options.sources[0].path, *id); status != ok)
        return status;
    // Pairs are checked against the values the session read from the processor, not against a
    // file.
    const auto assignments = CheckPairs(options.pairs, session.Data(), family, err);
    if (!assignments) return usage;
    Values named;
    bool bandsChanged = false;
    if (filters)
        named =
            ApplyFilters(session.Data(), family, filters->channel, filters->import, bandsChanged);
    int changed = 0;
    for (auto& value : ApplyAll(session.Data(), family, *assignments, changed))
        named.push_back(std::move(value));
    // The values as the processor keeps them (a switched-off band at 0 dB), as a verified put.
    const Values expected = OnlyNamed(SnapshotAsHeld(session.Data(), family), named);
    if (const int status = session.WaitSettled(); status != ok) return status;
    if (const int status = session.ReadBack(); status != ok) return status;
    // Any name whose held text differs is listed, and the command ends as a device failure.
    if (const int status = CompareHeld(expected, Snapshot(session.Data(), family), out, err);
        status != ok)
        return status;
    // The count is of expected entries, which take in the band names from the filter list as well
    // as the pairs.
    std::string done = "set " + std::to_string(expected.size()) + " value(s)";
    if (!assignments->empty()) done += ": " + ChangedText(changed);
    session.Done(done + "; the processor holds them all", options.quiet);
    return ok;
}

// As diff(1): 0 when nothing differs, 1 when something does, 2 on trouble.
int Diff(const ScriptOptions& options, const PanelFamily& family, std::ostream& out,
         std::ostream& err, bool errIsTerminal)
{
    constexpr int kTrouble = 2;
    Values a, b;
    // The second source is not read when the first fails, and any read failure, whether usage,
    // file or device, becomes 2.
    if (Read(options.sources[0], options, family, out, err, errIsTerminal, a) != ok ||
        Read(options.sources[1], options, family, out, err, errIsTerminal, b) != ok)
        return kTrouble;
    // Any differing line makes the status 1, as diff(1) does.
    return ListDifferences(a, b, out) ? 1 : 0;
}

} // namespace

bool IsScriptCommand(const std::string& command)
{
    return command == "show" || command == "set" || command == "diff";
}

int RunScriptCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     bool errIsTerminal)
{
    const std::optional<ScriptOptions> options = Parse(args, err);
    // FamilyOf runs only when parsing succeeded; a failure in either is a usage error, with its
    // message already on err.
    const PanelFamily* family = options ? FamilyOf(*options, err) : nullptr;
    if (!family) return usage;
    if (options->command == "show") return Show(*options, *family, out, err, errIsTerminal);
    if (options->command == "diff") return Diff(*options, *family, out, err, errIsTerminal);
    // Parse has ensured that set has exactly one source, so its kind chooses between the device
    // and file paths.
    if (options->sources[0].device) return SetDevice(*options, *family, out, err, errIsTerminal);
    return SetFile(*options, *family, out, err);
}

} // namespace Vrkctl

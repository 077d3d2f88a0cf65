#include "cli/ScriptCommands.h"

#include "cli/DeviceSession.h"
#include "cli/ParameterTexts.h"
#include "cli/Vrkctl.h"
#include "device/ParameterNames.h"
#include "model/Audio_Data.h"
#include "model/TarnQZLinkDoc.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Vrkctl {
namespace {

// A parameter set to read: a parameter file, or a processor's working state.
struct Source
{
    bool device = false;
    std::string path; // the file, or the port
};

struct ScriptOptions
{
    std::string command;
    bool quiet = false;
    std::map<std::string, std::string> named; // --id, --model, --format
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
    int ports = 0;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue =
            arg == "--port" || arg == "--id" || arg == "--model" || arg == "--format";
        if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else if (takesValue) {
            if (i + 1 >= args.size()) {
                err << "vrkctl: " << arg << " needs a value\n";
                return std::nullopt;
            }
            if (arg == "--port") {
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
    const size_t wanted = options.command == "diff" ? 2 : 1;
    if (options.sources.size() != wanted || ports > 1) {
        err << "vrkctl: " << options.command
            << (wanted == 2 ? " takes two parameter sets, files or one --port\n"
                            : " takes one FILE or --port DEV\n");
        return std::nullopt;
    }
    if (options.command == "set" && options.pairs.empty()) {
        err << "vrkctl: set needs NAME=VALUE\n";
        return std::nullopt;
    }
    if (options.named.count("--format") && options.command != "show") {
        err << "vrkctl: --format goes with show\n";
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

// Reads a source's parameters; status ok, or the failure's status.
int Read(const Source& source, const ScriptOptions& options, const PanelFamily& family,
         std::ostream& out, std::ostream& err, bool errIsTerminal, Values& values)
{
    if (!source.device) {
        CTarnQZLinkDoc doc;
        if (doc.LoadParameterFile(source.path) != CTarnQZLinkDoc::FileStatus::ok) {
            err << kReadErrorText << '\n';
            return fileError;
        }
        values = Snapshot(doc.Data(), family);
        return ok;
    }
    const std::optional<int> id = ChooseDeviceId(Named(options, "--id"), err);
    if (!id) return usage;
    DeviceSession session(family, out, err, errIsTerminal && !options.quiet);
    if (const int status = session.Connect(source.path, *id); status != ok) return status;
    values = Snapshot(session.Data(), family);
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
    if (format != "text" && format != "json") {
        err << "vrkctl: show --format is text or json\n";
        return usage;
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
    for (const std::string& pair : pairs) {
        CParameterNames::Check check = CParameterNames::Parse(data, family, pair);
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
Values ApplyAll(CAudio_Data& data, const PanelFamily& family,
                const std::vector<CParameterNames::Assignment>& assignments)
{
    Values expected;
    for (const CParameterNames::Assignment& assignment : assignments)
        CParameterNames::Apply(data, family, assignment);
    for (const CParameterNames::Assignment& assignment : assignments) {
        std::string text;
        CParameterNames::Show(data, family, assignment.name, text);
        expected.emplace_back(assignment.name, std::move(text));
    }
    return expected;
}

// The file written whole beside the old one, with the old one's permissions, then renamed over
// it: an interrupted write leaves the old file as it was.
bool ReplaceFile(CTarnQZLinkDoc& doc, const std::string& path)
{
    struct stat old
    {};
    if (stat(path.c_str(), &old) != 0) return false;
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    const bool prepared = fchmod(fd, old.st_mode & 07777) == 0;
    close(fd);
    if (!prepared || doc.SaveParameterFile(temporary) != CTarnQZLinkDoc::FileStatus::ok ||
        std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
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
    const auto assignments = CheckPairs(options.pairs, doc.Data(), family, err);
    if (!assignments) return usage;
    ApplyAll(doc.Data(), family, *assignments);
    if (!ReplaceFile(doc, path)) {
        err << kWriteErrorText << '\n';
        return fileError;
    }
    if (!options.quiet) out << "set " << assignments->size() << " value(s) in " << path << '\n';
    return ok;
}

int SetDevice(const ScriptOptions& options, const PanelFamily& family, std::ostream& out,
              std::ostream& err, bool errIsTerminal)
{
    const std::optional<int> id = ChooseDeviceId(Named(options, "--id"), err);
    if (!id) return usage;
    DeviceSession session(family, out, err, errIsTerminal && !options.quiet);
    if (const int status = session.Connect(options.sources[0].path, *id); status != ok)
        return status;
    const auto assignments = CheckPairs(options.pairs, session.Data(), family, err);
    if (!assignments) return usage;
    const Values expected = ApplyAll(session.Data(), family, *assignments);
    if (const int status = session.WaitSettled(); status != ok) return status;
    if (const int status = session.ReadBack(); status != ok) return status;
    if (const int status = CompareHeld(expected, Snapshot(session.Data(), family), out, err);
        status != ok)
        return status;
    session.Done("set " + std::to_string(expected.size()) +
                     " value(s); the processor holds them all",
                 options.quiet);
    return ok;
}

// As diff(1): 0 when nothing differs, 1 when something does, 2 on trouble.
int Diff(const ScriptOptions& options, const PanelFamily& family, std::ostream& out,
         std::ostream& err, bool errIsTerminal)
{
    constexpr int kTrouble = 2;
    Values a, b;
    if (Read(options.sources[0], options, family, out, err, errIsTerminal, a) != ok ||
        Read(options.sources[1], options, family, out, err, errIsTerminal, b) != ok)
        return kTrouble;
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
    const PanelFamily* family = options ? FamilyOf(*options, err) : nullptr;
    if (!family) return usage;
    if (options->command == "show") return Show(*options, *family, out, err, errIsTerminal);
    if (options->command == "diff") return Diff(*options, *family, out, err, errIsTerminal);
    if (options->sources[0].device) return SetDevice(*options, *family, out, err, errIsTerminal);
    return SetFile(*options, *family, out, err);
}

} // namespace Vrkctl

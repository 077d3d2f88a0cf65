/*
 * Fits a channel's EQ bands to a measured response, or to a target curve when one is given, and
 * sets the result in a parameter file or on a connected processor. Arguments are parsed first,
 * then the family and channel are picked. Prepare checks every option before it reads the curve
 * files. Fit runs FitBands and prints the bands. The result then becomes name=value pairs applied
 * through CParameterNames. On a processor, the applied values are checked after a settle wait and
 * a read back. --dry-run stops once the bands are printed.
 */
#include "cli/FitCommand.h"

#include "cli/DeviceSession.h"
#include "cli/ParameterTexts.h"
#include "cli/Vrkctl.h"
#include "device/ParameterNames.h"
#include "measure/EqFit.h"
#include "measure/Measurement.h"
#include "model/Audio_Data.h"
#include "model/DataDefine.h"
#include "model/TarnQZLinkDoc.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <utility>

namespace Vrkctl {
namespace {

// named holds every valued option except --port, keyed by the option text.
struct FitArguments
{
    bool quiet = false;
    bool dryRun = false;
    bool shelves = false;
    std::optional<std::string> port;
    std::optional<std::string> file;
    std::map<std::string, std::string> named;
};

std::optional<std::string> Named(const FitArguments& a, const std::string& key)
{
    const auto it = a.named.find(key);
    if (it == a.named.end()) return std::nullopt;
    return it->second;
}

std::optional<FitArguments> ParseArguments(const std::vector<std::string>& args, std::ostream& err)
{
    // Only these options take the following argument as their value.
    static const char* const kValued[] = {
        "--port",  "--id",    "--model",     "--channel",       "--measurement", "--target",
        "--range", "--bands", "--max-boost", "--predicted-out", "--smoothing"};
    FitArguments a;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool valued =
            std::find(std::begin(kValued), std::end(kValued), arg) != std::end(kValued);
        if (arg == "-q" || arg == "--quiet") {
            a.quiet = true;
        } else if (arg == "--dry-run") {
            a.dryRun = true;
        } else if (arg == "--shelves") {
            a.shelves = true;
        } else if (valued) {
            if (i + 1 >= args.size()) {
                err << "vrkctl: " << arg << " needs a value\n";
                return std::nullopt;
            }
            if (arg == "--port") {
                // A second --port is refused, and the port's form is checked during parsing.
                if (a.port || !CheckPortName(args[i + 1], err)) return std::nullopt;
                a.port = args[++i];
            } else {
                a.named[arg] = args[++i];
            }
        } else if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
            err << "vrkctl: unknown option " << arg << '\n';
            return std::nullopt;
        } else if (!a.file) {
            a.file = arg;
        } else {
            err << "vrkctl: fit takes one FILE or --port DEV\n";
            return std::nullopt;
        }
    }
    // Exactly one of FILE and --port must be given: neither, or both, is refused.
    if (a.file.has_value() == a.port.has_value()) {
        err << "vrkctl: fit takes one FILE or --port DEV\n";
        return std::nullopt;
    }
    if (!a.named.count("--channel") || !a.named.count("--measurement")) {
        err << "vrkctl: fit needs --channel CH and --measurement FILE\n";
        return std::nullopt;
    }
    return a;
}

std::optional<double> Number(const std::string& text)
{
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must parse: "12dB" and "" are refused.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "40-400" (Hz).
bool ParseRange(const std::string& text, FitOptions& options)
{
    // The search starts at index 1, so a leading minus stays with the low number. For "40-400",
    // dash is 2, giving low 40 and high 400. The order of the two numbers is left to
    // FitOptionsProblem.
    const size_t dash = text.find('-', 1);
    if (dash == std::string::npos) return false;
    const auto low = Number(text.substr(0, dash));
    const auto high = Number(text.substr(dash + 1));
    if (!low || !high) return false;
    options.lowHz = *low;
    options.highHz = *high;
    return true;
}

// "1-6", "2,4", "1-3,6": bands 1 to 6.
bool ParseBands(const std::string& text, std::array<bool, kFitBands>& allowed)
{
    // Every band is cleared first, so only the listed bands stay allowed.
    allowed.fill(false);
    size_t start = 0;
    // Using <= lets the part after the last comma be read. For "1-3,6" the parts are "1-3" (bands
    // 1 to 3) and "6". An empty text or a trailing comma gives an empty part, which Number
    // refuses.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string part = text.substr(start, comma - start);
        const size_t dash = part.find('-');
        const auto first = Number(part.substr(0, dash));
        const auto last = dash == std::string::npos ? first : Number(part.substr(dash + 1));
        // Bounds are 1 to kFitBands, in order, and whole numbers only, so "2.5" or "3-1" fail.
        if (!first || !last || *first < 1 || *last > kFitBands || *first > *last ||
            *first != static_cast<int>(*first) || *last != static_cast<int>(*last))
            return false;
        for (int b = static_cast<int>(*first); b <= static_cast<int>(*last); ++b)
            allowed[static_cast<size_t>(b - 1)] = true;
        start = comma + 1;
    }
    return true;
}

// A measurement or target file on the grid; the status when it is refused.
// `measured` (when given) receives the lowest and highest frequency of the file.
int ReadCurve(const std::string& path, const char* what, Smoothing smoothing, GridCurve& curve,
              std::ostream& err, std::pair<double, double>* measured = nullptr)
{
    std::error_code ec;
    // A missing file or one that is not a regular file is a file error; content that will not
    // parse gives status usage instead.
    if (!std::filesystem::is_regular_file(path, ec)) {
        err << "vrkctl: cannot read the " << what << ' ' << path << '\n';
        return fileError;
    }
    const MeasurementRead read = ReadMeasurementFile(path);
    if (!read.ok) {
        err << "vrkctl: no " << what << ": " << read.message << '\n';
        return usage;
    }
    const GridMeasurement grid = MeasurementOnGrid(read.measurement, smoothing);
    if (!grid.note.empty()) err << "vrkctl: " << what << ' ' << path << ": " << grid.note << '\n';
    curve = grid.levels;
    if (measured) *measured = {read.measurement.freqs.front(), read.measurement.freqs.back()};
    return ok;
}

// The curves are value-initialized; target keeps that value when no --target is given.
struct Prepared
{
    FitOptions options;
    GridCurve measured{};
    GridCurve target{};
    Smoothing smoothing = Smoothing::none;
};

int Prepare(const FitArguments& a, Prepared& p, std::ostream& err)
{
    // Every option text is checked before any file is read, so a wrong option is reported without
    // touching the files.
    if (auto range = Named(a, "--range"); range && !ParseRange(*range, p.options)) {
        err << "vrkctl: --range is LOW-HIGH in Hz, e.g. 40-400\n";
        return usage;
    }
    if (auto bands = Named(a, "--bands"); bands && !ParseBands(*bands, p.options.allowed)) {
        err << "vrkctl: --bands lists bands 1 to 6, e.g. 1-6 or 2,4\n";
        return usage;
    }
    if (auto boost = Named(a, "--max-boost")) {
        const auto value = Number(*boost);
        if (!value) {
            err << "vrkctl: --max-boost is a number of dB, 0 to 15\n";
            return usage;
        }
        p.options.maxBoostDb = *value;
    }
    p.options.shelves = a.shelves;
    // Only "none", "3", "6" and "12" are accepted.
    if (auto smoothing = Named(a, "--smoothing")) {
        static const std::map<std::string, Smoothing> kWidths = {{"none", Smoothing::none},
                                                                 {"3", Smoothing::third},
                                                                 {"6", Smoothing::sixth},
                                                                 {"12", Smoothing::twelfth}};
        const auto width = kWidths.find(*smoothing);
        if (width == kWidths.end()) {
            err << "vrkctl: --smoothing is 3, 6 or 12 (1/N octave) or none\n";
            return usage;
        }
        p.smoothing = width->second;
    }
    // The options are checked as a whole once all of them are set.
    if (const std::string problem = FitOptionsProblem(p.options); !problem.empty()) {
        err << "vrkctl: " << problem << '\n';
        return usage;
    }
    std::pair<double, double> measured;
    if (const int status = ReadCurve(a.named.at("--measurement"), "measurement", p.smoothing,
                                     p.measured, err, &measured);
        status != ok)
        return status;
    // Without --range the fit looks where there was measuring, not at the held end levels.
    if (!a.named.count("--range")) {
        // For example, with a measurement from 100 to 8000 Hz the range is narrowed to at least
        // 100 and at most 8000, and the check runs again on the narrowed range.
        p.options.lowHz = std::max(p.options.lowHz, measured.first);
        p.options.highHz = std::min(p.options.highHz, measured.second);
        if (const std::string problem = FitOptionsProblem(p.options); !problem.empty()) {
            err << "vrkctl: the measurement covers too little: " << problem << '\n';
            return usage;
        }
    }
    if (auto target = Named(a, "--target"))
        if (const int status = ReadCurve(*target, "target", p.smoothing, p.target, err);
            status != ok)
            return status;
    return ok;
}

std::string TypeName(int type)
{
    // Type 1 is the low shelf, 2 the high shelf, and any other number prints as PEQ.
    return type == 1 ? "Lo_Shf" : type == 2 ? "Hi_Shf" : "PEQ";
}

std::string Residuals(const FitResult& r)
{
    char text[160];
    // The text is cut to fit the 160-byte buffer.
    std::snprintf(text, sizeof text,
                  "residual before: %.2f dB RMS, %.2f dB largest; after: %.2f dB RMS, %.2f dB "
                  "largest\n",
                  r.before.rms, r.before.largest, r.after.rms, r.after.largest);
    return text;
}

void PrintBands(const FitResult& r, const FitOptions& options, const ChannelChoice& channel,
                std::ostream& out)
{
    for (size_t s = 0; s < kFitBands; ++s) {
        // Bands left out by --bands are not printed; an inactive allowed band prints "off".
        if (!options.allowed[s]) continue;
        const FitBand& b = r.bands[s];
        out << channel.prefix << ".eq" << s + 1 << ": ";
        if (!b.Active()) {
            out << "off\n";
            continue;
        }
        out << TypeName(b.type) << ' ' << b.freq << " Hz " << EqGainText(b.gainStep) << " dB";
        // Only PEQ bands show a bandwidth; shelves show their slope instead.
        if (b.type == 0)
            out << " bw " << BandwidthText(b.bandwidthStep) << " oct (Q " << QText(b.bandwidthStep)
                << ")";
        else
            out << " slope " << (b.slope ? "12" : "6") << " dB";
        out << '\n';
    }
    out << Residuals(r);
}

// The fitted bands as the named parameters set takes.
std::vector<std::string> Pairs(const FitResult& r, const FitOptions& options,
                               const ChannelChoice& channel)
{
    // Each allowed band gives five pairs, or six for a shelf. bw is always written, and an
    // inactive band is written as bypass=yes.
    std::vector<std::string> pairs;
    for (size_t s = 0; s < kFitBands; ++s) {
        if (!options.allowed[s]) continue;
        const FitBand& b = r.bands[s];
        const std::string name = channel.prefix + ".eq" + std::to_string(s + 1) + ".";
        pairs.push_back(name + "type=" + TypeName(b.type));
        pairs.push_back(name + "freq=" + std::to_string(b.freq));
        pairs.push_back(name + "bw=" + BandwidthText(b.bandwidthStep));
        if (b.type != 0) pairs.push_back(name + "slope=" + (b.slope ? "12" : "6"));
        pairs.push_back(name + "gain=" + EqGainText(b.gainStep));
        pairs.push_back(name + "bypass=" + (b.Active() ? "no" : "yes"));
    }
    return pairs;
}

// Applies the pairs through the named parameters' setters; nothing when one is refused.
std::optional<ParameterTexts> Apply(CAudio_Data& data, const PanelFamily& family,
                                    const std::vector<std::string>& pairs, int& changed,
                                    std::ostream& err)
{
    std::vector<CParameterNames::Assignment> assignments;
    // Every pair is parsed before any is applied, so one refused pair leaves the data untouched.
    for (CParameterNames::Check& check : CParameterNames::ParseAll(data, family, pairs)) {
        if (!check.ok) {
            err << check.message << '\n';
            return std::nullopt;
        }
        assignments.push_back(std::move(check.assignment));
    }
    ParameterTexts named;
    for (const CParameterNames::Assignment& assignment : assignments)
        changed += CParameterNames::Apply(data, family, assignment) ? 1 : 0;
    // The texts are read after every assignment is applied, so each reflects the final data.
    for (const CParameterNames::Assignment& assignment : assignments) {
        std::string text;
        CParameterNames::Show(data, family, assignment.name, text);
        named.emplace_back(assignment.name, std::move(text));
    }
    return named;
}

// Fits on the channel of `data`; prints the bands and writes the predicted response.
int Fit(const FitArguments& a, const Prepared& p, const CAudio_Data& data,
        const ChannelChoice& channel, FitResult& result, std::ostream& out, std::ostream& err)
{
    const CAudio_Channel& record = data.Channel(channel.input, channel.index);
    FitProblem problem;
    problem.measured = p.measured;
    problem.target = p.target;
    // The fitter gets the channel's current EQ and its gain in dB with the curves.
    problem.channel = &record.Eq();
    problem.gainDb = GainDb(record.Gain());
    result = FitBands(problem, p.options);
    if (!result.ok) {
        err << "vrkctl: " << result.message << '\n';
        return usage;
    }
    PrintBands(result, p.options, channel, out);
    if (auto path = Named(a, "--predicted-out")) {
        std::ofstream file(*path, std::ios::binary | std::ios::trunc);
        file << ResponseText(result.predicted, "predicted response of " + channel.prefix);
        // Failing to write here returns fileError even though the bands were already printed.
        if (!file.flush()) {
            err << "vrkctl: cannot write " << *path << '\n';
            return fileError;
        }
    }
    return ok;
}

int FitFile(const FitArguments& a, const Prepared& p, const PanelFamily& family,
            const ChannelChoice& channel, std::ostream& out, std::ostream& err)
{
    const std::string& path = *a.file;
    CTarnQZLinkDoc doc;
    // The file is loaded into a fresh document, and the fit runs on its channel.
    if (doc.LoadParameterFile(path) != CTarnQZLinkDoc::FileStatus::ok) {
        err << kReadErrorText << '\n';
        return fileError;
    }
    FitResult result;
    if (const int status = Fit(a, p, doc.Data(), channel, result, out, err); status != ok)
        return status;
    if (a.dryRun) return ok;
    int changed = 0;
    if (!Apply(doc.Data(), family, Pairs(result, p.options, channel), changed, err)) return usage;
    // A save replaces the file whole or not at all.
    if (changed > 0 && doc.SaveParameterFile(path) != CTarnQZLinkDoc::FileStatus::ok) {
        err << kWriteErrorText << '\n' << doc.WriteFailure() << '\n';
        return fileError;
    }
    if (!a.quiet) out << "set the bands of " << channel.prefix << " in " << path << '\n';
    return ok;
}

int FitDevice(const FitArguments& a, const Prepared& p, const PanelFamily& family,
              const ChannelChoice& channel, std::ostream& out, std::ostream& err,
              bool errIsTerminal)
{
    // The device id is checked only on this path, after the curves were read.
    const std::optional<int> id = ChooseDeviceId(Named(a, "--id"), err);
    if (!id) return usage;
    // A progress line is drawn only when stderr is a terminal and -q was not given.
    DeviceSession session(family, out, err, errIsTerminal && !a.quiet);
    if (const int status = session.Connect(*a.port, *id); status != ok) return status;
    FitResult result;
    if (const int status = Fit(a, p, session.Data(), channel, result, out, err); status != ok)
        return status;
    if (a.dryRun) return ok;
    int changed = 0;
    const auto named =
        Apply(session.Data(), family, Pairs(result, p.options, channel), changed, err);
    if (!named) return usage;
    // The values as the processor keeps them (a switched-off band at 0 dB), as set checks them.
    const ParameterTexts expected = OnlyNamed(SnapshotAsHeld(session.Data(), family), *named);
    // Settle, then read back, then compare; each step stops the command with its own status.
    if (const int status = session.WaitSettled(); status != ok) return status;
    if (const int status = session.ReadBack(); status != ok) return status;
    if (const int status = CompareHeld(expected, Snapshot(session.Data(), family), out, err);
        status != ok)
        return status;
    session.Done("set the bands of " + channel.prefix + "; the processor holds them all", a.quiet);
    return ok;
}

} // namespace

bool IsFitCommand(const std::string& command)
{
    return command == "fit";
}

int RunFitCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                  bool errIsTerminal)
{
    const std::optional<FitArguments> a = ParseArguments(args, err);
    if (!a) return usage;
    // With --port there is no FILE, so the empty name leaves ChooseFamily its default when --model
    // is absent.
    const PanelFamily* family = ChooseFamily(Named(*a, "--model"), a->file.value_or(""), err);
    if (!family) return usage;
    const std::optional<ChannelChoice> channel =
        ChooseChannel(a->named.at("--channel"), *family, err);
    if (!channel) return usage;
    Prepared prepared;
    if (const int status = Prepare(*a, prepared, err); status != ok) return status;
    // ParseArguments already made sure exactly one of port and FILE is present.
    if (a->port) return FitDevice(*a, prepared, *family, *channel, out, err, errIsTerminal);
    return FitFile(*a, prepared, *family, *channel, out, err);
}

} // namespace Vrkctl

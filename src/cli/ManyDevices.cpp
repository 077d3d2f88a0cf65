#include "cli/ManyDevices.h"

#include "cli/ConsoleView.h"
#include "cli/DeviceSession.h"
#include "cli/ProgressLine.h"
#include "cli/Tasks.h"
#include "cli/Vrkctl.h"
#include "device/LineScanner.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string_view>

namespace Vrkctl {
namespace {

constexpr int kFirstId = 1;
constexpr int kLastId = 250;

// The commands that talk to a processor and can do so for several.
constexpr std::string_view kDeviceCommands[] = {
    "info", "get", "put", "recall", "store", "delete", "backup", "restore", "show", "set", "fit"};
// The options of the commands that name a file per device (backup, restore, get) which take a
// value; any other word is the file.
constexpr std::string_view kValueOptions[] = {"--port", "--id", "--model"};

// How a command's file stands for one file per device in a directory.
struct PerDeviceFile
{
    std::string_view command;
    std::string_view stem;
    bool bank;    // the program-bank extension, else the parameter file's
    bool reading; // the directory must hold the files; else it is made when missing
};
constexpr PerDeviceFile kPerDeviceFiles[] = {
    {"backup", "bank", true, false},
    {"restore", "bank", true, true},
    {"get", "working", false, false},
};

const PerDeviceFile* PerDeviceFileOf(const std::string& command)
{
    for (const PerDeviceFile& rule : kPerDeviceFiles)
        if (rule.command == command) return &rule;
    return nullptr;
}

bool IsDeviceCommand(const std::string& command)
{
    return std::find(std::begin(kDeviceCommands), std::end(kDeviceCommands), command) !=
           std::end(kDeviceCommands);
}

std::optional<std::string> OptionValue(const std::vector<std::string>& args,
                                       const std::string& name)
{
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == name) return args[i + 1];
    return std::nullopt;
}

bool IsQuiet(const std::vector<std::string>& args)
{
    return std::find_if(args.begin(), args.end(), [](const std::string& arg) {
               return arg == "-q" || arg == "--quiet";
           }) != args.end();
}

// The index of the file argument of backup, restore or get; 0 when there is none.
size_t FileArgument(const std::vector<std::string>& args)
{
    for (size_t i = 1; i < args.size(); ++i) {
        if (std::find(std::begin(kValueOptions), std::end(kValueOptions), args[i]) !=
            std::end(kValueOptions)) {
            ++i;
            continue;
        }
        if (args[i].rfind("-", 0) != 0) return i;
    }
    return 0;
}

std::string DeviceFileName(const PerDeviceFile& rule, int id, const PanelFamily& family)
{
    return std::string(rule.stem) + "-id" + std::to_string(id) +
           std::string(rule.bank ? family.bankExt : family.parameterExt);
}

// The file of device id in the directory. Without --model a restore takes the model from the
// file that is there (bank-id2.dat24); when none or several are, the default model's name
// stands and the device fails on it alone.
std::string DeviceFile(const PerDeviceFile& rule, const std::filesystem::path& directory, int id,
                       const std::optional<std::string>& model, const PanelFamily& chosen)
{
    if (rule.reading && !model) {
        std::vector<std::string> present;
        for (const PanelFamily& family : kPanelFamilies) {
            const std::string name = DeviceFileName(rule, id, family);
            std::error_code ec;
            if (std::filesystem::is_regular_file(directory / name, ec)) present.push_back(name);
        }
        if (present.size() == 1) return (directory / present[0]).string();
    }
    return (directory / DeviceFileName(rule, id, chosen)).string();
}

// A directory for one file per device: there already, or made (backup, get).
int CheckDirectory(const std::filesystem::path& directory, bool reading, std::ostream& err)
{
    std::error_code ec;
    if (std::filesystem::is_directory(directory, ec)) return ok;
    if (std::filesystem::exists(directory, ec) || reading) {
        err << "vrkctl: " << directory.string()
            << (reading ? " is not a directory of bank files\n"
                        : " is not a directory (one file per device goes into it)\n");
        return fileError;
    }
    if (!std::filesystem::create_directory(directory, ec)) {
        err << "vrkctl: cannot make the directory " << directory.string() << ": " << ec.message()
            << '\n';
        return fileError;
    }
    return ok;
}

// --id all: the ids that answer a scan of the port, the scan's summary on err.
std::optional<std::vector<int>> ScanForIds(const std::string& port, bool quiet, std::ostream& err)
{
    // The scan opens the port as the devices' sessions will (--rs485 included).
    const ScanResult scan = CLineScanner::Scan(port, CLineScanner::kFirstId, CLineScanner::kLastId,
                                               {}, CRs485Scope::Current());
    std::vector<int> ids;
    for (const ScanAnswer& answer : scan.answers)
        if (answer.kind == ScanAnswer::Kind::answered) ids.push_back(answer.deviceId);
    const bool failed = scan.end != ScanResult::End::finished || ids.empty();
    if (failed || !quiet) err << (failed ? "vrkctl: --id all: " : "") << scan.Summary() << '\n';
    if (failed) return std::nullopt;
    return ids;
}

// Every line of text with the device's id in front.
void PrintPrefixed(std::ostream& stream, int id, const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        stream << "id " << id << ": " << line << '\n';
}

// Why a device failed: the first line of what it said, past a note that did not stop it.
std::string FailureReason(const std::string& said)
{
    std::istringstream lines(said);
    std::string line;
    while (std::getline(lines, line))
        if (line != kNoIdentText) return line;
    return std::string();
}

struct DeviceRun
{
    int id = 0;
    std::vector<std::string> args;
    int status = ok;
    std::string out;
    std::string err;
};

// Usage errors come before any device is reached, alike for every device: said once.
bool AllRefusedAlike(const std::vector<DeviceRun>& runs)
{
    return std::all_of(runs.begin(), runs.end(), [&](const DeviceRun& run) {
        return run.status == usage && run.err == runs.front().err;
    });
}

int CombinedStatus(const std::vector<DeviceRun>& runs)
{
    std::set<int> failures;
    for (const DeviceRun& run : runs)
        if (run.status != ok) failures.insert(run.status);
    if (failures.empty()) return ok;
    return failures.size() == 1 ? *failures.begin() : deviceFailure;
}

// Every device's command at once, each a task; the progress counts the messages of all.
void RunTogether(std::vector<DeviceRun>& runs, std::ostream& err, bool showProgress,
                 const CommandRunner& run)
{
    std::vector<std::pair<int, int>> counts(runs.size());
    const ProgressSinkScope sink([&counts](int written, int total) {
        const int task = CTaskGroup::CurrentTask();
        if (task >= 0) counts[size_t(task)] = {written, total};
    });
    CProgressLine progress(err, showProgress);
    CTaskGroup group;
    for (DeviceRun& device : runs)
        group.Add([&device, &run] {
            std::ostringstream out, err;
            device.status = run(device.args, out, err, false);
            device.out = out.str();
            device.err = err.str();
        });
    group.Run([&] {
        int written = 0, total = 0;
        for (const auto& [w, t] : counts) {
            written += w;
            total += t;
        }
        progress.Show(written, total);
    });
    progress.Clear();
}

} // namespace

std::optional<std::string> SeveralDeviceIds(const std::vector<std::string>& args)
{
    const std::optional<std::string> id = OptionValue(args, "--id");
    if (!id || (*id != "all" && id->find(',') == std::string::npos)) return std::nullopt;
    return id;
}

std::optional<std::vector<int>> ParseDeviceIdList(const std::string& text, std::ostream& err)
{
    std::vector<int> ids;
    std::set<int> seen;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, end - start);
        int value = 0;
        const auto [stop, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
        if (item.empty() || ec != std::errc() || stop != item.data() + item.size() ||
            value < kFirstId || value > kLastId) {
            err << "vrkctl: --id " << text << ": \"" << item
                << "\" is not a device id; a list is ids 1 to 250 with commas between them "
                   "(1,2,5), or all\n";
            return std::nullopt;
        }
        if (!seen.insert(value).second) {
            err << "vrkctl: --id " << text << ": device id " << value << " is named twice\n";
            return std::nullopt;
        }
        ids.push_back(value);
        start = end + 1;
    }
    return ids;
}

int RunOnEachDevice(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                    bool errIsTerminal, const CommandRunner& run)
{
    const std::string& command = args[0];
    const std::string idText = *SeveralDeviceIds(args);
    if (!IsDeviceCommand(command)) {
        err << "vrkctl: " << command << " takes one device id (--id N)\n";
        return usage;
    }
    const std::optional<std::string> port = OptionValue(args, "--port");
    if (!port) {
        err << "vrkctl: --id " << idText << " goes with --port\n";
        return usage;
    }
    const bool quiet = IsQuiet(args);
    std::optional<std::vector<int>> ids;
    if (idText == "all") {
        ids = ScanForIds(*port, quiet, err);
        if (!ids) return deviceFailure;
    } else {
        ids = ParseDeviceIdList(idText, err);
        if (!ids) return usage;
    }

    const PerDeviceFile* perDevice = PerDeviceFileOf(command);
    const size_t fileIndex = perDevice ? FileArgument(args) : 0;
    const std::optional<std::string> model = OptionValue(args, "--model");
    const PanelFamily* family = nullptr;
    if (perDevice && fileIndex) {
        // The model names the files' extension: --model, else 4 in/8 out (a directory has none).
        family = ChooseFamily(model, std::string(), err);
        if (!family) return usage;
        if (const int status = CheckDirectory(args[fileIndex], perDevice->reading, err);
            status != ok)
            return status;
    }

    std::vector<DeviceRun> runs;
    for (const int id : *ids) {
        DeviceRun device;
        device.id = id;
        device.args = args;
        for (size_t i = 1; i + 1 < device.args.size(); ++i)
            if (device.args[i] == "--id") device.args[i + 1] = std::to_string(id);
        if (family)
            device.args[fileIndex] = DeviceFile(*perDevice, args[fileIndex], id, model, *family);
        runs.push_back(std::move(device));
    }
    RunTogether(runs, err, errIsTerminal && !quiet, run);

    if (AllRefusedAlike(runs)) {
        err << runs.front().err;
        return usage;
    }
    for (const DeviceRun& device : runs) {
        PrintPrefixed(out, device.id, device.out);
        PrintPrefixed(err, device.id, device.err);
    }
    for (const DeviceRun& device : runs) {
        if (device.status == ok) {
            if (!quiet) out << "id " << device.id << ": ok\n";
            continue;
        }
        const std::string reason = FailureReason(device.err);
        (quiet ? err : out) << "id " << device.id << ": failed"
                            << (reason.empty() ? std::string() : ": " + reason) << '\n';
    }
    return CombinedStatus(runs);
}

} // namespace Vrkctl

/*
 * Runs vrkctl's command line. Run answers help and --version first, removes --log and --rs485 from
 * wherever they stand, and moves a leading -q behind the command. RunCommand then passes runs with
 * several device ids, and the script, fit and serve commands, to their own modules. The rest are
 * parsed against the kCommands table. ports, report, response and doctor work without a device
 * session; every other command goes to Device, which opens a DeviceSession, connects, drives the
 * panel logic and waits for each transfer to settle. Each path returns one of the exit statuses
 * the usage text lists. The frame log and RS-485 mode, when asked for, are held as scopes around
 * the whole command.
 */
#include "cli/Vrkctl.h"

#include "cli/ConsoleView.h"
#include "cli/DeviceSession.h"
#include "cli/Doctor.h"
#include "cli/FitCommand.h"
#include "cli/ManyDevices.h"
#include "cli/ParameterTexts.h"
#include "cli/ProgressLine.h"
#include "cli/ScriptCommands.h"
#include "cli/ServeCommand.h"
#include "device/PanelLogic.h"
#include "device/ReportTable.h"
#include "link/FrameLog.h"
#include "link/NetworkPort.h"
#include "link/PortDiagnosis.h"
#include "link/ports/SerialPorts.h"
#include "model/Audio_Data.h"
#include "model/DataDefine.h"
#include "model/TarnQZLinkDoc.h"
#include "report/ReportPdf.h"

#include <QDate>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <map>
#include <optional>
#include <set>

namespace Vrkctl {
namespace {

// Printed both when store is given a blank name and when recall finds the program unnamed.
constexpr const char* kEmptyNameText = "Program Name is not empty";

// Printed to standard output for help, and to standard error after any argument error.
constexpr const char* kUsageText =
    "usage: vrkctl ports\n"
    "       vrkctl info     --port DEV [--id N] [--model 2400|2600|3600|4800]\n"
    "       vrkctl get      --port DEV [--id N] [--model M] [--fast] FILE\n"
    "       vrkctl put      --port DEV [--id N] [--model M] [--fast] [--verify] FILE\n"
    "       vrkctl recall   --port DEV [--id N] [--model M] P\n"
    "       vrkctl store    --port DEV [--id N] [--model M] [--verify] P NAME\n"
    "       vrkctl delete   --port DEV [--id N] [--model M] P\n"
    "       vrkctl backup   --port DEV [--id N] [--model M] [--fast] FILE\n"
    "       vrkctl restore  --port DEV [--id N] [--model M] [--fast] FILE\n"
    "       vrkctl report   FILE [--model M] [--format text|csv]\n"
    "       vrkctl report   FILE [--model M] --format pdf [--curves] --output OUT.pdf\n"
    "       vrkctl response FILE --channel A|B|C|D|1..8 [--format csv]\n"
    "       vrkctl show     FILE | --port DEV [--id N] [--model M] [--format text|json]\n"
    "       vrkctl show     FILE | --port DEV [--id N] [--model M] --format rew --channel CH\n"
    "       vrkctl set      FILE | --port DEV [--id N] [--model M] NAME=VALUE...\n"
    "       vrkctl set      FILE | --port DEV [--id N] [--model M] --rew LIST --channel CH\n"
    "       vrkctl fit      FILE | --port DEV [--id N] [--model M] --channel CH\n"
    "                       --measurement M.txt [--target T.txt] [--range 40-400] [--bands 1-6]\n"
    "                       [--max-boost 3] [--shelves] [--smoothing 3|6|12] [--dry-run]\n"
    "                       [--predicted-out P.txt]\n"
    "       vrkctl diff     A B   (each a FILE or --port DEV [--id N]) [--model M]\n"
    "       vrkctl doctor   --port DEV [--id N | --scan]\n"
    "       vrkctl serve    --port DEV [--id N] [--model M] [--listen ADDR:PORT]\n"
    "                       [--token-file F] [--tls-cert C --tls-key K]\n"
    "       vrkctl help | --help | -h | --version\n"
    "  --log FILE    any command: every frame to and from the processor, one line each\n"
    "                (time, device id, direction, summary, bytes), written to FILE\n"
    "  --rs485       any command with --port: open the serial device in the kernel's RS-485\n"
    "                mode (RTS on while sending), for a native UART whose transceiver follows\n"
    "                RTS; the command fails when the driver has no such mode. An adapter that\n"
    "                switches direction by itself needs nothing; a network port has no mode\n"
    "  --port DEV    the serial port, a device path or a name in /dev, or a port on a\n"
    "                device server: tcp://HOST:PORT (raw) or rfc2217://HOST:PORT\n"
    "  --id N        the processor's device id, 1 to 250; default 1\n"
    "  --id N,N,...  several processors on the line at once (1,2,5), or all that answer a\n"
    "  --id all      scan; every line printed has \"id N: \" in front, and each device ends\n"
    "                with a summary line; backup and get write DIR/bank-idN.dat48 and\n"
    "                DIR/working-idN.dia48 into the directory given, restore reads one\n"
    "  --model M     2400, 2600, 3600 or 4800 (also 24 ... 48); default from the file's\n"
    "                extension, else 4800\n"
    "  --format F    report: text, csv or pdf; response: csv; show: text, json or rew (the\n"
    "                channel's six bands as a filter list)\n"
    "  --output OUT  report --format pdf: the PDF file to write\n"
    "  --curves      report --format pdf: add the response curves of every channel\n"
    "  --channel CH  response, show --format rew, set --rew: the input A to D or the output\n"
    "                1 to 8 (also CHA, CH1, ...)\n"
    "  --rew LIST    set: a measurement program's filter list (\"Filter 1: ON PK Fc 100 Hz\n"
    "                Gain -3.0 dB Q 4.00\") into the channel's six bands, each filter held to\n"
    "                the processor's steps; what is not taken is listed on standard error\n"
    "  fit           the channel's bands (those --bands allows) chosen on the processor's steps\n"
    "                to bring the measurement plus the channel closest in shape to the target\n"
    "                (flat without --target) over --range; no band boosts by more than\n"
    "                --max-boost dB (0 to 15), alone or together; --shelves lets bands be\n"
    "                shelves; --smoothing averages the measurement and the target in power\n"
    "                over 1/N octave; prints the bands and the residuals; --dry-run changes\n"
    "                nothing; --predicted-out writes the predicted response as \"frequency\n"
    "                level\" lines\n"
    "  --scan        doctor: poll device ids 1 to 250 and list those that answer\n"
    "  serve         the remote page and its API (/api/v1/...) for the processor until SIGINT\n"
    "                or SIGTERM; first line \"serving http://ADDR:PORT/\", then the page's\n"
    "                address with its token; reconnects when the processor goes away\n"
    "  --listen A:P  serve: the address and port (default 127.0.0.1:8480)\n"
    "  --token-file F  serve: the token's file (default .vrk-remote-token here, mode 0600)\n"
    "  --tls-cert C, --tls-key K  serve: HTTPS with this PEM certificate and key\n"
    "  --fast        get, put, backup, restore: write each message as soon as the last one\n"
    "                is answered instead of one per pump turn\n"
    "  --verify      put, store: read the program back afterwards (the working state for put)\n"
    "                and list every value the processor does not hold as name: sent -> held\n"
    "  -q, --quiet   no progress and no closing line\n"
    "  NAME=VALUE    set: a parameter as show names it (CH1.gain=-6, CHA.delay=3.4ms)\n"
    "Exit status: 0 done, 1 device or link failure, 2 usage error, 3 file error.\n"
    "set --port and a verified put or store exit 1 when the processor does not hold a value\n"
    "sent; set exits 2 when a value is refused (nothing is written); diff exits 0 when nothing\n"
    "differs, 1 when something does, 2 on trouble.\n";

struct Options
{
    // args[0], before any option.
    std::string command;
    bool quiet = false;
    // --port, --id, --model, --format, --channel, --output; flags (--curves, --fast) map to "".
    std::map<std::string, std::string> named;
    // Every word that is not an option or an option's value. A single-dash word such as -v, or a
    // bare --, lands here too and counts against the command's positionals.
    std::vector<std::string> positional;
};

// Positional arguments and the options each command takes.
struct CommandShape
{
    std::string_view name;
    // The exact number of positional arguments the command needs.
    int positionals;
    // True when the command needs --port.
    bool device;
};

// Only the commands parsed here are listed. show, set, diff, fit and serve are passed on in
// RunCommand before Parse runs.
constexpr CommandShape kCommands[] = {
    {"ports", 0, false},  {"info", 0, true},    {"get", 1, true},       {"put", 1, true},
    {"recall", 1, true},  {"store", 2, true},   {"delete", 1, true},    {"backup", 1, true},
    {"restore", 1, true}, {"report", 1, false}, {"response", 1, false}, {"doctor", 0, true},
};

// Searches the table in order; null for a command it does not hold.
const CommandShape* ShapeOf(const std::string& name)
{
    for (const CommandShape& shape : kCommands)
        if (shape.name == name) return &shape;
    return nullptr;
}

// The whole text must be a decimal int that fits. "12x", "", " 3" and "+3" are all refused,
// because from_chars takes no leading space or plus sign and must reach the end.
std::optional<int> ParseInt(const std::string& text)
{
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool IsQuietOption(const std::string& arg)
{
    return arg == "-q" || arg == "--quiet";
}

// Options and positionals may come in any order. Parse first sorts the arguments, then checks the
// command, its positional count, which commands may take --fast and --verify, whether --port is
// present, and the port's name. An empty list returns nothing without a message, and the caller
// prints the usage text.
std::optional<Options> Parse(const std::vector<std::string>& args, std::ostream& err)
{
    static const std::set<std::string> kNamed = {"--port",   "--id",      "--model",
                                                 "--format", "--channel", "--output"};
    static const std::set<std::string> kFlags = {"--curves", "--scan", "--fast", "--verify"};
    if (args.empty()) return std::nullopt;
    Options options;
    options.command = args[0];
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (IsQuietOption(arg)) {
            options.quiet = true;
        } else if (kNamed.count(arg)) {
            if (i + 1 >= args.size()) {
                err << "vrkctl: " << arg << " needs a value\n";
                return std::nullopt;
            }
            // The bounds check above ensures a following value exists; a repeated option keeps its
            // last value.
            options.named[arg] = args[++i];
        } else if (kFlags.count(arg)) {
            // Flags map to an empty string, so count() alone tests whether they were given.
            options.named[arg] = "";
        } else if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
            err << "vrkctl: unknown option " << arg << '\n';
            return std::nullopt;
        } else {
            options.positional.push_back(arg);
        }
    }
    const CommandShape* shape = ShapeOf(options.command);
    if (!shape) {
        err << "vrkctl: unknown command " << options.command << '\n';
        return std::nullopt;
    }
    // For example, "store 3" has one positional against store's two and is refused.
    if (static_cast<int>(options.positional.size()) != shape->positionals) {
        err << "vrkctl: " << options.command << " takes " << shape->positionals << " argument(s)\n";
        return std::nullopt;
    }
    const std::set<std::string> kTransfers = {"get", "put", "backup", "restore"};
    if (options.named.count("--fast") && !kTransfers.count(options.command)) {
        err << "vrkctl: --fast goes with get, put, backup and restore\n";
        return std::nullopt;
    }
    if (options.named.count("--verify") && options.command != "put" && options.command != "store") {
        err << "vrkctl: --verify goes with put and store\n";
        return std::nullopt;
    }
    if (shape->device && !options.named.count("--port")) {
        err << "vrkctl: " << options.command << " needs --port\n";
        return std::nullopt;
    }
    // The port's name is checked here for any command given --port, before any session is opened.
    if (const auto port = options.named.find("--port");
        port != options.named.end() && !CheckPortName(port->second, err))
        return std::nullopt;
    return options;
}

// Turns a given --model into the optional the shared chooser takes, and passes the file along with
// it.
const PanelFamily* ChooseFamily(const Options& options, const std::string& file, std::ostream& err)
{
    const auto it = options.named.find("--model");
    return Vrkctl::ChooseFamily(it == options.named.end() ? std::nullopt
                                                          : std::optional<std::string>(it->second),
                                file, err);
}

// Accepts 1 to CPanelLogic::kStoredPrograms; a non-number or anything outside that range is
// refused with the message.
std::optional<int> ProgramNumber(const std::string& text, std::ostream& err)
{
    const std::optional<int> program = ParseInt(text);
    if (!program || *program < 1 || *program > CPanelLogic::kStoredPrograms) {
        err << "vrkctl: a program number is 1 to 30\n";
        return std::nullopt;
    }
    return program;
}

// Prints one tab-separated line per port: list name, path to open, description, and a trailing
// "USB" for USB ports.
int Ports(std::ostream& out, std::ostream& err)
{
    std::vector<SerialPortEntry> ports;
    std::string error;
    if (!ListSerialPorts(ports, false, &error)) {
        err << error << '\n';
        return deviceFailure;
    }
    for (const SerialPortEntry& port : ports)
        out << port.m_strListName << '\t' << port.m_strOpenPath << '\t' << port.m_strDescription
            << (port.m_bUsbPort ? "\tUSB" : "") << '\n';
    return ok;
}

// ---- report and response: files only ----------------------------------------------------------

int LoadParameterFile(CTarnQZLinkDoc& doc, const std::string& path, std::ostream& err)
{
    // Any status other than ok becomes a file error, with the shared read-error message.
    if (doc.LoadParameterFile(path) != CTarnQZLinkDoc::FileStatus::ok) {
        err << kReadErrorText << '\n';
        return fileError;
    }
    return ok;
}

// The report as a PDF file, with the same list printer the report dialog prints with.
int ReportPdf(const Options& options, const CTarnQZLinkDoc& doc, const PanelFamily& family,
              std::ostream& err)
{
    const std::string& file = options.positional[0];
    // at() is reached only after Report has required --output whenever the format is pdf.
    const QString output = QString::fromStdString(options.named.at("--output"));
    std::string failure;
    // The report is given the input file's name without its directory, and today's date.
    const PrintStatus status = WriteReportPdf(
        doc.Data(), family, options.named.count("--curves") > 0, output,
        QFileInfo(QString::fromStdString(file)).fileName(), QDate::currentDate(), &failure);
    if (status != PrintStatus::printed) {
        err << "vrkctl: could not write " << output.toStdString() << '\n';
        if (!failure.empty()) err << failure << '\n';
        return fileError;
    }
    return ok;
}

// A cell that holds a comma, a quote or a line break is quoted, its quotes doubled (RFC 4180).
std::string CsvCell(const std::string& cell)
{
    // A cell with none of those characters is returned unchanged. For example, a"b,c becomes
    // "a""b,c".
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string quoted = "\"";
    for (const char ch : cell)
        quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    return quoted + '"';
}

int Report(const Options& options, std::ostream& out, std::ostream& err)
{
    const std::string& file = options.positional[0];
    const PanelFamily* family = ChooseFamily(options, file, err);
    // The format defaults to text.
    const std::string format =
        options.named.count("--format") ? options.named.at("--format") : "text";
    // A family that is not found has already printed its own error, so only a bad format prints
    // here.
    if (!family || (format != "text" && format != "csv" && format != "pdf")) {
        if (family) err << "vrkctl: --format is text, csv or pdf\n";
        return usage;
    }
    const bool pdf = format == "pdf";
    // pdf must match the presence of --output, which refuses pdf without --output and --output
    // without pdf. --curves without pdf is refused too.
    if (pdf != (options.named.count("--output") > 0) || (!pdf && options.named.count("--curves"))) {
        err << "vrkctl: --format pdf goes with --output OUT.pdf (and --curves), and only it\n";
        return usage;
    }
    CTarnQZLinkDoc doc;
    if (int status = LoadParameterFile(doc, file, err); status != ok) return status;
    if (pdf) return ReportPdf(options, doc, *family, err);
    const CReportTable table(doc.Data(), *family);
    if (format == "csv") {
        for (int row = 0; row < CReportTable::kRows; ++row) {
            for (int column = 0; column < table.ColumnCount(); ++column)
                out << (column ? "," : "") << CsvCell(table.Cell(row, column));
            out << '\n';
        }
        return ok;
    }
    // Carriage returns are dropped from the header, so its line ends print as plain newlines.
    for (char ch : table.Header())
        if (ch != '\r') out << ch;
    out << "\n\n";
    // Row -1 prints the column headings before the data rows.
    for (int row = -1; row < CReportTable::kRows; ++row) {
        for (int column = 0; column < table.ColumnCount(); ++column) {
            const std::string cell = row < 0 ? table.Heading(column) : table.Cell(row, column);
            // Cells are left-aligned: the first column is 12 characters wide and the rest 11. A
            // longer cell is not cut; it pushes the rest of the row to the right.
            out << std::left << std::setw(column ? 11 : 12) << cell;
        }
        out << '\n';
    }
    return ok;
}

int Response(const Options& options, std::ostream& out, std::ostream& err)
{
    const auto channel = options.named.find("--channel");
    const auto format = options.named.find("--format");
    // --channel must be exactly one character, and --format, if given, only csv.
    if (channel == options.named.end() || channel->second.size() != 1 ||
        (format != options.named.end() && format->second != "csv")) {
        err << "vrkctl: response needs --channel A|B|C|D|1..8 (and --format csv at most)\n";
        return usage;
    }
    const char name = channel->second[0];
    // A to D are the inputs and 1 to 8 the outputs. Each is turned into a 0-based index below, so
    // "3" becomes output 2.
    const bool input = name >= 'A' && name <= 'D';
    if (!input && !(name >= '1' && name <= '8')) {
        err << "vrkctl: --channel is A, B, C, D or 1 to 8\n";
        return usage;
    }
    CTarnQZLinkDoc doc;
    if (int status = LoadParameterFile(doc, options.positional[0], err); status != ok)
        return status;
    const CAudio_Channel& record = doc.Data().Channel(input, input ? name - 'A' : name - '1');
    // The channel's gain is converted to dB once and added to every line.
    const double gainDb = GainDb(record.Gain());
    // One line per grid frequency: the frequency, the sum of all bands' responses there, and that
    // sum plus the gain, each with three decimals.
    for (int f = 0; f < kGridCount; ++f) {
        double sum = 0;
        for (int s = 0; s < record.BandCount(); ++s)
            sum += record.Band(s).ResponseDb()[static_cast<size_t>(f)];
        char line[96];
        std::snprintf(line, sizeof line, "%.3f,%.3f,%.3f\n", kGridFreqs[static_cast<size_t>(f)],
                      sum, sum + gainDb);
        out << line;
    }
    return ok;
}

// ---- device commands ---------------------------------------------------------------------------

// A command's result, with its closing line when it succeeded.
int Finish(int status, DeviceSession& session, const std::string& text, bool quiet)
{
    // The closing line is written only on success; Done is told whether the run is quiet.
    if (status == ok) session.Done(text, quiet);
    return status;
}

// A verified write: program 0 (the working state) or a stored program read back and compared
// with what was sent.
int Verify(DeviceSession& session, const PanelFamily& family, const ParameterTexts& sent,
           int program, std::ostream& out, std::ostream& err)
{
    // Program 0 reads the working state back. Any other program is read from the processor and
    // taken from the bank at index program - 1, so program 1 is entry 0.
    if (program == 0) {
        if (const int status = session.ReadBack(); status != ok) return status;
        return CompareHeld(sent, Snapshot(session.Data(), family), out, err);
    }
    if (const int status = session.ReadStoredProgram(program); status != ok) return status;
    const PackedProgram& stored =
        session.Logic().Document().ProgramBank()[size_t(program - 1)].m_program;
    return CompareHeld(sent, Snapshot(stored, family), out, err);
}

void PrintInfo(CPanelLogic& logic, std::ostream& out)
{
    const CAudio_Data& data = logic.Data();
    out << "identification: " << logic.Link().Ident() << '\n'
        << "model: " << logic.Link().Model() << '\n'
        << "user programs: " << data.UserPrograms() << '\n';
    // Prints programs 0 through kStoredPrograms, one more line than there are stored programs.
    for (int p = 0; p <= CPanelLogic::kStoredPrograms; ++p)
        out << p << ": " << logic.ProgramNames()[static_cast<size_t>(p)] << '\n';
    out << "LED mode: " << LedModeText(data.LedMode()) << '\n'
        << "delay unit: " << DelayUnitText(data.DelayUnit()) << '\n';
    for (int k = 0; k < 4; ++k)
        out << "information " << k + 1 << ": " << data.Info(k) << '\n';
    for (int k = 0; k < 4; ++k)
        out << "interface " << k + 1 << ": " << data.Interface(k) << '\n';
}

int Device(const Options& options, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    const std::string& command = options.command;
    // Only the four file commands have a file; the others pass an empty name, so only --model can
    // steer the family choice.
    const std::string file =
        (command == "get" || command == "put" || command == "backup" || command == "restore")
            ? options.positional[0]
            : std::string();
    const PanelFamily* family = ChooseFamily(options, file, err);
    if (!family) return usage;
    const bool fast = options.named.count("--fast") > 0;
    int deviceId = 1;
    if (auto it = options.named.find("--id"); it != options.named.end()) {
        const std::optional<int> id = ParseInt(it->second);
        // The id must parse and lie in 1 to 250; otherwise the default of 1 stays.
        if (!id || *id < 1 || *id > 250) {
            err << "vrkctl: --id is 1 to 250\n";
            return usage;
        }
        deviceId = *id;
    }
    std::optional<int> program;
    std::string name;
    if (command == "recall" || command == "store" || command == "delete") {
        program = ProgramNumber(options.positional[0], err);
        if (!program) return usage;
    }
    if (command == "store") {
        // Leading blanks are removed before the check, so a name of only spaces counts as empty.
        name = CPanelLogic::WithoutLeadingBlanks(options.positional[1]);
        if (name.empty()) {
            err << kEmptyNameText << '\n';
            return usage;
        }
    }

    // Progress is shown only when standard error is a terminal and -q was not given.
    DeviceSession session(*family, out, err, errIsTerminal && !options.quiet);
    const bool quiet = options.quiet;
    CPanelLogic& logic = session.Logic();
    // Set before Connect, so every transfer in this session uses the chosen pace.
    logic.SetFastTransfer(fast);
    session.View().SetFile(file);
    // A failed connect returns its own status, with no closing line.
    if (int status = session.Connect(options.named.at("--port"), deviceId); status != ok)
        return status;

    if (command == "info") {
        PrintInfo(logic, out);
        return ok;
    }
    if (command == "get") {
        // FileStatus then reports whether the working state could be written to the file.
        logic.OnFileSave();
        return Finish(session.FileStatus(), session, "saved the working state to " + file, quiet);
    }
    const bool verify = options.named.count("--verify") > 0;
    const std::string verified = verify ? "; the processor holds every value" : "";
    if (command == "put") {
        logic.OnFileOpen();
        if (int status = session.FileStatus(); status != ok) return status;
        // Taken after the file is loaded and before waiting, as held values, so Verify compares
        // the processor against what the file asked for.
        const ParameterTexts sent = SnapshotAsHeld(session.Data(), *family);
        int status = session.WaitSettled();
        if (status == ok && verify) status = Verify(session, *family, sent, 0, out, err);
        return Finish(status, session, "sent " + file + " as the working state" + verified, quiet);
    }
    auto& names = logic.ProgramNames();
    // Index 0 when no program was given; only recall uses it below.
    const size_t p = program ? static_cast<size_t>(*program) : 0;
    if (command == "recall") {
        // As the Program dialog: a program without a name is not recalled.
        const int before = logic.RecalledCount();
        // Recall goes through only for a named program; otherwise the empty-name message is
        // printed and the device failure returned.
        if (logic.RecallNamedProgram(*program, names[p]) != CPanelLogic::ProgramResult::done) {
            err << kEmptyNameText << '\n';
            return deviceFailure;
        }
        // Waits until the recalled count passes its value from before the recall, so a recall
        // counted earlier cannot end the wait.
        const int status =
            session.Wait([&] { return logic.RecalledCount() > before; }, kRecallLimitMs);
        return Finish(status, session,
                      "recalled program " + std::to_string(*program) + " " + session.Data().Name(),
                      quiet);
    }
    if (command == "store") {
        // Taken before storing, so Verify has what was sent to compare with.
        const ParameterTexts sent = SnapshotAsHeld(session.Data(), *family);
        logic.StoreNamedProgram(*program, name);
        int status = session.WaitSettled();
        if (status == ok && verify) status = Verify(session, *family, sent, *program, out, err);
        return Finish(status, session,
                      "stored program " + std::to_string(*program) + " as " + name + verified,
                      quiet);
    }
    if (command == "delete") {
        logic.DeleteNamedProgram(*program);
        return Finish(session.WaitSettled(), session, "deleted program " + std::to_string(*program),
                      quiet);
    }
    if (command == "backup") {
        logic.UploadAllPrograms();
        // Waits until the last program received is the last stored one. The file's status is
        // reported only when that wait succeeds.
        const int status = session.Wait(
            [&] { return logic.LastProgramReceived() == CPanelLogic::kStoredPrograms; },
            kSettleLimitMs);
        return Finish(status != ok ? status : session.FileStatus(), session,
                      "saved " + std::to_string(CPanelLogic::kStoredPrograms) + " programs to " +
                          file,
                      quiet);
    }
    // restore
    logic.DownloadAllPrograms();
    if (int status = session.FileStatus(); status != ok) return status;
    return Finish(session.WaitSettled(), session,
                  "sent " + std::to_string(CPanelLogic::kStoredPrograms) + " programs from " + file,
                  quiet);
}

// --log FILE may stand anywhere: it is taken out before the command's own arguments are read.
// False when --log has no file.
bool TakeLogOption(std::vector<std::string>& args, std::optional<std::string>& path,
                   std::ostream& err)
{
    // Removes every --log and its value, so the last path given is the one kept.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--log") continue;
        if (i + 1 >= args.size()) {
            err << "vrkctl: --log needs a value\n";
            return false;
        }
        path = args[i + 1];
        args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
        // Undoes the coming ++i so the word that moved into index i is examined too. At index 0
        // this wraps the unsigned counter, and ++i brings it back to 0.
        --i;
    }
    return true;
}

// --rs485 may stand anywhere too; it goes with a command that opens a serial device. False (and
// the reason) when the command has no such port.
bool TakeRs485Option(std::vector<std::string>& args, bool& rs485, std::ostream& err)
{
    // Every --rs485 is removed, however often it was given.
    const auto taken = std::remove(args.begin(), args.end(), std::string("--rs485"));
    rs485 = taken != args.end();
    args.erase(taken, args.end());
    if (!rs485) return true;
    bool hasPort = false;
    // Only a --port followed by a value counts as a port.
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "--port") continue;
        hasPort = true;
        // A network port is refused, with advice printed in its place.
        if (IsNetworkPortName(args[i + 1])) {
            err << "vrkctl: " << Rs485Advice(args[i + 1], 0) << '\n';
            return false;
        }
    }
    if (!hasPort) err << "vrkctl: --rs485 goes with a command that opens a port (--port DEV)\n";
    return hasPort;
}

// -q may stand before the command too, as --log may: it goes behind the command, where every
// command takes it.
void MoveQuietAfterCommand(std::vector<std::string>& args)
{
    // For example, "-q -q get --port X f" becomes "get --quiet --port X f".
    bool quiet = false;
    while (!args.empty() && IsQuietOption(args[0])) {
        args.erase(args.begin());
        quiet = true;
    }
    // When the arguments held nothing but -q, nothing is inserted and the list stays empty.
    if (quiet && !args.empty()) args.insert(args.begin() + 1, "--quiet");
}

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
               bool errIsTerminal)
{
    // Several ids are checked first. RunOnEachDevice is given RunCommand itself, to run the
    // command for each device.
    if (!args.empty() && SeveralDeviceIds(args))
        return RunOnEachDevice(args, out, err, errIsTerminal, RunCommand);
    if (!args.empty() && IsScriptCommand(args[0]))
        return RunScriptCommand(args, out, err, errIsTerminal);
    if (!args.empty() && IsFitCommand(args[0])) return RunFitCommand(args, out, err, errIsTerminal);
    if (!args.empty() && IsServeCommand(args[0])) return RunServeCommand(args, out, err);
    // What is left must fit kCommands; any failure prints the full usage text.
    const std::optional<Options> options = Parse(args, err);
    if (!options) {
        err << kUsageText;
        return usage;
    }
    if (options->command == "ports") return Ports(out, err);
    if (options->command == "report") return Report(*options, out, err);
    if (options->command == "response") return Response(*options, out, err);
    if (options->command == "doctor") return Doctor(options->named, out, err);
    // Every command still left in kCommands needs a device.
    return Device(*options, out, err, errIsTerminal);
}

// "help" counts only as the first argument that is not a quiet option, so a later positional named
// help does not trigger it. --help and -h count anywhere.
bool AsksForHelp(const std::vector<std::string>& args)
{
    const auto command = std::find_if_not(args.begin(), args.end(), IsQuietOption);
    if (command != args.end() && *command == "help") return true;
    return std::find_if(args.begin(), args.end(), [](const std::string& arg) {
               return arg == "--help" || arg == "-h";
           }) != args.end();
}

} // namespace

// True only for report with "--format pdf" as adjacent arguments after the command.
bool NeedsGuiApplication(const std::vector<std::string>& args)
{
    if (args.empty() || args[0] != "report") return false;
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (args[i] == "--format" && args[i + 1] == "pdf") return true;
    return false;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        bool errIsTerminal)
{
    // Help is checked before --version, and both before any parsing, so "vrkctl get --help" prints
    // the usage text and exits ok.
    if (AsksForHelp(args)) {
        out << kUsageText;
        return ok;
    }
    if (std::find(args.begin(), args.end(), "--version") != args.end()) {
        out << "vrkctl " VRK_VERSION "\n";
        return ok;
    }
    std::vector<std::string> rest = args;
    std::optional<std::string> logPath;
    bool rs485 = false;
    if (!TakeLogOption(rest, logPath, err) || !TakeRs485Option(rest, rs485, err)) {
        err << kUsageText;
        return usage;
    }
    // Held until Run returns, so the RS-485 setting covers the whole command.
    const CRs485Scope rs485Scope(rs485);
    MoveQuietAfterCommand(rest);
    if (!logPath) return RunCommand(rest, out, err, errIsTerminal);
    // The log file is truncated, so each run starts a new log.
    std::ofstream logFile(*logPath, std::ios::binary | std::ios::trunc);
    if (!logFile) {
        err << "vrkctl: cannot write " << *logPath << ": " << std::strerror(errno) << '\n';
        return fileError;
    }
    // Each line is flushed as it comes: the log of a command cut short is whole up to there.
    CFrameLog log([&logFile](const FrameLogLine& line) {
        logFile << FormatFrameLogLine(line) << '\n' << std::flush;
    });
    // The frame log is installed for the length of the command; RunCommand's frames go to it.
    const FrameLogScope scope(&log);
    return RunCommand(rest, out, err, errIsTerminal);
}

} // namespace Vrkctl

/*
 * Turns the panel logic's state into JSON replies and turns request bodies into edits, giving each
 * operation a status and a body with no HTTP involved. Replies are written by hand through
 * AppendString and AppendNumber, so their key order is fixed by this code, while request bodies
 * are parsed with Qt's JSON classes. Patch, Recall and Store all pass MayChange first, which
 * checks the host's lock, a running transfer and the connection, in that order. Patch checks every
 * name=value pair through CParameterNames before it applies any, then reads each value back as the
 * records hold it. Curves sums the channel's band responses on the shared frequency grid.
 */
#include "remote/RemoteApi.h"

#include "device/ParameterNames.h"
#include "model/Audio_Data.h"
#include "model/DataDefine.h"
#include "remote/RemoteHost.h"
#include "response/ResponseGrid.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cstdio>

namespace {

// These are the statuses of refusals: 400 for a malformed request, 409 while a transfer runs, 423
// while the program is locked and 503 when no processor is connected.
constexpr int kBadRequest = 400, kConflict = 409, kLocked = 423, kUnavailable = 503;

// Inputs take letters from A and outputs take numbers from 1, so input 0 is "CHA", input 2 is
// "CHC" and output 0 is "CH1". DeviceObject lists the channels by these names and Curves matches
// the requested channel against them.
std::string ChannelName(bool input, int index)
{
    return input ? std::string("CH") + char('A' + index) : "CH" + std::to_string(index + 1);
}

void AppendNumber(QByteArray& out, double value)
{
    // snprintf truncates rather than writing past the buffer. Values get three decimals, so 19.5
    // becomes "19.500".
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    out += text;
}

// A value of a PATCH body as set takes it: a string, or a number written as JSON has it.
bool ValueText(const QJsonValue& value, std::string& text)
{
    if (value.isString()) {
        text = value.toString().toStdString();
        return true;
    }
    if (value.isDouble()) {
        // Twelve significant digits in 'g' form turn a JSON 3 into "3" and 0.1 into "0.1" rather
        // than a long binary expansion.
        text = QString::number(value.toDouble(), 'g', 12).toStdString();
        return true;
    }
    // Booleans, nulls, arrays and objects are refused, so Patch answers 400 for them.
    return false;
}

} // namespace

void CRemoteApi::AppendString(QByteArray& out, std::string_view text)
{
    out += '"';
    for (const char c : text) {
        // The cast to unsigned keeps bytes of 0x80 and above, which occur in UTF-8 sequences, from
        // comparing as negative and being escaped as control bytes.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    out += '"';
}

// Pairs are written in the vector's order and duplicates are kept, so the object follows the order
// CParameterNames produced. An empty vector gives "{}".
QByteArray CRemoteApi::ObjectOf(const Values& values)
{
    QByteArray out = "{";
    for (size_t k = 0; k < values.size(); ++k) {
        if (k) out += ',';
        AppendString(out, values[k].first);
        out += ':';
        AppendString(out, values[k].second);
    }
    out += '}';
    return out;
}

// The status travels in the reply, not in the body. The body is only {"error":"message"}.
CRemoteApi::Reply CRemoteApi::Error(int status, const std::string& message)
{
    QByteArray body = "{\"error\":";
    AppendString(body, message);
    body += '}';
    return {status, body};
}

// The model is the family's short name with "00" appended. The channel list holds all inputs first
// and then the outputs, under the same names Curves accepts. "busy" is false whenever the
// processor is disconnected, whatever IsBusy returns.
QByteArray CRemoteApi::DeviceObject() const
{
    CPanelLogic& logic = m_host.Logic();
    const PanelFamily& family = logic.Family();
    QByteArray out = "{\"model\":";
    AppendString(out, std::string(family.shortName) + "00");
    out += ",\"inputs\":" + QByteArray::number(family.inputs);
    out += ",\"outputs\":" + QByteArray::number(family.outputs);
    out += ",\"channels\":[";
    for (int k = 0; k < family.inputs + family.outputs; ++k) {
        if (k) out += ',';
        const bool input = k < family.inputs;
        AppendString(out, ChannelName(input, input ? k : k - family.inputs));
    }
    out += "],\"id\":" + QByteArray::number(logic.DeviceId());
    out += ",\"port\":";
    AppendString(out, logic.Port());
    out += ",\"connected\":";
    out += logic.IsConnected() ? "true" : "false";
    out += ",\"state\":";
    AppendString(out, m_host.ConnectionState());
    out += ",\"program\":";
    AppendString(out, logic.Data().Name());
    out += ",\"programNumber\":" + QByteArray::number(logic.State().m_nProgram);
    out += ",\"busy\":";
    out += logic.IsConnected() && logic.IsBusy() ? "true" : "false";
    out += ",\"locked\":";
    out += m_host.IsLocked() ? "true" : "false";
    out += '}';
    return out;
}

CRemoteApi::Reply CRemoteApi::Device() const
{
    return {200, DeviceObject()};
}

CRemoteApi::Reply CRemoteApi::Parameters() const
{
    CPanelLogic& logic = m_host.Logic();
    return {200, ObjectOf(CParameterNames::ShowAll(logic.Data(), logic.Family()))};
}

// The order of the checks decides the status. A lock gives 423 even when disconnected, and a busy
// state or a transfer counts only while connected. When disconnected, program operations (program
// true) are always refused, but parameter edits are refused only if the host does not take offline
// edits. For example, a disconnected panel host allows Patch, while Recall gets 503.
bool CRemoteApi::MayChange(Reply& refusal, bool program) const
{
    CPanelLogic& logic = m_host.Logic();
    if (m_host.IsLocked()) {
        refusal = Error(kLocked, "The program is locked");
        return false;
    }
    if (logic.IsConnected() && (logic.IsBusy() || logic.IsTransferUnderWay())) {
        refusal = Error(kConflict, "A transfer is under way");
        return false;
    }
    if (!logic.IsConnected() && (program || !m_host.EditsWhileDisconnected())) {
        refusal = Error(kUnavailable, "The processor is not connected");
        return false;
    }
    return true;
}

CRemoteApi::Reply CRemoteApi::Patch(const QByteArray& body, Values* changed)
{
    // The body is checked before MayChange, so a malformed body gets 400 even while the program is
    // locked.
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Error(kBadRequest, "The body must be a JSON object of names and values");
    Reply refusal;
    if (!MayChange(refusal, false)) return refusal;

    const QJsonObject object = document.object();
    std::vector<std::string> pairs;
    // Each key becomes a "name=value" line of the form set takes. A name containing '=' could not
    // be split back apart, so it is refused with the same message as a bad value.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string name = it.key().toStdString();
        std::string text;
        if (name.find('=') != std::string::npos || !ValueText(it.value(), text))
            return Error(kBadRequest, name + ": the value must be a string or a number");
        pairs.push_back(name + '=' + text);
    }
    CPanelLogic& logic = m_host.Logic();
    CAudio_Data& data = logic.Data();
    const PanelFamily& family = logic.Family();
    std::vector<CParameterNames::Assignment> assignments;
    QByteArray messages;
    std::string first;
    // Every pair is checked before any is applied, and the message of each failure is collected.
    // For example, if pairs a and c fail and b passes, "error" holds a's message, "errors" holds
    // a's and c's, and nothing is applied.
    for (CParameterNames::Check& check : CParameterNames::ParseAll(data, family, pairs)) {
        if (!check.ok) {
            if (first.empty()) first = check.message;
            messages += messages.isEmpty() ? "" : ",";
            AppendString(messages, check.message);
        }
        // The assignments of failed checks are kept as well, but they are used only when no check
        // failed.
        assignments.push_back(std::move(check.assignment));
    }
    if (!first.empty()) {
        QByteArray out = "{\"error\":";
        AppendString(out, first);
        out += ",\"errors\":[" + messages + "]}";
        return {kBadRequest, out};
    }
    // All assignments are applied first, and then each name is shown. The reply therefore carries
    // the text each record holds after every assignment, read back rather than echoed from the
    // request.
    for (const CParameterNames::Assignment& assignment : assignments)
        CParameterNames::Apply(data, family, assignment);
    Values held;
    for (const CParameterNames::Assignment& assignment : assignments) {
        std::string text;
        CParameterNames::Show(data, family, assignment.name, text);
        held.emplace_back(assignment.name, std::move(text));
    }
    // An empty object passes every check, applies nothing, returns {} and does not notify the
    // host.
    if (!assignments.empty()) m_host.RemoteEdited();
    if (changed) *changed = held;
    return {200, ObjectOf(held)};
}

CRemoteApi::Reply CRemoteApi::Programs() const
{
    CPanelLogic& logic = m_host.Logic();
    QByteArray out = "{\"current\":" + QByteArray::number(logic.State().m_nProgram);
    out += ",\"programs\":[";
    const auto& names = logic.ProgramNames();
    // Slots run from 1 to kStoredPrograms and index ProgramNames by their number directly, so
    // entry 0 of the names is never listed.
    for (int p = 1; p <= CPanelLogic::kStoredPrograms; ++p) {
        if (p > 1) out += ',';
        out += "{\"number\":" + QByteArray::number(p) + ",\"name\":";
        AppendString(out, names[static_cast<size_t>(p)]);
        out += '}';
    }
    out += "]}";
    return {200, out};
}

CRemoteApi::Reply CRemoteApi::Recall(int program)
{
    Reply refusal;
    if (!MayChange(refusal, true)) return refusal;
    CPanelLogic& logic = m_host.Logic();
    // The caller passes a number already checked to be in 1..kStoredPrograms, which is what the
    // server's route does.
    const std::string name = logic.ProgramNames()[static_cast<size_t>(program)];
    // A slot whose name is empty or only blanks counts as holding nothing and is not recalled.
    if (CPanelLogic::WithoutLeadingBlanks(name).empty())
        return Error(kBadRequest, "Program " + std::to_string(program) + " holds nothing");
    logic.RecallNamedProgram(program, name);
    // The recall runs to its end first. If the connection was lost meanwhile, the caller gets 503
    // instead of the device object.
    if (!logic.IsConnected()) return Error(kUnavailable, "The processor went away");
    return Device();
}

CRemoteApi::Reply CRemoteApi::Store(int program, const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonValue name = document.isObject() ? document.object().value("name") : QJsonValue();
    if (!name.isString())
        return Error(kBadRequest, "The body must be {\"name\": \"the program's name\"}");
    Reply refusal;
    if (!MayChange(refusal, true)) return refusal;
    CPanelLogic& logic = m_host.Logic();
    // Only the emptyName result becomes an error here. Every other result goes on to the
    // connection check.
    if (logic.StoreNamedProgram(program, name.toString().toStdString()) ==
        CPanelLogic::ProgramResult::emptyName)
        return Error(kBadRequest, "A program needs a name");
    if (!logic.IsConnected()) return Error(kUnavailable, "The processor went away");
    return Device();
}

CRemoteApi::Reply CRemoteApi::Curves(const QString& channel) const
{
    CPanelLogic& logic = m_host.Logic();
    const PanelFamily& family = logic.Family();
    // toUpper makes the match case-insensitive, so "cha" and "CHA" both select input 0. A name
    // matching no channel falls through to the 400 at the end.
    const std::string wanted = channel.toUpper().toStdString();
    for (int k = 0; k < family.inputs + family.outputs; ++k) {
        const bool input = k < family.inputs;
        const int index = input ? k : k - family.inputs;
        if (ChannelName(input, index) != wanted) continue;
        // The channel's bands and crossover sections summed, moved by its gain: the curve the
        // panel's graph draws.
        const CAudio_Channel& record = logic.Data().Channel(input, index);
        const double gainDb = GainDb(record.Gain());
        QByteArray out = "{\"channel\":";
        AppendString(out, wanted);
        out += ",\"frequencies\":[";
        for (int f = 0; f < kGridCount; ++f) {
            if (f) out += ',';
            AppendNumber(out, kGridFreqs[static_cast<size_t>(f)]);
        }
        out += "],\"db\":[";
        // At each grid point the value is the channel's gain in dB plus every band's response in
        // dB at that same point.
        for (int f = 0; f < kGridCount; ++f) {
            double sum = gainDb;
            for (int s = 0; s < record.BandCount(); ++s)
                sum += record.Band(s).ResponseDb()[static_cast<size_t>(f)];
            if (f) out += ',';
            AppendNumber(out, sum);
        }
        out += "]}";
        return {200, out};
    }
    return Error(kBadRequest, "channel must be one of the model's channels (CH1, CHA, ...)");
}

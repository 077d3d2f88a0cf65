/*
 * Runs the connection checks on a port and the processor behind it: the device node, an open at
 * 9600 8N1, then a level poll and an identification read whose replies are sorted and said as
 * findings. The sorting and wording live in free functions over bytes and the node; CPortDoctor
 * owns the CSerial and carries them out through Exchange, which drains stale input, writes, and
 * reads until a good answer from the id arrives or the wait ends. Diagnose and Scan each open the
 * port through Open and close it at their end. Findings go to the report callback, and each
 * exchange also goes to the frame observer when one is set.
 */
#include "link/PortDoctor.h"

#include "link/NetworkPort.h"
#include "link/ParameterMessages.h"
#include "link/PortDiagnosis.h"
#include "link/SerialResult.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// Milliseconds the write of one question may take before it counts as failed.
constexpr unsigned kWriteLimitMs = 150;
// An identification answer needs 13 payload bytes: IdentityOf reads bytes 0 to 12.
constexpr int kIdentAnswerLength = 13;

// The wire form is the write prefix followed by a frame with an empty payload; ReportExchange
// relies on this order when it marks where the frame starts.
std::vector<uint8_t> WireBytes(const FrameHeader& header)
{
    std::vector<uint8_t> bytes(kWritePrefix.begin(), kWritePrefix.end());
    const auto message = BuildFrame(header, {});
    const auto frame = message->Frame();
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    return bytes;
}

std::string UserName(uid_t uid)
{
    if (const passwd* entry = ::getpwuid(uid)) return entry->pw_name;
    return std::to_string(uid);
}

std::string GroupName(gid_t gid)
{
    if (const group* entry = ::getgrgid(gid)) return entry->gr_name;
    return std::to_string(gid);
}

// Only the nine permission bits are shown, walked from owner read (0400) down to other execute;
// mode 0660 on a character device gives "crw-rw----".
std::string ModeText(mode_t mode)
{
    std::string text = S_ISCHR(mode) ? "c" : "-";
    const char* letters = "rwxrwxrwx";
    for (int bit = 0; bit < 9; ++bit)
        text += (mode & (0400 >> bit)) ? letters[bit] : '-';
    return text;
}

// Trailing spaces and NULs are the padding of fixed-width text fields.
std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.pop_back();
    return text;
}

bool IsAnswerType(uint8_t type)
{
    return type == kTypeAck || type == kTypeAckAlt || type == kTypeData;
}

} // namespace

std::vector<uint8_t> LevelPollBytes(int id)
{
    // The id is cut to its low byte, so an id of 256 polls device 0.
    return WireBytes({kTypeRead, uint8_t(id), 0, kKindSystem, uint8_t(kSystemLevels), 0});
}

std::vector<uint8_t> IdentReadBytes(int id)
{
    return WireBytes({kTypeRead, uint8_t(id), 0, kKindSystem, uint8_t(kSystemIdent), 0});
}

Reply ClassifyReply(std::span<const uint8_t> sent, std::span<const uint8_t> received, int id)
{
    Reply reply;
    std::span<const uint8_t> rest = received;
    // The echo test compares only as many bytes as both hold, so a received run shorter than the
    // sent bytes but equal to their start still counts as echoed and leaves nothing else to sort.
    const size_t common = std::min(sent.size(), received.size());
    if (common > 0 && std::equal(sent.begin(), sent.begin() + long(common), received.begin())) {
        reply.echoed = true;
        // Example: 12 bytes sent, the same 12 received followed by a frame; only the frame is left
        // to look at.
        rest = received.subspan(common);
    }
    bool badCheck = false;
    std::vector<uint8_t> otherFrame;
    int otherId = 0;
    // The length of a candidate is taken from its byte 8; a byte that does not start a frame with
    // a start byte, room for that length and an end byte is skipped one at a time until a frame
    // lines up.
    for (size_t at = 0; at + kFrameHeaderSize <= rest.size();) {
        const size_t length = size_t(FrameLengthFor(rest[at + 8]));
        if (rest[at] != kFrameStart || at + length > rest.size() ||
            rest[at + length - 1] != kFrameEnd) {
            ++at;
            continue;
        }
        const auto candidate = rest.subspan(at, length);
        const auto parsed = ParseFrame(candidate);
        // A frame with the right shape that ParseFrame rejects is taken as damaged in transit.
        if (!parsed) {
            badCheck = true;
        } else if (IsAnswerType(parsed->header.type)) {
            // The first good answer from the id asked ends the search at once, even after frames
            // from other ids.
            if (parsed->header.address == id) {
                reply.kind = ReplyKind::answer;
                reply.frame.assign(candidate.begin(), candidate.end());
                reply.answeringId = id;
                return reply;
            }
            // Only the first answer from another id is kept, so the advice names one id.
            if (otherFrame.empty()) {
                otherFrame.assign(candidate.begin(), candidate.end());
                otherId = parsed->header.address;
            }
        }
        // A frame of the right shape is stepped over whole, whatever its type, so its inner bytes
        // are not rescanned.
        at += length;
    }
    // Precedence: an answer from another id beats a bad check, which beats leftover bytes, which
    // beat echo or silence. Good frames of other types leave rest non-empty and so land as
    // garbage.
    if (!otherFrame.empty()) {
        reply.kind = ReplyKind::otherId;
        reply.frame = otherFrame;
        reply.answeringId = otherId;
    } else if (badCheck) {
        reply.kind = ReplyKind::badCheck;
    } else if (!rest.empty()) {
        reply.kind = ReplyKind::garbage;
    } else {
        reply.kind = reply.echoed ? ReplyKind::echo : ReplyKind::silence;
    }
    return reply;
}

DoctorFinding DescribeReply(const Reply& reply, const std::string& what, int id)
{
    const std::string idText = std::to_string(id);
    switch (reply.kind) {
    case ReplyKind::answer:
        return {true, what + ": device id " + idText + " answered"};
    case ReplyKind::otherId: {
        const std::string other = std::to_string(reply.answeringId);
        return {false, what + ": device id " + other + " answered, not " + idText +
                           "; connect with --id " + other + " or set the processor's id to " +
                           idText};
    }
    case ReplyKind::echo:
        return {false, what + ": the bytes sent came back unchanged and nothing else; the line "
                              "is looped back (RX and TX joined, a loopback plug, or a cable "
                              "that does not reach the processor)"};
    case ReplyKind::badCheck:
        return {false, what + ": frames came back with wrong check bytes; the bytes are damaged "
                              "on the way: check the cable, its length and its ground, and keep "
                              "it away from power cables"};
    case ReplyKind::garbage:
        return {false, what + ": bytes came back but no frame among them; the processor talks "
                              "at 9600 baud 8N1: check the adapter's settings and that the "
                              "cable is a straight RS-232 cable"};
    case ReplyKind::silence:
        break;
    }
    // Silence breaks out of the switch and takes this final wording.
    return {false, what + ": no answer from device id " + idText +
                       "; check that the processor is on, that the cable is in its RS-232 "
                       "port, that RX and TX are not swapped, and its device id (--scan finds "
                       "it)"};
}

std::vector<DoctorFinding> CheckDeviceNode(const std::string& path)
{
    std::vector<DoctorFinding> findings;
    struct stat node
    {};
    // A missing node gives errno ENOENT here, which PortOpenAdvice words as the adapter not being
    // there.
    if (::stat(path.c_str(), &node) != 0) {
        findings.push_back({false, PortOpenAdvice(path, errno)});
        return findings;
    }
    if (!S_ISCHR(node.st_mode)) {
        findings.push_back({false, "Not a serial port: " + path + " is not a character device"});
        return findings;
    }
    // The major and minor come from st_rdev, the device the node stands for.
    findings.push_back({true, path + ": character device " + std::to_string(::major(node.st_rdev)) +
                                  ":" + std::to_string(::minor(node.st_rdev)) + ", owner " +
                                  UserName(node.st_uid) + ", group " + GroupName(node.st_gid) +
                                  ", mode " + ModeText(node.st_mode)});
    // access checks with the real user and group ids, so it tells what this user may do.
    if (::access(path.c_str(), R_OK | W_OK) == 0)
        findings.push_back({true, "you may read and write " + path});
    else
        findings.push_back({false, PortOpenAdvice(path, EACCES)});
    // The simulated processor keeps its own side of a pseudo-terminal open: only another
    // process counts, and only the open below tells whether it stands in the way.
    const std::optional<pid_t> holder = PortHolder(path);
    if (holder && *holder != ::getpid())
        findings.push_back({true, "process " + std::to_string(*holder) + " also has " + path +
                                      " open; if the open fails, close that program"});
    return findings;
}

// Any frame that fails to parse or is too short gives an empty Identity, which Diagnose treats as
// no identification.
Identity IdentityOf(std::span<const uint8_t> frame)
{
    const auto parsed = ParseFrame(frame);
    if (!parsed || parsed->payload.size() < size_t(kIdentAnswerLength)) return {};
    const auto text = [&](size_t from, size_t count) {
        return std::string(parsed->payload.begin() + long(from),
                           parsed->payload.begin() + long(from + count));
    };
    // The identification is bytes 0 to 3 joined to bytes 8 to 12; the model is bytes 4 to 7.
    return {Trimmed(text(0, 4) + text(8, 5)), Trimmed(text(4, 4))};
}

std::string CPortDoctor::DevicePath(const std::string& portName)
{
    // "ttyUSB0" becomes "/dev/ttyUSB0"; an absolute path or a network port name is kept as it is.
    const bool asIs = (!portName.empty() && portName.front() == '/') || IsNetworkPortName(portName);
    return asIs ? portName : "/dev/" + portName;
}

bool CPortDoctor::Open(const std::string& path)
{
    // An open port is reused as it stands and is not set up again.
    if (m_port.IsOpen()) return true;
    if (m_port.Open(path, 0, 0, true) != SerialResult::kSuccess) {
        const std::string advice = PortOpenAdvice(path, m_port);
        Say(false, advice.empty() ? "cannot open " + path : advice);
        return false;
    }
    // Reads are made non-blocking so Exchange can poll the line and keep its own deadline.
    if (m_port.Setup(9600, 8, CSerial::EParNone, CSerial::EStop1) != SerialResult::kSuccess ||
        m_port.SetupHandshaking(CSerial::EHandshakeOff) != SerialResult::kSuccess ||
        m_port.SetupReadTimeouts(CSerial::EReadTimeoutNonblocking) != SerialResult::kSuccess) {
        Say(false, path + " opened but cannot be set to 9600 baud 8N1; is it a serial port?");
        // The port is closed so a later Open starts from scratch.
        m_port.Close();
        return false;
    }
    if (!m_port.IsNetwork())
        Say(true, "opened " + path + " at 9600 baud, 8 data bits, no parity, 1 stop bit" +
                      (m_port.Rs485Requested() ? ", RS-485 mode (RTS on while sending)" : ""));
    else if (ParseNetworkPortName(path)->kind == NetworkPortName::Kind::telnet)
        Say(true, "connected to " + path +
                      "; the device server took 9600 baud, 8 data bits, no parity, 1 stop bit");
    else
        Say(true, "connected to " + path +
                      "; a raw port carries the bytes as they are: the device server's own "
                      "settings must be 9600 baud, 8 data bits, no parity, 1 stop bit");
    return true;
}

std::vector<uint8_t> CPortDoctor::Exchange(const std::vector<uint8_t>& bytes, int id,
                                           unsigned waitMs)
{
    uint8_t chunk[256];
    size_t got = 0;
    // Whatever is still on its way from an earlier question belongs to that one.
    while (m_port.Read(chunk, sizeof chunk, &got, 0) == SerialResult::kSuccess && got > 0) {
    }
    std::vector<uint8_t> received;
    const auto sentAt = std::chrono::steady_clock::now();
    // A failed write returns nothing received and reports nothing to the observer.
    if (m_port.Write(bytes.data(), bytes.size(), nullptr, kWriteLimitMs) != SerialResult::kSuccess)
        return received;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (std::chrono::steady_clock::now() < deadline) {
        // A read error ends the wait early with whatever came so far.
        if (m_port.Read(chunk, sizeof chunk, &got, 0) != SerialResult::kSuccess) break;
        received.insert(received.end(), chunk, chunk + got);
        // The bytes are sorted only when a read comes back empty, that is once the line has gone
        // quiet, not after every chunk.
        if (got == 0) {
            if (ClassifyReply(bytes, received, id).kind == ReplyKind::answer) break;
            // The short sleep keeps the empty polling from spinning the processor.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    if (m_pObserver) ReportExchange(bytes, received, id, sentAt);
    return received;
}

void CPortDoctor::ReportExchange(const std::vector<uint8_t>& sent,
                                 std::span<const uint8_t> received, int id,
                                 std::chrono::steady_clock::time_point sentAt)
{
    FrameEvent out;
    out.time = sentAt;
    out.direction = FrameDirection::sent;
    out.bytes = sent;
    // The observer is told where the frame starts, past the write prefix.
    out.frameOffset = kWritePrefix.size();
    m_pObserver->OnFrame(out);
    if (received.empty()) return;
    // The reply as the doctor read it: its good frame, or the bytes that held none.
    const Reply reply = ClassifyReply(sent, received, id);
    FrameEvent in;
    in.time = std::chrono::steady_clock::now();
    // A good frame, from this id or another, is shown alone; echo, bad checks and garbage show all
    // bytes received, marked as garbage.
    if (!reply.frame.empty()) {
        in.bytes = reply.frame;
    } else {
        in.bytes = received;
        in.fault = FrameFault::garbage;
    }
    m_pObserver->OnFrame(in);
}

bool CPortDoctor::Diagnose(const std::string& portName, int id)
{
    const std::string path = DevicePath(portName);
    if (!IsNetworkPortName(path)) {
        struct stat node
        {};
        // Existence is tested here because CheckDeviceNode only returns findings; a node that
        // exists but fails other checks still goes on to Open, whose error says more.
        const bool exists = ::stat(path.c_str(), &node) == 0;
        for (const DoctorFinding& finding : CheckDeviceNode(path))
            m_report(finding);
        if (!exists) return false;
    }
    if (!Open(path)) return false;

    const std::vector<uint8_t> poll = LevelPollBytes(id);
    const Reply level = ClassifyReply(poll, Exchange(poll, id, kAnswerWaitMs), id);
    m_report(DescribeReply(level, "level poll", id));
    // An answer after an echo of the question points to a two-wire adapter rather than a fault.
    if (level.echoed && level.kind == ReplyKind::answer)
        Say(true, "the adapter echoes the bytes it sends, as two-wire RS-485 adapters do");

    const std::vector<uint8_t> read = IdentReadBytes(id);
    const Reply ident = ClassifyReply(read, Exchange(read, id, kAnswerWaitMs), id);
    const Identity identity = IdentityOf(ident.frame);
    if (ident.kind == ReplyKind::answer && !identity.ident.empty())
        Say(true, "identification " + identity.ident + ", model " + identity.model);
    else if (ident.kind != level.kind)
        m_report(DescribeReply(ident, "identification", id));

    // Either question answered is enough to call the processor reached.
    const bool answered = level.kind == ReplyKind::answer || ident.kind == ReplyKind::answer;
    m_port.Close();
    return answered;
}

// Scan skips the node checks and appends to found without clearing it; it returns false only when
// the port cannot be opened.
bool CPortDoctor::Scan(const std::string& portName, int first, int last,
                       std::vector<std::pair<int, Identity>>& found)
{
    const std::string path = DevicePath(portName);
    if (!Open(path)) return false;
    for (int id = first; id <= last; ++id) {
        const std::vector<uint8_t> poll = LevelPollBytes(id);
        // Each id gets only the short scan wait for its poll; only ids that answer get the full
        // wait for their identification, which may still come back empty.
        const Reply level = ClassifyReply(poll, Exchange(poll, id, kScanWaitMs), id);
        if (level.kind != ReplyKind::answer) continue;
        const std::vector<uint8_t> read = IdentReadBytes(id);
        const Reply ident = ClassifyReply(read, Exchange(read, id, kAnswerWaitMs), id);
        found.emplace_back(id, IdentityOf(ident.frame));
    }
    m_port.Close();
    return true;
}

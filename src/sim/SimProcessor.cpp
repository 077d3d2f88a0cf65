/*
 * Simulates one processor behind a pseudo-terminal. Start opens the pair and runs Run on a worker
 * thread, which reads the master side into m_rx and cuts complete request frames with
 * TakeRequestFrame. Handle logs each parsed frame, answers only those addressed to m_nDeviceId
 * through HandleLevelPoll, HandleWrite or HandleRead, and lets StrikeFaults alter the answer
 * according to the faults and the frame count since SetFaults. Send then delays, spoils, pads or
 * splits the answer and writes it behind a 0xFF lead byte. Logs, counters, faults, programs and
 * settings are shared with other threads under m_mutex; m_cv wakes log waiters and ends Pause when
 * stopping.
 */
#include "sim/SimProcessor.h"

#include "link/HeldChannel.h"
#include "model/DataDefine.h"
#include "sim/ChannelPayload.h"
#include "sim/RequestFrames.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Indexed by the model index, which the constructor clamps to 0..3.
constexpr std::array<int, 4> kInputCounts = {2, 2, 3, 4};
constexpr std::array<int, 4> kOutputCounts = {4, 6, 6, 8};
constexpr uint8_t kLeadByte = 0xFF; // in front of every frame the processor sends
constexpr int kLevelItem = 3;
constexpr int kUserProgramsItem = 4;
constexpr int kIdentItem = 21;
constexpr int kProgramNameWidth = 14; // a program name as the processor reports it
constexpr int kSystemTextWidth = 27;  // the "Information" and "Interface" texts
constexpr int kShortTextWidth = 7;
constexpr auto kNewConnectionGap = milliseconds(1000); // silence that ends a connection
constexpr auto kStaleInput = milliseconds(500);        // a partial frame left this long is noise
constexpr auto kLeadingGap = milliseconds(2);          // an unasked report, then the answer

// Program 0 is named "NewProgram", the rest "Program NN". Each output gets one source bit cycling
// over four: OUT-1 bit 0, OUT-6 (o = 5) bit 1, OUT-5 bit 0 again.
PackedProgram InitialProgram(int p)
{
    PackedProgram program;
    char name[32];
    std::snprintf(name, sizeof name, "Program %02d", p);
    program.m_strName = p == 0 ? "NewProgram" : name;
    for (int i = 0; i < kPackedInputs; ++i)
        program.m_inputs[size_t(i)].m_strName = std::string("IN-") + char('A' + i);
    for (int o = 0; o < kPackedOutputs; ++o) {
        auto& out = program.m_outputs[size_t(o)];
        out.m_strName = "OUT-" + std::to_string(o + 1);
        out.m_nSources = uint8_t(1u << (o % 4));
    }
    return program;
}

void SetCloseOnExec(int fd)
{
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

} // namespace

// Clamping keeps every model table lookup in range; all kPrograms + 1 slots, slot 0 included, are
// filled.
CSimProcessor::CSimProcessor(int modelIndex, int deviceId)
    : m_nModel(std::clamp(modelIndex, 0, 3)), m_nDeviceId(deviceId),
      m_strIdent(kIdentificationText), m_strModel(kModelTexts[size_t(m_nModel)])
{
    for (int p = 0; p <= kPrograms; ++p)
        m_programs[size_t(p)] = InitialProgram(p);
}

CSimProcessor::~CSimProcessor()
{
    Stop();
}

std::optional<int> CSimProcessor::ModelIndexOf(std::string_view text)
{
    for (size_t i = 0; i < kModelTexts.size(); ++i) {
        // Accepts the full model text or its first two characters; the first matching model wins.
        if (text == kModelTexts[i] || text == kModelTexts[i].substr(0, 2)) return int(i);
    }
    return std::nullopt;
}

int CSimProcessor::InputCount() const
{
    return kInputCounts[size_t(m_nModel)];
}
int CSimProcessor::OutputCount() const
{
    return kOutputCounts[size_t(m_nModel)];
}

bool CSimProcessor::Start(std::string* error)
{
    // Stopping first lets a restart release the old terminal and thread.
    Stop();
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        if (error) *error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return false;
    }
    // On failure both terminal ends are closed again, so a failed Start leaves none open.
    if (!m_worker.OpenPipe(error)) {
        CloseDescriptors();
        return false;
    }
    // Child processes do not inherit either end of the terminal.
    SetCloseOnExec(m_master);
    SetCloseOnExec(m_slave);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // Raw until a program opens the port: no echo of what the processor sends.
    termios tio{};
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    // The slave end stays open in this object too, which keeps the master from reporting a hang-up
    // while no program has the port open.
    m_strSlavePath = name;
    m_rx.clear();
    // Flags are reset before the thread starts, so a stopped or unplugged processor can run again.
    m_bStopping = false;
    m_bUnplugNow = false;
    m_bUnplugged = false;
    m_worker.Start([this] { Run(); });
    return true;
}

void CSimProcessor::Stop()
{
    // Setting m_bStopping and notifying ends any Pause at once and makes Run return at its next
    // check; the descriptors are closed after the worker has stopped.
    m_worker.Stop([this] {
        {
            std::lock_guard lock(m_mutex);
            m_bStopping = true;
        }
        m_cv.notify_all();
    });
    CloseDescriptors();
}

void CSimProcessor::Unplug()
{
    // Unplugging from outside is a plain Stop; an unplug fault goes through UnplugFromThread on
    // the processor's own thread instead.
    Stop();
}

// Runs on the processor thread: closing both ends makes the program's open port see the terminal
// go away, and the thread returns right after.
void CSimProcessor::UnplugFromThread()
{
    std::lock_guard lock(m_mutex);
    CloseDescriptor(m_master);
    CloseDescriptor(m_slave);
    m_bUnplugged = true;
}

bool CSimProcessor::IsUnplugged() const
{
    std::lock_guard lock(m_mutex);
    return m_bUnplugged;
}

int CSimProcessor::WithheldCount() const
{
    std::lock_guard lock(m_mutex);
    return m_nWithheld;
}

int CSimProcessor::SpoiledCount() const
{
    std::lock_guard lock(m_mutex);
    return m_nSpoiled;
}

int CSimProcessor::DroppedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_nDropped;
}

void CSimProcessor::CloseDescriptors()
{
    std::lock_guard lock(m_mutex);
    CloseDescriptor(m_master);
    CloseDescriptor(m_slave);
}

std::string CSimProcessor::SlavePath() const
{
    std::lock_guard lock(m_mutex);
    return m_strSlavePath;
}

void CSimProcessor::SetFaults(const SimFaults& faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = faults;
    // The "after N frames" faults and the dropped channel write count from this call, not from
    // Start.
    m_nFramesSinceFaults = 0;
    m_nChannelWritesSinceFaults = 0;
}

void CSimProcessor::SetLineTime(bool on)
{
    std::lock_guard lock(m_mutex);
    m_bLineTime = on;
}

bool CSimProcessor::LineTime() const
{
    std::lock_guard lock(m_mutex);
    return m_bLineTime;
}

SimFaults CSimProcessor::Faults() const
{
    std::lock_guard lock(m_mutex);
    return m_faults;
}

// A one-shot request: Send consumes it with exchange on the next answer.
void CSimProcessor::CorruptNextCheckByte()
{
    std::lock_guard lock(m_mutex);
    m_bCorruptNext = true;
}

void CSimProcessor::SetIdentText(const std::string& ident)
{
    std::lock_guard lock(m_mutex);
    m_strIdent = ident;
}

void CSimProcessor::SetModelText(const std::string& model)
{
    std::lock_guard lock(m_mutex);
    m_strModel = model;
}

std::vector<CSimProcessor::LoggedFrame> CSimProcessor::FrameLog() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

size_t CSimProcessor::BadFrameCount() const
{
    std::lock_guard lock(m_mutex);
    return m_nBadFrames;
}

// False when ten seconds pass before the log holds count frames.
bool CSimProcessor::WaitForFrames(size_t count) const
{
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_log.size() >= count; });
}

void CSimProcessor::SetFrameObserver(std::function<void(const LoggedFrame&)> observer)
{
    std::lock_guard lock(m_mutex);
    m_observer = std::move(observer);
}

std::vector<std::vector<uint8_t>> CSimProcessor::SentFrames() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Bytes> frames;
    for (const auto& sent : m_sent)
        frames.push_back(sent.bytes);
    return frames;
}

std::vector<CSimProcessor::LoggedFrame> CSimProcessor::SentLog() const
{
    std::lock_guard lock(m_mutex);
    return m_sent;
}

bool CSimProcessor::WaitForSent(size_t count) const
{
    std::unique_lock lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_sent.size() >= count; });
}

// shrink_to_fit releases the memory of long runs; the returned count is the number of sent frames
// before clearing.
size_t CSimProcessor::ClearLogs()
{
    std::lock_guard lock(m_mutex);
    const size_t sent = m_sent.size();
    m_log.clear();
    m_log.shrink_to_fit();
    m_sent.clear();
    m_sent.shrink_to_fit();
    return sent;
}

PackedProgram CSimProcessor::Program(int p) const
{
    std::lock_guard lock(m_mutex);
    // An index out of range is clamped: -1 reads program 0, and anything above kPrograms reads the
    // last program.
    return m_programs[size_t(std::clamp(p, 0, kPrograms))];
}

void CSimProcessor::SetProgram(int p, const PackedProgram& program)
{
    // Unlike Program, an index out of range is ignored instead of clamped.
    if (p < 0 || p > kPrograms) return;
    std::lock_guard lock(m_mutex);
    m_programs[size_t(p)] = program;
}

SimSettings CSimProcessor::Settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void CSimProcessor::SetSettings(const SimSettings& settings)
{
    std::lock_guard lock(m_mutex);
    m_settings = settings;
}

std::array<uint8_t, 12> CSimProcessor::Levels() const
{
    std::lock_guard lock(m_mutex);
    return LevelsLocked();
}

// Needs m_mutex held by the caller; Levels and SystemData both call it with the lock taken.
std::array<uint8_t, 12> CSimProcessor::LevelsLocked() const
{
    // Each channel runs up and down its scale (0 to 8, then 16 to 24), out of step with the
    // others; a muted channel is silent, and channels the model lacks stay at 0.
    std::array<uint8_t, 12> levels{};
    auto level = [&](int channel, int on) {
        if (!on) return uint8_t(0);
        // k 0..8 gives levels 0..8 and k 9..17 gives 16..24. With tick 0, channel 0 reads 0 and
        // channel 2 gets k = 10, hence 17; outputs use channels 4 and up.
        const unsigned k = (m_nLevelTick + unsigned(channel) * 5) % 18;
        return uint8_t(k < 9 ? k : 16 + (k - 9));
    };
    const PackedProgram& state = m_programs[0];
    for (int i = 0; i < InputCount(); ++i)
        levels[size_t(i)] = level(i, state.m_inputs[size_t(i)].m_bOn);
    for (int o = 0; o < OutputCount(); ++o)
        levels[size_t(4 + o)] = level(4 + o, state.m_outputs[size_t(o)].m_bOn);
    return levels;
}

// ---- the processor's thread ----

void CSimProcessor::Run()
{
    for (;;) {
        pollfd fds[2] = {{m_master, POLLIN, 0}, {m_worker.WakeDescriptor(), POLLIN, 0}};
        // The 100 ms timeout lets the stale-input check and the stop flag run without traffic.
        const int n = ::poll(fds, 2, 100);
        {
            std::lock_guard lock(m_mutex);
            if (m_bStopping) return;
        }
        if (n < 0 && errno != EINTR) return;
        if (n > 0 && (fds[0].revents & POLLIN)) {
            uint8_t chunk[512];
            const ssize_t got = ::read(m_master, chunk, sizeof chunk);
            // TakeBytes may parse a frame that strikes the unplug fault, after which the
            // descriptors are already closed.
            if (got > 0) TakeBytes(chunk, size_t(got));
            if (m_bUnplugNow) return; // the terminal is gone; Stop() joins the thread
        } else if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
            // Cannot happen while the processor holds its slave descriptor; never spin on it.
            if (!Pause(Clock::now() + milliseconds(50))) return;
        }
        // A partial frame that gets no new byte for 500 ms is counted as one bad frame and
        // dropped, so the next frame starts clean.
        if (!m_rx.empty() && Clock::now() - m_lastRx > kStaleInput) {
            std::lock_guard lock(m_mutex);
            ++m_nBadFrames;
            m_rx.clear();
        }
    }
}

void CSimProcessor::TakeBytes(const uint8_t* data, size_t size)
{
    // With the echo fault everything received goes straight back; nothing is buffered, parsed or
    // answered.
    if (Faults().echo) {
        WriteAll(data, size);
        return;
    }
    m_rx.insert(m_rx.end(), data, data + size);
    m_lastRx = Clock::now();
    // m_rxLineDone is when the last received byte would have finished crossing the line: ten bytes
    // on an idle line finish ten byte times from now, and bytes arriving earlier than that queue
    // behind it.
    m_rxLineDone = std::max(m_rxLineDone, m_lastRx) + kByteTime * long(size);
    ParseFrames();
}

void CSimProcessor::ParseFrames()
{
    for (;;) {
        Bytes frame;
        // Loops until only a partial frame (or nothing) is left; bad frames are counted and
        // skipped.
        const RequestTake took = TakeRequestFrame(m_rx, frame);
        if (took == RequestTake::wanting) return;
        if (took == RequestTake::badFrame) {
            std::lock_guard lock(m_mutex);
            ++m_nBadFrames;
            continue;
        }
        // With line time on, the answer waits until the request would have fully arrived; a stop
        // ends parsing.
        if (LineTime() && !Pause(m_rxLineDone)) return;
        if (std::optional<Answer> answer = Handle(frame)) Send(*answer);
        // After the unplug fault the remaining bytes are not parsed; the terminal closes and Run
        // returns.
        if (m_bUnplugNow) {
            UnplugFromThread();
            return;
        }
    }
}

std::optional<CSimProcessor::Answer> CSimProcessor::Handle(std::span<const uint8_t> frame)
{
    const std::optional<ReceivedFrame> parsed = ParseFrame(frame);
    // A frame that does not parse is neither logged nor counted.
    if (!parsed) return std::nullopt;
    const FrameHeader& h = parsed->header;
    LoggedFrame logged{Clock::now(), Bytes(frame.begin(), frame.end())};
    std::function<void(const LoggedFrame&)> observer;
    std::optional<Answer> answer;
    {
        std::lock_guard lock(m_mutex);
        // Every parsed frame is logged whatever its address; the observer is copied so it can be
        // called after the lock is released.
        m_log.push_back(logged);
        observer = m_observer;
        // The gap is measured from the last frame of any address; after a gap the reports are
        // queued anew, ident first.
        if (logged.time - m_lastFrame > kNewConnectionGap) {
            // A new connection: it hears the identification and the program count again.
            m_unasked = {kIdentItem, kUserProgramsItem};
            m_nPollsInARow = 0;
        }
        m_lastFrame = logged.time;
        ++m_nFramesSinceFaults;
        // A negative silentAfterFrames is off; with 3, frames 1 to 3 are answered and each later
        // addressed frame is withheld and counted.
        const bool silent =
            m_faults.silentAfterFrames >= 0 && m_nFramesSinceFaults > m_faults.silentAfterFrames;
        if (h.address == m_nDeviceId && silent) ++m_nWithheld;
        if (h.address == m_nDeviceId && !silent) {
            const bool levelPoll =
                h.type == kTypeRead && h.kind == kKindSystem && h.item == kLevelItem;
            if (levelPoll) {
                answer = HandleLevelPoll(h);
            } else {
                // Any request other than a level poll breaks the idle streak.
                m_nPollsInARow = 0;
                answer = h.type == kTypeWrite ? HandleWrite(h, parsed->payload) : HandleRead(h);
            }
            StrikeFaults(answer);
        }
    }
    // The observer runs outside the lock, so it may call the processor's locked getters without
    // deadlock.
    m_cv.notify_all();
    if (observer) observer(logged);
    return answer;
}

void CSimProcessor::StrikeFaults(std::optional<Answer>& answer)
{
    const int frame = m_nFramesSinceFaults; // 1 for the first frame since the faults were set
    // A strike happens exactly once, on frame after + 1: after = 0 strikes on the first frame
    // since SetFaults, and negative values never strike.
    auto strikes = [frame](int after) { return after >= 0 && frame == after + 1; };
    // Nothing is answered and the frame counts as withheld; ParseFrames closes the terminal once
    // Handle returns.
    if (strikes(m_faults.unplugAfterFrames)) {
        answer.reset();
        m_bUnplugNow = true;
        ++m_nWithheld;
        return;
    }
    if (!answer) return;
    auto report = [this](int item) {
        const FrameHeader h{kTypeData, uint8_t(m_nDeviceId), 0, kKindSystem, uint8_t(item), 0};
        return Data(h, SystemData(item, 0));
    };
    if (strikes(m_faults.badCheckAfterFrames)) answer->corrupt = true;
    // Merged and trailing reports go with every answer while their fault is set, unlike the
    // one-time strikes.
    if (m_faults.mergeReports) answer->merged = report(kUserProgramsItem);
    if (m_faults.trailingReports) answer->trailing = report(kUserProgramsItem);
    if (strikes(m_faults.identAfterFrames)) answer->leading = report(kIdentItem);
}

std::optional<CSimProcessor::Answer> CSimProcessor::HandleLevelPoll(const FrameHeader& h)
{
    // Unasked reports go out when the link is idle (two level polls answered in a row), in
    // place of a level answer: the PC takes any frame as the answer to the poll it waits for,
    // so the report costs it nothing but one level reading.
    if (m_nPollsInARow >= 2 && !m_unasked.empty()) {
        // With both reports queued, polls 1 and 2 get levels, poll 3 the identification, poll 4
        // the program count, and poll 5 levels again; a report keeps the streak and the level tick
        // unchanged.
        const int item = m_unasked.front();
        m_unasked.erase(m_unasked.begin());
        const FrameHeader report{kTypeData, uint8_t(m_nDeviceId), 0, kKindSystem, uint8_t(item), 0};
        // The second field marks the answer as unasked, which makes Send keep kUnaskedGapMs around
        // it.
        return Answer{Data(report, SystemData(item, 0)), true};
    }
    ++m_nPollsInARow;
    ++m_nLevelTick;
    return Answer{Data(h, SystemData(kLevelItem, 0))};
}

std::optional<CSimProcessor::Answer> CSimProcessor::HandleWrite(const FrameHeader& h,
                                                                std::span<const uint8_t> payload)
{
    const int p = h.program;
    const bool channelWrite = h.kind == kKindInput || h.kind == kKindOutput;
    // Only input and output writes are counted; the Nth since SetFaults is acknowledged but not
    // applied. The count starts at 1, so a value of 0 or below never drops.
    if (channelWrite && ++m_nChannelWritesSinceFaults == m_faults.dropChannelWrite) {
        ++m_nDropped;
        return Answer{Ack(h)};
    }
    // A program number above kPrograms is acknowledged without changing anything.
    if (p <= kPrograms) {
        PackedProgram& program = m_programs[size_t(p)];
        if (h.kind == kKindInput && h.item < kPackedInputs) {
            auto& channel = program.m_inputs[h.item];
            // Code 0 carries the whole channel record; when its decode fails, or for any other
            // code, the payload is applied as a single parameter.
            if (h.code != 0 || !DecodeInputData(payload, channel))
                ApplyInputParam(h.code, payload, channel);
        } else if (h.kind == kKindOutput && h.item < kPackedOutputs) {
            auto& channel = program.m_outputs[h.item];
            if (h.code != 0 || !DecodeOutputData(payload, channel))
                ApplyOutputParam(h.code, payload, channel);
        } else if (h.kind == kKindSystem) {
            const bool erase =
                std::all_of(payload.begin(), payload.end(), [](uint8_t b) { return b == 0; });
            switch (h.item) {
            case 0:
                program.m_strName = erase ? std::string() : FieldText(payload);
                break;
            case 1:
                if (payload.size() >= 3) {
                    m_settings.genType = payload[0];
                    // The frequency comes low byte first: 0xE8 then 0x03 gives 1000.
                    m_settings.genFreq = payload[1] | (payload[2] << 8);
                }
                break;
            case 19:
                if (!payload.empty()) m_settings.ledMode = payload[0];
                break;
            case 20:
                if (payload.size() >= 2) {
                    m_settings.delayUnit = payload[0];
                    m_settings.temperature = payload[1];
                }
                break;
            default:
                break;
            }
        }
    }
    return Answer{Ack(h)};
}

std::optional<CSimProcessor::Answer> CSimProcessor::HandleRead(const FrameHeader& h)
{
    const int p = h.program;
    const bool recall = p > 0 && h.code == 0; // code 119 reads for an upload, nothing else
    // Reading a stored program's channel with code 0 also copies it into program 0, with the
    // program name coming along on input 0.
    if (p <= kPrograms && h.kind == kKindInput && h.item < kPackedInputs) {
        if (recall) {
            m_programs[0].m_inputs[h.item] = m_programs[size_t(p)].m_inputs[h.item];
            if (h.item == 0) m_programs[0].m_strName = m_programs[size_t(p)].m_strName;
        }
        return Answer{Data(h, EncodeInputData(m_programs[size_t(p)].m_inputs[h.item]))};
    }
    if (p <= kPrograms && h.kind == kKindOutput && h.item < kPackedOutputs) {
        if (recall) m_programs[0].m_outputs[h.item] = m_programs[size_t(p)].m_outputs[h.item];
        return Answer{Data(h, EncodeOutputData(m_programs[size_t(p)].m_outputs[h.item]))};
    }
    // System items are answered for any program number; item 0 reports an empty name for one above
    // kPrograms.
    if (h.kind == kKindSystem) return Answer{Data(h, SystemData(h.item, p))};
    // Something it does not know still gets an answer, or the PC would wait for it.
    FrameHeader ack = h;
    // Answered with kTypeAckAlt and an empty payload.
    ack.type = kTypeAckAlt;
    return Answer{Data(ack, {})};
}

CSimProcessor::Bytes CSimProcessor::SystemData(int item, int program) const
{
    auto append = [](Bytes& out, const Bytes& field) {
        out.insert(out.end(), field.begin(), field.end());
    };
    Bytes out;
    switch (item) {
    case 0: {
        const std::string name =
            program <= kPrograms ? m_programs[size_t(program)].m_strName : std::string();
        // Padded with spaces to 14 bytes.
        return TextField(name, kProgramNameWidth, ' ');
    }
    case 1:
        // Eight bytes: generator type, frequency low and high byte, then five zero bytes.
        return {uint8_t(m_settings.genType),
                uint8_t(m_settings.genFreq & 0xFF),
                uint8_t((m_settings.genFreq >> 8) & 0xFF),
                0,
                0,
                0,
                0,
                0};
    case 2:
        return Bytes(8, 0);
    case kLevelItem: {
        // Twelve bytes: inputs at 0..3, outputs from 4.
        const auto levels = LevelsLocked();
        return Bytes(levels.begin(), levels.end());
    }
    case kUserProgramsItem:
        return {uint8_t(m_settings.userPrograms)};
    case 16:
        // Each text is padded to 27 bytes and the fields are joined in order.
        for (const auto& text : m_settings.interfaces)
            append(out, TextField(text, kSystemTextWidth, ' '));
        return out;
    case 17:
        for (const auto& text : m_settings.info)
            append(out, TextField(text, kSystemTextWidth, ' '));
        return out;
    case 18:
        return TextField(m_settings.shortText, kShortTextWidth, ' ');
    case 19:
        return {uint8_t(m_settings.ledMode)};
    case 20:
        return {uint8_t(m_settings.delayUnit), uint8_t(m_settings.temperature)};
    case kIdentItem: {
        // "QZ_P" + model + "_V1.0": the model sits inside the identification.
        const Bytes ident = TextField(m_strIdent, kIdentificationText.size(), ' ');
        const Bytes model = TextField(m_strModel, 4, ' ');
        // The four model bytes go in after the first four bytes of the padded identification, so
        // the result is four bytes longer than the identification field.
        out.assign(ident.begin(), ident.begin() + 4);
        append(out, model);
        out.insert(out.end(), ident.begin() + 4, ident.end());
        return out;
    }
    default:
        return out;
    }
}

CSimProcessor::Bytes CSimProcessor::Ack(const FrameHeader& h) const
{
    FrameHeader ack = h;
    // Keeps the request's header, with the ack type and no payload.
    ack.type = kTypeAck;
    return Data(ack, {});
}

CSimProcessor::Bytes CSimProcessor::Data(const FrameHeader& h, const Bytes& payload) const
{
    FrameHeader header = h;
    // Answers always carry this processor's id as address; an empty result when BuildFrame fails
    // makes Send skip the answer.
    if (header.type != kTypeAck && header.type != kTypeAckAlt) header.type = kTypeData;
    header.address = uint8_t(m_nDeviceId);
    const auto message = BuildFrame(header, payload);
    if (!message) return {};
    const auto frame = message->Frame();
    return Bytes(frame.begin(), frame.end());
}

// ---- sending ----

bool CSimProcessor::Pause(Clock::time_point until)
{
    std::unique_lock lock(m_mutex);
    // True once the deadline passes (at once for one already past), false as soon as stopping is
    // set.
    return !m_cv.wait_until(lock, until, [this] { return m_bStopping; });
}

void CSimProcessor::Send(const Answer& answer)
{
    // An answer whose frame could not be built is not sent at all.
    if (answer.frame.empty()) return;
    SimFaults faults;
    bool corrupt = false;
    Clock::time_point notBefore;
    bool lineTime = false;
    {
        std::lock_guard lock(m_mutex);
        faults = m_faults;
        lineTime = m_bLineTime;
        // Spoiled when the one-shot request, the struck fault or the permanent fault asks for it.
        corrupt =
            std::exchange(m_bCorruptNext, false) || answer.corrupt || m_faults.corruptCheckBytes;
        notBefore = m_nextSendAllowed;
        // An unasked report keeps kUnaskedGapMs after the previous send, and the answer after it
        // waits the same gap through m_nextSendAllowed.
        if (answer.unasked)
            notBefore = std::max(notBefore, m_lastSend + milliseconds(kUnaskedGapMs));
    }
    // The delay fault counts from now, on top of any gap still to run.
    notBefore = std::max(notBefore, Clock::now() + milliseconds(faults.answerDelayMs));
    if (!Pause(notBefore)) return;

    Bytes frame = answer.frame;
    // XOR with 0x5A changes the second-last byte of the frame; m_nSpoiled counts it once it has
    // been written.
    if (corrupt) frame[frame.size() - 2] ^= 0x5A;
    if (faults.garbageBetweenFrames) {
        // Noise the PC's hunt skips: never 0xFF, which would start a frame.
        Bytes garbage(1 + m_nGarbageSeed % unsigned(std::max(1, faults.garbageMaxBytes)));
        for (auto& b : garbage) {
            m_nGarbageSeed = m_nGarbageSeed * 1103515245u + 12345u;
            b = uint8_t((m_nGarbageSeed >> 16) % 0xFF);
        }
        WriteAll(garbage.data(), garbage.size());
    }
    if (!answer.leading.empty()) {
        // An unasked report that happens to come just before the answer, in a write of its own.
        Bytes report{kLeadByte};
        report.insert(report.end(), answer.leading.begin(), answer.leading.end());
        WriteAll(report.data(), report.size());
        {
            std::lock_guard lock(m_mutex);
            m_sent.push_back({Clock::now(), answer.leading});
        }
        if (!Pause(Clock::now() + kLeadingGap)) return;
    }
    Bytes wire{kLeadByte};
    wire.insert(wire.end(), frame.begin(), frame.end());
    if (!answer.merged.empty()) {
        wire.push_back(kLeadByte);
        wire.insert(wire.end(), answer.merged.begin(), answer.merged.end());
    }
    if (faults.noise) {
        // Never the start byte: nothing the PC hears may make a frame.
        for (auto& b : wire) {
            m_nGarbageSeed = m_nGarbageSeed * 1103515245u + 12345u;
            // Every byte of the wire, lead bytes included, is replaced by a value below
            // kFrameStart.
            b = uint8_t((m_nGarbageSeed >> 16) % kFrameStart);
        }
    }
    if (lineTime) {
        // The answer reaches the port when its last byte would have crossed the line.
        m_txLineFree = std::max(m_txLineFree, Clock::now()) + kByteTime * long(wire.size());
        if (!Pause(m_txLineFree)) return;
    }
    const size_t parts = size_t(std::max(1, faults.splitParts));
    // Eleven bytes in three parts give a part size of 4, written as 4, 4 and 3 bytes with
    // splitDelayMs between them.
    const size_t partSize = (wire.size() + parts - 1) / parts;
    for (size_t at = 0; at < wire.size(); at += partSize) {
        if (at > 0 && !Pause(Clock::now() + milliseconds(faults.splitDelayMs))) return;
        WriteAll(wire.data() + at, std::min(partSize, wire.size() - at));
    }
    {
        std::lock_guard lock(m_mutex);
        m_lastSend = Clock::now();
        // The log holds the frame without its lead byte and before any noise, spoiled if it was; a
        // merged report is logged as a frame of its own.
        m_sent.push_back({m_lastSend, frame});
        if (corrupt) ++m_nSpoiled; // counted once the spoiled answer is on the line
        if (!answer.merged.empty()) m_sent.push_back({m_lastSend, answer.merged});
        if (answer.unasked) m_nextSendAllowed = m_lastSend + milliseconds(kUnaskedGapMs);
    }
    m_cv.notify_all();
    // The trailing report follows 2 ms later in a write of its own, and not at all when a stop
    // comes first.
    if (!answer.trailing.empty() && Pause(Clock::now() + kLeadingGap)) {
        Bytes report{kLeadByte};
        report.insert(report.end(), answer.trailing.begin(), answer.trailing.end());
        WriteAll(report.data(), report.size());
        std::lock_guard lock(m_mutex);
        m_sent.push_back({Clock::now(), answer.trailing});
    }
}

void CSimProcessor::WriteAll(const uint8_t* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_master, data + done, size - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return; // nobody to hear it
        pollfd pfd{m_master, POLLOUT, 0};
        ::poll(&pfd, 1, 100);
        std::lock_guard lock(m_mutex);
        if (m_bStopping) return;
    }
}

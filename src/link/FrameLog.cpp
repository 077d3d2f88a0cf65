/*
 * Turns frame events into log lines and keeps them for the log window. CFrameLog::LineOf derives
 * each line's time since the origin, its bad and level flags, device id, summary and hex, and
 * OnFrame hands the line to the sink. CFrameLogBook keeps a bounded deque of lines and records
 * every device id offered. Its device filter applies only when lines are shown, so changing the
 * filter needs nothing re-added.
 */
#include "link/FrameLog.h"

#include "link/Frame.h"
#include "link/FrameSummary.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr size_t kSummaryColumns = 40;
constexpr size_t kAddressByte = 2; // the processor's address, in both directions
} // namespace

std::string FormatFrameLogLine(const FrameLogLine& line)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(line.time).count();
    char time[32];
    // E.g. 12345 ms prints as "    12.345": whole seconds right-aligned in six columns, then three
    // digits of milliseconds.
    std::snprintf(time, sizeof time, "%6lld.%03lld", static_cast<long long>(ms / 1000),
                  static_cast<long long>(ms % 1000));
    char device[16] = "id   -";
    // An id of 0 (no frame) keeps the "id   -" placeholder.
    if (line.deviceId > 0) std::snprintf(device, sizeof device, "id %3d", line.deviceId);
    const char* direction = line.direction == FrameDirection::sent ? "send" : "recv";
    // Summaries are padded so that the bytes of most lines start in one column.
    std::string summary = line.summary;
    if (summary.size() < kSummaryColumns) summary.resize(kSummaryColumns, ' ');
    return std::string(time) + "  " + device + "  " + direction + "  " + summary + "  " + line.hex;
}

FrameLogLine CFrameLog::LineOf(const FrameEvent& event,
                               std::chrono::steady_clock::time_point origin)
{
    FrameLogLine line;
    // An event stamped before the origin, as after a later SetOrigin, shows as zero rather than a
    // negative time.
    line.time = std::max(event.time - origin, std::chrono::steady_clock::duration::zero());
    line.direction = event.direction;
    line.bad = event.fault != FrameFault::none;
    // For sent events the offset skips the FF A5 A5 prefix, so byte 2 is the address. An offset
    // past the end gives an empty frame instead of an out-of-range subspan.
    const auto frame = event.bytes.subspan(std::min(event.frameOffset, event.bytes.size()));
    line.levels = !line.bad && IsLevelTraffic(frame);
    // Garbage and the rest of a read hold no address; a frame dropped for its check or end
    // byte still names the processor it claims to come from.
    const bool isFrame = event.fault != FrameFault::garbage && event.fault != FrameFault::trailing;
    if (isFrame && frame.size() > kAddressByte && frame[0] == kFrameStart)
        line.deviceId = frame[kAddressByte];
    line.summary = SummarizeEvent(event);
    line.hex = HexBytes(event.bytes);
    return line;
}

void CFrameLog::OnFrame(const FrameEvent& event)
{
    m_sink(LineOf(event, m_origin));
}

bool CFrameLogBook::Add(FrameLogLine line)
{
    if (line.deviceId > 0) m_devicesSeen.insert(line.deviceId);
    // A limit of 0 keeps nothing.
    if (m_bPaused || m_limit == 0 || (line.levels && !m_bShowLevels)) return false;
    // At the limit the oldest line goes first, so the book never holds more than the limit.
    if (m_lines.size() >= m_limit) m_lines.pop_front();
    m_lines.push_back(std::move(line));
    return Shows(m_lines.back());
}

bool CFrameLogBook::Shows(const FrameLogLine& line) const
{
    return m_nDeviceFilter == kAllDevices || line.deviceId == m_nDeviceFilter;
}

void CFrameLogBook::SetShowLevels(bool show)
{
    m_bShowLevels = show;
    // Hiding levels also drops the level lines already kept, so showing them again brings back
    // only new ones.
    if (!show)
        m_lines.erase(std::remove_if(m_lines.begin(), m_lines.end(),
                                     [](const FrameLogLine& line) { return line.levels; }),
                      m_lines.end());
}

std::string CFrameLogBook::Text() const
{
    std::string text;
    for (const FrameLogLine& line : m_lines)
        if (Shows(line)) text += FormatFrameLogLine(line) + '\n';
    return text;
}

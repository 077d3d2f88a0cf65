#pragma once
#include "link/FrameObserver.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <set>
#include <string>

// One line of the frame log: when (since the log began), which processor, which way, what, and
// the bytes.
struct FrameLogLine
{
    std::chrono::steady_clock::duration time{};
    // The processor's address (byte 2 of the frame, in both directions); 0 for bytes that are
    // no frame (garbage, the rest of a read after a frame).
    int deviceId = 0;
    FrameDirection direction = FrameDirection::received;
    bool bad = false;    // dropped bytes, not a frame taken
    bool levels = false; // a level poll or its answer
    std::string summary;
    std::string hex;
};

// "    12.345  id   1  send  read levels ...  FF A5 A5 A5 A2 01 ..." (seconds, device id or
// "-", direction, summary padded to a column, bytes).
std::string FormatFrameLogLine(const FrameLogLine& line);

// Turns the frames a link session reports into log lines and hands each to a sink (the log
// window's book, or the file of vrkctl --log).
class CFrameLog : public IFrameObserver
{
public:
    using Sink = std::function<void(FrameLogLine)>;
    explicit CFrameLog(
        Sink sink, std::chrono::steady_clock::time_point origin = std::chrono::steady_clock::now())
        : m_sink(std::move(sink)), m_origin(origin)
    {}
    void OnFrame(const FrameEvent& event) override;
    // Times are counted from here on.
    void SetOrigin(std::chrono::steady_clock::time_point origin) { m_origin = origin; }
    static FrameLogLine LineOf(const FrameEvent& event,
                               std::chrono::steady_clock::time_point origin);

private:
    Sink m_sink;
    std::chrono::steady_clock::time_point m_origin;
};

// The lines the log window keeps: the last `limit` of them, so that a long show does not grow
// memory. Level polls are kept only while they are shown (an idle link polls many times a
// second and would soon push every other line out); nothing is kept while paused. A device
// filter shows the lines of one processor only; the others stay kept, so that showing every
// device again brings them back.
class CFrameLogBook
{
public:
    static constexpr size_t kDefaultLimit = 10000;
    static constexpr int kAllDevices = 0;
    explicit CFrameLogBook(size_t limit = kDefaultLimit) : m_limit(limit) {}

    // True when the line is kept and shown; false when it is not kept (paused, or level traffic
    // while it is hidden) or belongs to a device the filter hides.
    bool Add(FrameLogLine line);
    void Clear() { m_lines.clear(); }
    void SetPaused(bool paused) { m_bPaused = paused; }
    bool Paused() const { return m_bPaused; }
    void SetShowLevels(bool show);
    bool ShowLevels() const { return m_bShowLevels; }
    // Shows the lines of one device id only, or (kAllDevices) of every device.
    void SetDeviceFilter(int deviceId) { m_nDeviceFilter = deviceId; }
    int DeviceFilter() const { return m_nDeviceFilter; }
    // The ids of every frame offered so far, kept or not (a filter can name a device whose
    // lines went by while hidden or paused).
    const std::set<int>& DevicesSeen() const { return m_devicesSeen; }
    // Whether the filter shows the line. Bytes that are no frame belong to no device: only
    // the whole list shows them.
    bool Shows(const FrameLogLine& line) const;
    const std::deque<FrameLogLine>& Lines() const { return m_lines; }
    size_t Limit() const { return m_limit; }
    // Every kept line the filter shows, one per text line.
    std::string Text() const;

private:
    size_t m_limit;
    std::deque<FrameLogLine> m_lines;
    std::set<int> m_devicesSeen;
    bool m_bPaused = false;
    bool m_bShowLevels = false;
    int m_nDeviceFilter = kAllDevices;
};

#include "sim/RequestFrames.h"

#include "link/Frame.h"

#include <span>

namespace {

// A frame of the PC starts with A5 and a PC type; the prefix's A5 bytes come before it.
bool CouldStartRequest(std::span<const uint8_t> rx, size_t at)
{
    if (rx[at] != kFrameStart) return false;
    if (at + 1 < rx.size() && rx[at + 1] != kTypeWrite && rx[at + 1] != kTypeRead) return false;
    if (at + 4 < rx.size() && (rx[at + 4] < kKindInput || rx[at + 4] > kKindSystem)) return false;
    return true;
}

} // namespace

RequestTake TakeRequestFrame(std::vector<uint8_t>& rx, std::vector<uint8_t>& frame)
{
    size_t start = 0;
    while (start < rx.size() && !CouldStartRequest(rx, start))
        ++start;
    rx.erase(rx.begin(), rx.begin() + long(start));
    if (rx.size() < size_t(kFrameHeaderSize)) return RequestTake::wanting;
    const size_t length = size_t(FrameLengthFor(rx[8]));
    if (rx.size() < length) {
        // A long frame may be announced by noise: a good frame further on wins.
        size_t later = 1;
        while (later < rx.size() &&
               !(CouldStartRequest(rx, later) && IsGoodFrame(std::span(rx).subspan(later))))
            ++later;
        if (later == rx.size()) return RequestTake::wanting;
        rx.erase(rx.begin(), rx.begin() + long(later));
        return RequestTake::badFrame;
    }
    if (!IsGoodFrame(std::span(rx).first(length))) {
        rx.erase(rx.begin());
        return RequestTake::badFrame;
    }
    frame.assign(rx.begin(), rx.begin() + long(length));
    rx.erase(rx.begin(), rx.begin() + long(length));
    return RequestTake::frame;
}

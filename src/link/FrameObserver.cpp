/*
 * Stamps one received drop event with the current time and the DropFrame action, then hands it to
 * each observer in the list, in order.
 */
#include "link/FrameObserver.h"

void ReportDropped(const std::vector<IFrameObserver*>& observers, FrameFault fault,
                   std::span<const uint8_t> bytes)
{
    FrameEvent event;
    event.time = std::chrono::steady_clock::now();
    event.bytes = bytes;
    event.fault = fault;
    event.action = AnswerAction::DropFrame;
    for (IFrameObserver* observer : observers)
        observer->OnFrame(event);
}

void ReportTrailing(const std::vector<IFrameObserver*>& observers,
                    std::span<const uint8_t> frameRest, std::span<const uint8_t> chunkRest)
{
    if (frameRest.empty() && chunkRest.empty()) return;
    // Frame rest, then chunk rest, are joined into one buffer that lives until every observer call
    // returns.
    std::vector<uint8_t> rest(frameRest.begin(), frameRest.end());
    rest.insert(rest.end(), chunkRest.begin(), chunkRest.end());
    ReportDropped(observers, FrameFault::trailing, rest);
}

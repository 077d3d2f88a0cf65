#pragma once
#include "link/AnswerDecoder.h"

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

// Why received bytes were not taken as a frame.
enum class FrameFault {
    none,
    badCheck,       // the check byte differs from the XOR of the frame
    badEnd,         // the byte where the frame should end is not 0xAA
    tooLong,        // the length byte announces more than the receiver holds
    garbage,        // bytes skipped while hunting for a frame start
    trailing,       // bytes after a frame in the same read, discarded with it
    foreignAddress, // a good frame from an address no session on the line has
};

enum class FrameDirection { sent, received };

// One frame (or run of dropped bytes) on the wire. The bytes are valid during the call only.
struct FrameEvent
{
    std::chrono::steady_clock::time_point time;
    FrameDirection direction = FrameDirection::received;
    // Sent: the prefix and the frame as written. Received: the frame from its start byte, or
    // the dropped bytes.
    std::span<const uint8_t> bytes;
    size_t frameOffset = 0; // where the frame starts in bytes (the prefix's length when sent)
    FrameFault fault = FrameFault::none;
    bool writeFailed = false; // sent: a write failed or timed out
    // Received good frames: what the session did with it.
    AnswerAction action = AnswerAction::RemoveHead;
    AnswerProblem problem = AnswerProblem::None;
};

// Told every frame a link session writes and every frame (good or bad) it receives, on the
// thread that runs the session. Without an observer the session builds no events at all.
class IFrameObserver
{
public:
    virtual ~IFrameObserver() = default;
    virtual void OnFrame(const FrameEvent& event) = 0;
};

// Tells every observer once of bytes dropped unread: garbage, a frame that is not good, an
// answer nobody asked for.
void ReportDropped(const std::vector<IFrameObserver*>& observers, FrameFault fault,
                   std::span<const uint8_t> bytes);
// Tells them of what came after a frame and went with it: the rest of the frame's assembly,
// then the rest of its read; nothing when there was none.
void ReportTrailing(const std::vector<IFrameObserver*>& observers,
                    std::span<const uint8_t> frameRest, std::span<const uint8_t> chunkRest);

#pragma once
#include "link/FrameObserver.h"

#include <cstdint>
#include <span>
#include <string>

// Frames in words for the frame log: what a frame asks or carries ("read levels",
// "write output 2 crossover", "acknowledgement", "program name 5 \"Stage\""), or why bytes
// were dropped. A frame is given from its start byte.

// What a frame is about, from its header: "output 2 crossover", "levels", "program name 5".
std::string FrameTarget(std::span<const uint8_t> frame);
// The whole summary of a frame taken apart (its type, its target, the values worth reading).
std::string SummarizeFrame(std::span<const uint8_t> frame);
// The summary of an event: a frame's, with what went wrong with it.
std::string SummarizeEvent(const FrameEvent& event);
// Level polls and their answers: the traffic of an idle link.
bool IsLevelTraffic(std::span<const uint8_t> frame);
// "A5 A2 01 ..." (upper-case, one space between bytes).
std::string HexBytes(std::span<const uint8_t> bytes);
const char* AnswerProblemText(AnswerProblem problem);

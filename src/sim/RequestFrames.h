#pragma once
#include <cstdint>
#include <vector>

enum class RequestTake {
    wanting,  // what is left is not yet a whole frame
    frame,    // a good request frame was taken
    badFrame, // bytes that announced a frame were dropped as broken
};

// Takes the first request frame of the PC from the front of rx, as the processor and the line
// read what a program writes: bytes that cannot start a request go as noise, a long frame
// announced by noise gives way to a good frame further on, a frame with a wrong check loses its
// first byte and the search goes on behind it.
RequestTake TakeRequestFrame(std::vector<uint8_t>& rx, std::vector<uint8_t>& frame);

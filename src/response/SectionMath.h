#pragma once
#include "response/ResponseGrid.h"

#include <array>

// A peaking band's response in dB at the grid frequencies for any frequency, gain and bandwidth
// (octaves), not only the processor's steps: what an optimiser working between the steps
// evaluates. For whole hertz and values on the steps it is the section's own response to the
// last bit.
void PeakingResponseDb(double freqHz, double gainDb, double bandwidth,
                       std::array<double, kGridCount>& response);

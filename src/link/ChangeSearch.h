#pragma once
#include "link/ParameterMessages.h"

class CAudio_Data;

// The pump's source of messages. Searches the set's change marks in a fixed order (per input:
// name, parameters, bands 0-5; per output: name, parameters, bands 0-5, crossover, limiter),
// clears the first mark found and returns the one message that carries the changed value; with
// nothing marked it returns the level poll. A crossover change goes out as a run of messages,
// each at most an octave from the one before, so the processor never jumps across the band.
MessagePtr NextPendingMessage(CAudio_Data& set);

// Drops every pending change without sending it (when a connection starts). A crossover
// section still on its way to its frequency takes one more octave step and stays marked.
void ClearAllChanges(CAudio_Data& set);

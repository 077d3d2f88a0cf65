#pragma once
#include "model/PackedProgram.h"

#include <cstdint>
#include <span>
#include <string>

class CAudio_Data;

// What a processor keeps of the channel writes it is sent: a whole-channel block (64 bytes an
// input, 80 an output) or one 8-byte single-parameter write, stored into its packed image as
// the bytes come. The processor limits nothing (that is the receiving PC's business). The
// simulated processor keeps its programs through these, and a verified write asks them what
// the processor should hold of what was sent.

inline constexpr int kParamLength = 8;

// False (nothing changed) when the payload has the wrong length.
bool DecodeInputData(std::span<const uint8_t> payload, PackedInChannel& channel);
bool DecodeOutputData(std::span<const uint8_t> payload, PackedOutChannel& channel);

// One 8-byte write of parameter code `code`; false when the code means nothing for the kind.
bool ApplyInputParam(int code, std::span<const uint8_t> payload, PackedInChannel& channel);
bool ApplyOutputParam(int code, std::span<const uint8_t> payload, PackedOutChannel& channel);

// The image `held` once the first `inputs` and `outputs` channels of `set` reached the processor
// as whole-channel blocks: a flat band at 0 dB, a flat crossover section at its end frequency.
// Single-parameter writes carry the same bytes once the crossover's sent frequency has caught
// up, so this is what the processor holds after any write of the set's values.
void TakeChannelBlocks(const CAudio_Data& set, int inputs, int outputs, PackedProgram& held);

// A received text field as the processor keeps it: the bytes up to the first zero, trailing
// spaces removed.
std::string FieldText(std::span<const uint8_t> bytes);

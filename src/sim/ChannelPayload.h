#pragma once
#include "link/ChannelBlock.h"
#include "model/PackedProgram.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CAudio_Data;

// The processor's side of the channel payloads: it keeps every program as a packed image and
// sends and takes the channel data (64 bytes an input, 80 an output) and the 8-byte single
// parameter writes in the layout of the link's catalogue. The processor stores what it is sent
// as it comes; limiting values is the PC's business.

constexpr int kParamLength = 8;

std::vector<uint8_t> EncodeInputData(const PackedInChannel& channel);
std::vector<uint8_t> EncodeOutputData(const PackedOutChannel& channel);
// False (nothing changed) when the payload has the wrong length.
bool DecodeInputData(std::span<const uint8_t> payload, PackedInChannel& channel);
bool DecodeOutputData(std::span<const uint8_t> payload, PackedOutChannel& channel);

// The image `held` once the first `inputs` and `outputs` channels of `set` reached the processor
// as whole-channel blocks (what put and store send): a flat band at 0 dB, a flat crossover
// section at its end frequency.
void TakeChannelBlocks(const CAudio_Data& set, int inputs, int outputs, PackedProgram& held);

// One 8-byte write of parameter code `code`; false when the code means nothing for the kind.
bool ApplyInputParam(int code, std::span<const uint8_t> payload, PackedInChannel& channel);
bool ApplyOutputParam(int code, std::span<const uint8_t> payload, PackedOutChannel& channel);

// A fixed-width text field: Latin-1 bytes, cut to width, padded with pad.
std::vector<uint8_t> TextField(const std::string& text, size_t width, uint8_t pad);
// A received text field: the bytes up to the first zero, trailing spaces removed.
std::string FieldText(std::span<const uint8_t> bytes);

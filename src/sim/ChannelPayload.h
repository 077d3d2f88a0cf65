#pragma once
#include "link/ChannelBlock.h"
#include "model/PackedProgram.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The processor's side of the channel payloads: it keeps every program as a packed image, takes
// the channel writes as link/HeldChannel reads them, and answers a channel read
// with the channel data (64 bytes an input, 80 an output) in the layout of the link's catalogue.

std::vector<uint8_t> EncodeInputData(const PackedInChannel& channel);
std::vector<uint8_t> EncodeOutputData(const PackedOutChannel& channel);

// A fixed-width text field: Latin-1 bytes, cut to width, padded with pad.
std::vector<uint8_t> TextField(const std::string& text, size_t width, uint8_t pad);

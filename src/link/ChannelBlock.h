#pragma once
#include "model/PackedProgram.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

// The whole-channel block the processor answers a channel read with (and the PC writes in a
// store): six band entries, the channel parameters, for an output the crossover and limiter,
// and the 8 name bytes. Reading it limits every value to what the records can hold.

inline constexpr int kInputBlockLength = 64;
inline constexpr int kOutputBlockLength = 80;
inline constexpr int kBandEntryLength = 8;
inline constexpr int kBlockBands = 6;
inline constexpr int kChannelNameLength = 8;
// Parameter code of a channel read that belongs to an upload of all programs.
inline constexpr uint8_t kUploadReadCode = 119;

struct ChannelBlockBand
{
    int gain = 300;
    int freq = 1000;
    int bandwidth = 0;
    int slope = 0;
    int type = 0;
};

struct ChannelBlock
{
    std::array<ChannelBlockBand, kBlockBands> bands{};
    int on = 1;
    int polarity = 1;
    int delay = 0;
    int gain = 400;
    int echo = 0;      // input only
    int echoValue = 0; // input only
    int sources = 1;   // output only
    int highPassFreq = 20;
    int highPassFamily = 2;
    int highPassSlope = 0;
    int lowPassFreq = 20000;
    int lowPassFamily = 2;
    int lowPassSlope = 0;
    int limThreshold = 400;
    int limAttack = 0;
    int limRelease = 0;
    std::string name;
    bool nameFiltered = false; // the name held bytes that are not printable
};

// Reads an input (64-byte) or output (80-byte) block with every receipt limit applied. A shorter
// payload reads as zeros beyond its end; the caller checks the length first.
ChannelBlock ReadInputBlock(std::span<const uint8_t> payload);
ChannelBlock ReadOutputBlock(std::span<const uint8_t> payload);

// Stores a block read from the processor into a record of the upload image.
void StoreBlock(const ChannelBlock& block, PackedInChannel& record);
void StoreBlock(const ChannelBlock& block, PackedOutChannel& record);

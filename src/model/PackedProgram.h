#pragma once
#include <array>
#include <cstdint>
#include <string>

// The plain image of one program: what the link assembles from the processor's answers while
// it uploads every program, and what the program bank of the document keeps. The processor's
// layout is little-endian with signed 16-bit words; the offsets in the comments are the ones
// of that layout (a name is an in-memory string, its file form belongs to the bank file).

// One equaliser band, 8 bytes.
struct PackedBand
{
    int16_t m_nGain = 300;    // 0: gain step, 0 to 450 (300 is 0 dB)
    int16_t m_nFreq = 1000;   // 2: frequency in Hz
    int16_t m_nBandwidth = 0; // 4: bandwidth step, 0 to 295
    uint8_t m_nSlope = 0;     // 6
    uint8_t m_nType = 0;      // 7: section type

    bool operator==(const PackedBand&) const = default;
};

constexpr int kPackedBands = 6;

// One input channel, 60 bytes.
struct PackedInChannel
{
    std::array<PackedBand, kPackedBands> m_bands{}; // 0
    uint8_t m_bOn = 1;                              // 48
    uint8_t m_bPolarity = 1;                        // 49
    int16_t m_nDelay = 0;                           // 50: delay step
    int16_t m_nGain = 400;                          // 52: gain step (400 is 0 dB)
    uint8_t m_nEcho = 0;                            // 54: echo flag
    uint8_t m_nEchoValue = 0;                       // 55: echo value
    std::string m_strName;                          // 56

    bool operator==(const PackedInChannel&) const = default;
};

// One output channel, 76 bytes.
struct PackedOutChannel
{
    std::array<PackedBand, kPackedBands> m_bands{}; // 0
    uint8_t m_bOn = 1;                              // 48
    uint8_t m_bPolarity = 1;                        // 49
    int16_t m_nDelay = 0;                           // 50
    int16_t m_nGain = 400;                          // 52
    uint8_t m_nSources = 1;                         // 54: bit 0 input A .. bit 3 input D
    uint8_t m_nReserved = 0;                        // 55
    int16_t m_nHighPassFreq = 20;                   // 56
    uint8_t m_nHighPassFamily = 2;                  // 58
    uint8_t m_nHighPassSlope = 0;                   // 59
    int16_t m_nLowPassFreq = 20000;                 // 60
    uint8_t m_nLowPassFamily = 2;                   // 62
    uint8_t m_nLowPassSlope = 0;                    // 63
    int16_t m_nLimThreshold = 80;                   // 64
    uint8_t m_nLimAttack = 0;                       // 66
    uint8_t m_nLimRelease = 0;                      // 67
    std::array<uint8_t, 4> m_reserved{};            // 68: never stored in a file
    std::string m_strName;                          // 72

    bool operator==(const PackedOutChannel&) const = default;
};

constexpr int kPackedInputs = 4;
constexpr int kPackedOutputs = 8;

// A whole program: inputs at 0 to 239, outputs at 240 to 847, the program name at 848.
struct PackedProgram
{
    std::array<PackedInChannel, kPackedInputs> m_inputs{};
    std::array<PackedOutChannel, kPackedOutputs> m_outputs{};
    std::string m_strName;

    bool operator==(const PackedProgram&) const = default;
};

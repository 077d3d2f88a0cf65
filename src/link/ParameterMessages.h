#pragma once
#include "link/SendData.h"

#include <memory>

class CAudio_Data;

// The messages the PC writes to a processor, built from a parameter set's own fields and
// records. Byte 2 of every frame is the set's address. Values that do not fit their field are
// written as their low byte or low 16 bits; texts are cut to and padded out to their field.
// Each builder returns a new unsent message for the caller to queue, or nullptr when asked for
// something that does not exist (a kind other than input/output, a channel index out of range).

// Byte 4 of a channel message: which kind of record it is about.
inline constexpr int kChannelInput = 1;
inline constexpr int kChannelOutput = 2;

inline constexpr int kSystemProgramName = 0;
inline constexpr int kSystemGenerator = 1;
inline constexpr int kSystemItem2 = 2;
inline constexpr int kSystemLevels = 3;
inline constexpr int kSystemUserPrograms = 4;
inline constexpr int kSystemInterface = 16;
inline constexpr int kSystemInformation = 17;
inline constexpr int kSystemShortText = 18;
inline constexpr int kSystemLedMode = 19;
inline constexpr int kSystemDelayUnit = 20;
inline constexpr int kSystemIdent = 21;

inline constexpr int kProgramNameField = 15;   // bytes of a written program name
inline constexpr int kProgramNameLength = 14;  // characters of it that are the name
inline constexpr uint8_t kChannelReadCode = 0; // read of a whole channel (working state, recall)

using MessagePtr = std::unique_ptr<CSendData>;

MessagePtr BuildChannelName(const CAudio_Data& set, int kind, int i);
MessagePtr BuildChannelParams(const CAudio_Data& set, int kind, int i);
MessagePtr BuildBand(const CAudio_Data& set, int kind, int i, int j);
MessagePtr BuildCrossover(const CAudio_Data& set, int i);
MessagePtr BuildLimiter(const CAudio_Data& set, int i);
// The whole channel i as program p (a store, a download, the working-state store, a copy).
MessagePtr BuildChannelData(const CAudio_Data& set, int kind, int p, int i);
// Read request of a whole channel: code 0 for a recall, 119 for an upload.
MessagePtr BuildChannelRead(const CAudio_Data& set, int p, int kind, int id, int code);
// Program p's name: the set's program name in a 15-byte field.
MessagePtr BuildProgramName(const CAudio_Data& set, int p);
MessagePtr BuildProgramErase(const CAudio_Data& set, int p);
MessagePtr BuildSystemRead(const CAudio_Data& set, int item, int p);
MessagePtr BuildLevelPoll(const CAudio_Data& set);
// The device setting of a system item: 0 program name (program 0), 1 generator, 19 LED mode,
// 20 delay unit and temperature; any other item builds nothing (nullptr).
MessagePtr BuildSystem(const CAudio_Data& set, int item);

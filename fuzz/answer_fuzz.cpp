// The processor's answers: a good frame envelope (a fuzzer does not guess check bytes) around an
// arbitrary header and payload, taken as the session takes it.
#include "link/AnswerDecoder.h"
#include "link/Frame.h"
#include "model/Audio_Data.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 7) return 0;
    // Byte 0 picks the model's output count; bytes 1 to 6 the header; the rest is the payload.
    static constexpr int kOutputs[] = {4, 6, 6, 8};
    const FrameHeader header{data[1], data[2], data[3], data[4], data[5], data[6]};
    const std::span<const uint8_t> payload(data + 7, std::min<size_t>(size - 7, kMaxPayload));
    const auto message = BuildFrame(header, payload);
    if (!message) return 0;
    const std::optional<ReceivedFrame> frame = ParseFrame(message->Frame());
    if (!frame) __builtin_trap(); // a frame we built must parse

    static CAudio_Data rxSet;
    static PackedProgram rxImage;
    static std::array<std::string, kProgramCount> names;
    static std::string ident, model;
    static std::array<int, kLevelCount> levels{};
    const AnswerTarget target{rxSet, rxImage, names, ident, model, levels, kOutputs[data[0] % 4]};
    TakeAnswer(*frame, target);
    return 0;
}

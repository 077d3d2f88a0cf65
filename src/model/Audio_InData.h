#pragma once
#include "model/Audio_Channel.h"

// An input channel record (A to D): the common channel values, six equaliser bands, and the
// echo flag and value the processor reports and the system hands back unchanged.
class CAudio_InData : public CAudio_Channel
{
public:
    static constexpr int kBands = 6;
    static constexpr int kNameCode = 7;

    CAudio_InData();

    // Used only by the link when channel data arrives.
    void SetEcho(int echo);
    // Keeps the low byte; raises no mark (the value is never sent).
    void SetEchoValue(int value) { m_nEchoValue = value & 0xFF; }
    int Echo() const { return m_nEcho; }
    int EchoValue() const { return m_nEchoValue; }

    // Values of another input (name, on, polarity, delay, gain, echo, sections); no mark, no
    // curve recomputation.
    void CopyFrom(const CAudio_InData& other);
    // Values of a packed program image's input; the sections' setters mark the sections.
    void LoadPacked(const PackedInChannel& packed);
    // Name, on, polarity, delay, gain, echo flag and value, parameter code, id, then the six
    // sections. Loading raises no mark and leaves the curve alone.
    bool Serialize(CArchive& ar);

private:
    uint8_t m_nEcho = 0;
    // The processor leaves its meaning open; zero until the processor reports one, so that a
    // parameter file never carries an undefined byte.
    int m_nEchoValue = 0;
};

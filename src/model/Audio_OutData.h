#pragma once
#include "model/Audio_Channel.h"

#include <string>

// An output channel record (1 to 8): the common channel values, the input routing, the
// limiter, and eight sections: six equaliser bands, the high-pass and the low-pass.
class CAudio_OutData : public CAudio_Channel
{
public:
    static constexpr int kSections = 8;
    static constexpr int kBands = 6;
    static constexpr int kNameCode = 9;
    static constexpr int kLimCode = 8;

    CAudio_OutData();

    // Bit 0 input A to bit 3 input D.
    void SetSources(int sources);
    void SetLimThreshold(int step);
    void SetLimAttack(int step);
    void SetLimRelease(int step);
    void SetLimCode(int code) { m_nLimCode = static_cast<uint8_t>(code); }
    void SetLimiterChanged(int on) { m_bLimiterChanged = on; }

    int Sources() const { return m_nSources; }
    bool Source(int input) const { return input >= 0 && input < 4 && (m_nSources >> input) & 1; }
    int LimThreshold() const { return m_nLimThreshold; }
    int LimAttack() const { return m_nLimAttack; }
    int LimRelease() const { return m_nLimRelease; }
    int LimCode() const { return m_nLimCode; }
    int LimiterChanged() const { return m_bLimiterChanged; }
    int Reserved1() const { return m_nReserved1; }
    int Reserved2() const { return m_nReserved2; }

    CFilter& HighPass() { return m_eq.HighPass(); }
    CFilter& LowPass() { return m_eq.LowPass(); }
    const CFilter& HighPass() const { return m_eq.HighPass(); }
    const CFilter& LowPass() const { return m_eq.LowPass(); }
    // The parameter code of the crossover message: the high-pass section's index.
    int CrossoverCode() const { return HighPass().Index(); }

    // Values of another output (name, first reserved word, on, polarity, delay, gain, sources,
    // sections, limiter); no mark, no curve recomputation.
    void CopyFrom(const CAudio_OutData& other);
    // Values of a packed program image's output, crossovers included.
    void LoadPacked(const PackedOutChannel& packed);
    bool Serialize(CArchive& ar);

    // Texts of the parameter report.
    std::string SourceText(int input) const; // "On" / "Off" for bit 0 to 3
    std::string ThresholdText() const;
    std::string AttackText() const;
    std::string ReleaseText() const;

private:
    int m_nReserved1 = 0;
    uint8_t m_nSources = 1;
    int m_nReserved2 = 0;
    int m_nLimThreshold = 400;
    uint8_t m_nLimAttack = 0;
    uint8_t m_nLimRelease = 0;
    uint8_t m_nLimCode = kLimCode;
    int m_bLimiterChanged = 0;
};

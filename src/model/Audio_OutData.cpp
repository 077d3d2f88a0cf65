/*
 * Builds an output record with output-kind sections and fills it from another output, a packed
 * image or an archive. Routing changes raise the parameter mark. Limiter changes raise the
 * separate m_bLimiterChanged mark.
 */
#include "model/Audio_OutData.h"

#include "model/Archive.h"
#include "model/DataDefine.h"

CAudio_OutData::CAudio_OutData() : CAudio_Channel(CEQ::Kind::output, kSections, kNameCode) {}

void CAudio_OutData::SetSources(int sources)
{
    m_nSources = static_cast<uint8_t>(sources);
    m_bParamsChanged = 1;
}

void CAudio_OutData::SetLimThreshold(int step)
{
    m_nLimThreshold = step;
    m_bLimiterChanged = 1;
}

void CAudio_OutData::SetLimAttack(int step)
{
    m_nLimAttack = static_cast<uint8_t>(step);
    m_bLimiterChanged = 1;
}

void CAudio_OutData::SetLimRelease(int step)
{
    m_nLimRelease = static_cast<uint8_t>(step);
    m_bLimiterChanged = 1;
}

void CAudio_OutData::CopyFrom(const CAudio_OutData& other)
{
    m_szName = other.m_szName;
    // The second reserved word, limiter code, id, name code and parameter code are not copied.
    m_nReserved1 = other.m_nReserved1;
    m_bOn = other.m_bOn;
    m_bPolarity = other.m_bPolarity;
    m_nDelay = other.m_nDelay;
    m_nGain = other.m_nGain;
    m_nSources = other.m_nSources;
    m_eq.CopyFrom(other.m_eq);
    m_nLimThreshold = other.m_nLimThreshold;
    m_nLimAttack = other.m_nLimAttack;
    m_nLimRelease = other.m_nLimRelease;
}

void CAudio_OutData::LoadPacked(const PackedOutChannel& packed)
{
    StoreName(packed.m_strName);
    m_bOn = packed.m_bOn;
    m_bPolarity = packed.m_bPolarity;
    m_nDelay = packed.m_nDelay;
    m_nGain = packed.m_nGain;
    m_nSources = packed.m_nSources;
    m_nLimThreshold = packed.m_nLimThreshold;
    m_nLimAttack = packed.m_nLimAttack;
    m_nLimRelease = packed.m_nLimRelease;
    LoadPackedBands(packed.m_bands);
    // The crossovers are applied after the bands, each through its own packed form.
    HighPass().ApplyPackedCrossover(packed.m_nHighPassFreq, packed.m_nHighPassFamily,
                                    packed.m_nHighPassSlope);
    LowPass().ApplyPackedCrossover(packed.m_nLowPassFreq, packed.m_nLowPassFamily,
                                   packed.m_nLowPassSlope);
}

bool CAudio_OutData::Serialize(CArchive& ar)
{
    // This field order differs from the input record and includes both reserved words and the name
    // and limiter codes, so any change here changes the file layout.
    SerializeName(ar);
    ar.Io(m_nReserved1);
    ar.Io(m_nNameCode);
    ar.Io(m_bOn);
    ar.Io(m_nGain);
    ar.Io(m_bPolarity);
    ar.Io(m_nSources);
    ar.Io(m_nDelay);
    ar.Io(m_nParamCode);
    ar.Io(m_nReserved2);
    ar.Io(m_nLimThreshold);
    ar.Io(m_nLimAttack);
    ar.Io(m_nLimRelease);
    ar.Io(m_nLimCode);
    ar.Io(m_nId);
    m_eq.Serialize(ar);
    return ar.Ok();
}

std::string CAudio_OutData::SourceText(int input) const
{
    // Source is false for an input outside 0 to 3, so such an input gets the text for false.
    return std::string(::SourceText(Source(input)));
}

std::string CAudio_OutData::ThresholdText() const
{
    return ::ThresholdText(m_nLimThreshold);
}
std::string CAudio_OutData::AttackText() const
{
    return ::AttackText(m_nLimAttack);
}
std::string CAudio_OutData::ReleaseText() const
{
    return ::ReleaseText(m_nLimRelease);
}

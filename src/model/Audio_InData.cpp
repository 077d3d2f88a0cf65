/*
 * Builds an input record with input-kind sections and fills it from another input, a packed image
 * or an archive. Only SetEcho raises a mark.
 */
#include "model/Audio_InData.h"

#include "model/Archive.h"
#include "model/Latin1.h"

CAudio_InData::CAudio_InData() : CAudio_Channel(CEQ::Kind::input, kBands, kNameCode) {}

void CAudio_InData::SetEcho(int echo)
{
    m_nEcho = static_cast<uint8_t>(echo);
    m_bParamsChanged = 1;
}

void CAudio_InData::CopyFrom(const CAudio_InData& other)
{
    // Id, name code, parameter code, colour and plot state are left as they were.
    m_szName = other.m_szName;
    m_bOn = other.m_bOn;
    m_bPolarity = other.m_bPolarity;
    m_nDelay = other.m_nDelay;
    m_nGain = other.m_nGain;
    m_nEcho = other.m_nEcho;
    m_nEchoValue = other.m_nEchoValue;
    m_eq.CopyFrom(other.m_eq);
}

void CAudio_InData::LoadPacked(const PackedInChannel& packed)
{
    StoreName(packed.m_strName);
    m_bOn = packed.m_bOn;
    m_bPolarity = packed.m_bPolarity;
    m_nDelay = packed.m_nDelay;
    m_nGain = packed.m_nGain;
    m_nEcho = packed.m_nEcho;
    m_nEchoValue = packed.m_nEchoValue;
    LoadPackedBands(packed.m_bands);
}

bool CAudio_InData::Serialize(CArchive& ar)
{
    // The name's result is not checked here. A failure stays in the archive, later fields fail
    // too, and Ok reports it.
    SerializeName(ar);
    ar.Io(m_bOn);
    ar.Io(m_bPolarity);
    ar.Io(m_nDelay);
    ar.Io(m_nGain);
    ar.Io(m_nEcho);
    ar.Io(m_nEchoValue);
    ar.Io(m_nParamCode);
    ar.Io(m_nId);
    m_eq.Serialize(ar);
    return ar.Ok();
}

/*
 * Holds one channel's name, level and time values and its section set, and turns the sections'
 * summed curve into the channel curve on the plot. Setters store a value and raise
 * m_bParamsChanged or m_bNameChanged. SetGain and SetPlotRect also recompute the curve. Loading
 * paths set the name through StoreName, which raises no mark.
 */
#include "model/Audio_Channel.h"

#include "model/Archive.h"
#include "model/DataDefine.h"
#include "model/Latin1.h"

#include <algorithm>

CAudio_Channel::CAudio_Channel(CEQ::Kind kind, int sections, int nameCode)
    : m_nNameCode(static_cast<uint8_t>(nameCode))
{
    m_eq.Build(kind, sections);
}

void CAudio_Channel::StoreNameBytes(std::string_view latin1)
{
    // Zero-filling first means a shorter name leaves no old bytes behind. An 8-byte name fills the
    // array with no zero, and Name then stops at the array end.
    m_szName.fill('\0');
    const size_t n = std::min(latin1.size(), m_szName.size());
    std::copy_n(latin1.begin(), n, m_szName.begin());
}

void CAudio_Channel::StoreName(std::string_view text)
{
    StoreNameBytes(ToLatin1(text));
}

void CAudio_Channel::SetName(std::string_view text)
{
    StoreName(text);
    m_bNameChanged = 1;
}

std::string CAudio_Channel::Name() const
{
    const auto end = std::find(m_szName.begin(), m_szName.end(), '\0');
    return FromLatin1(
        std::string_view(m_szName.data(), static_cast<size_t>(end - m_szName.begin())));
}

void CAudio_Channel::SetOn(int on)
{
    m_bOn = static_cast<uint8_t>(on);
    m_bParamsChanged = 1;
}

void CAudio_Channel::SetPolarity(int polarity)
{
    m_bPolarity = static_cast<uint8_t>(polarity);
    m_bParamsChanged = 1;
}

void CAudio_Channel::SetDelay(int step)
{
    m_nDelay = step;
    m_bParamsChanged = 1;
}

void CAudio_Channel::SetGain(int step)
{
    m_nGain = step;
    CalcCurve();
    m_bParamsChanged = 1;
}

void CAudio_Channel::SetTemperature(int value)
{
    m_nTemperature = value;
    m_bParamsChanged = 1;
}

void CAudio_Channel::SetOverlay(int k, int on)
{
    if (k >= 0 && k < kOverlayCount) m_bOverlay[static_cast<size_t>(k)] = on;
}

int CAudio_Channel::Overlay(int k) const
{
    return k >= 0 && k < kOverlayCount ? m_bOverlay[static_cast<size_t>(k)] : 0;
}

void CAudio_Channel::SetPlotRect(const PlotRect& plot)
{
    m_nPlotHeight = plot.Height();
    m_nPlotWidth = plot.Width();
    // Each grid point takes its x from its frequency and starts on the middle row. The sections
    // get the plot before CalcCurve, which reads their summed curve.
    for (int i = 0; i < kGridCount; ++i) {
        auto& point = m_ptCurve[static_cast<size_t>(i)];
        point.x = FreqToX(kGridFreqs[static_cast<size_t>(i)], m_nPlotWidth) + kPlotLeft;
        point.y = m_nPlotHeight / 2;
    }
    m_eq.SetPlotRect(plot);
    CalcCurve();
}

void CAudio_Channel::CalcCurve()
{
    const int zero = DbToY(0.0, m_nPlotHeight) + kPlotTop;
    m_nCurveBase = DbToY(GainDb(m_nGain), m_nPlotHeight) + kPlotTop;
    m_eq.SumCurve();
    const auto& sum = m_eq.Curve();
    // Every summed point moves by the distance from the 0 dB row to the gain row: if DbToY puts
    // the gain row at 80 and 0 dB at 100, shift is -20 and each point's y drops by 20.
    const int shift = m_nCurveBase - zero;
    for (size_t i = 0; i < m_ptCurve.size(); ++i) {
        m_ptCurve[i].y = sum[i].y + shift;
    }
}

std::string CAudio_Channel::GainText() const
{
    return ::GainText(m_nGain);
}
std::string CAudio_Channel::PolarityText() const
{
    return std::string(::PolarityText(m_bPolarity));
}
std::string CAudio_Channel::DelayText() const
{
    return ::DelayText(m_nDelay);
}

bool CAudio_Channel::SerializeName(CArchive& ar)
{
    std::string name = Name();
    ar.Io(name);
    // A failed read keeps the old name; a new one is stored without raising the name mark.
    if (ar.IsLoading() && ar.Ok()) StoreName(name);
    return ar.Ok();
}

void CAudio_Channel::LoadPackedBands(const std::array<PackedBand, kPackedBands>& bands)
{
    for (int j = 0; j < kPackedBands; ++j) {
        const PackedBand& b = bands[static_cast<size_t>(j)];
        Band(j).ApplyPackedBand(b.m_nGain, b.m_nFreq, b.m_nBandwidth, b.m_nSlope, b.m_nType);
    }
}

/*
 * Holds one channel's filter sections and combines their responses into one plotted curve. Build
 * lays out the sections and, for an output, presets the last two as the crossover. SetPlotRect
 * sizes the curve and has every section recompute at that size; SumCurve then adds the sections'
 * dB responses point by point. Serialize writes or reads the sections in order without a count, so
 * a reader must Build the same count first.
 */
#include "response/EQ.h"

#include "model/Archive.h"

#include <algorithm>
#include <cassert>

void CEQ::Build(Kind kind, int count)
{
    // A negative count gives no sections; an output with fewer than two sections has no bands to
    // index, and the return below skips the crossover.
    m_sections.assign(static_cast<size_t>(std::max(count, 0)), CFilter{});
    const int bands = kind == Kind::input ? count : count - 2;
    for (int i = 0; i < bands; ++i)
        m_sections[static_cast<size_t>(i)].m_nIndex = i;
    if (kind == Kind::input || count < 2) return;

    CFilter& high = m_sections[m_sections.size() - 2];
    high.m_nType = CFilter::highPass;
    high.m_bEqBand = 0;
    // 20 Hz here and 20000 Hz for the low-pass are the frequencies at which a crossover draws flat
    // and SetFreq marks it bypassed.
    high.m_nFreq = 20;
    high.m_nIndex = 7;
    // Configured as the setters would: a new crossover section is marked, so the first search
    // of a new parameter set hands both sections to the link.
    high.m_bChanged = 1;

    CFilter& low = m_sections.back();
    low.m_nType = CFilter::lowPass;
    low.m_bEqBand = 0;
    low.m_nFreq = 20000;
    low.m_nSentFreq = 20000;
    low.m_nIndex = 7;
    low.m_bChanged = 1;
}

void CEQ::SetPlotRect(const PlotRect& plot)
{
    m_nPlotHeight = plot.Height();
    m_nPlotWidth = plot.Width();
    for (int i = 0; i < kGridCount; ++i) {
        PlotPoint& p = m_ptCurve[static_cast<size_t>(i)];
        p.x = FreqToX(kGridFreqs[static_cast<size_t>(i)], m_nPlotWidth) + kPlotLeft;
        p.y = m_nPlotHeight / 2;
    }
    for (CFilter& section : m_sections)
        section.SetPlotRect(plot);
}

void CEQ::SumCurve()
{
    for (int i = 0; i < kGridCount; ++i) {
        double sum = 0.0;
        for (const CFilter& section : m_sections)
            sum += section.ResponseDb()[static_cast<size_t>(i)];
        m_ptCurve[static_cast<size_t>(i)].y = DbToY(sum, m_nPlotHeight) + kPlotTop;
    }
}

void CEQ::CopyFrom(const CEQ& other)
{
    // Only the sections both sets have are copied; any extra sections keep their values.
    const size_t n = std::min(m_sections.size(), other.m_sections.size());
    for (size_t i = 0; i < n; ++i)
        m_sections[i].CopyFrom(other.m_sections[i]);
}

bool CEQ::Serialize(CArchive& ar)
{
    for (CFilter& section : m_sections)
        section.Serialize(ar);
    return ar.Ok();
}

CFilter& CEQ::HighPass()
{
    assert(Count() >= 2 && m_sections[m_sections.size() - 2].Type() == CFilter::highPass);
    return m_sections[m_sections.size() - 2];
}

CFilter& CEQ::LowPass()
{
    assert(Count() >= 2 && m_sections.back().Type() == CFilter::lowPass);
    return m_sections.back();
}

const CFilter& CEQ::HighPass() const
{
    // Shares the non-const body and its assert.
    return const_cast<CEQ*>(this)->HighPass();
}
const CFilter& CEQ::LowPass() const
{
    return const_cast<CEQ*>(this)->LowPass();
}

#pragma once
#include "response/Filter.h"
#include "response/PlotRect.h"
#include "response/ResponseGrid.h"

#include <array>
#include <vector>

class CArchive;

// The ordered sections of one channel and their summed curve. An input channel has six
// bands; an output channel has six bands, then the high-pass, then the low-pass.
class CEQ
{
public:
    enum class Kind { input, output };

    // Creates `count` sections with their defaults; an output's last two are the crossover.
    void Build(Kind kind, int count);
    void Build(bool input, int count) { Build(input ? Kind::input : Kind::output, count); }

    // Plot size for the curve points and every section (handles and responses).
    void SetPlotRect(const PlotRect& plot);
    // The curve's y from the sum of every section's response.
    void SumCurve();
    // Copies each section's parameters from the same section of another set.
    void CopyFrom(const CEQ& other);
    // The sections' records in order, no count, no tag (264 bytes for 6, 352 for 8).
    bool Serialize(CArchive& ar);

    int Count() const { return static_cast<int>(m_sections.size()); }
    CFilter& Section(int i) { return m_sections[static_cast<size_t>(i)]; }
    const CFilter& Section(int i) const { return m_sections[static_cast<size_t>(i)]; }
    CFilter& operator[](int i) { return Section(i); }
    const CFilter& operator[](int i) const { return Section(i); }
    // The crossover sections of an output channel.
    CFilter& HighPass();
    CFilter& LowPass();
    const CFilter& HighPass() const;
    const CFilter& LowPass() const;

    const std::array<PlotPoint, kGridCount>& Curve() const { return m_ptCurve; }
    int PlotWidth() const { return m_nPlotWidth; }
    int PlotHeight() const { return m_nPlotHeight; }

private:
    std::vector<CFilter> m_sections;
    std::array<PlotPoint, kGridCount> m_ptCurve{};
    int m_nPlotWidth = 0;
    int m_nPlotHeight = 0;
};

#include "response/Filter.h"

#include "model/Archive.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// 2 pi / 96000 as the processor's designer wrote it.
constexpr double kW0PerHz = 6.544985e-05;
constexpr double kLn2 = 0.69314718;

// One second-order (or first-order, a2 = b2 = 0) section, already divided by a0.
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

Biquad Normalised(double b0, double b1, double b2, double a0, double a1, double a2)
{
    return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

// A crossover slot's denominator is never exactly zero.
double NonZero(double a0)
{
    return a0 == 0.0 ? 1e-10 : a0;
}

// Adds the section's level in dB at every grid frequency to `response`.
void AddSectionDb(const Biquad& s, CFilter::Response& response)
{
    for (int i = 0; i < kGridCount; ++i) {
        const double c = GridCos(i);
        const double sn = GridSin(i);
        const double dRe = c + s.a1 + s.a2 * c;
        const double dIm = sn - s.a2 * sn;
        const double nRe = s.b0 * c + s.b1 + s.b2 * c;
        const double nIm = s.b0 * sn - s.b2 * sn;
        // 20 log10 sqrt(x) = 10 log10 x
        response[static_cast<size_t>(i)] +=
            10.0 * std::log10((nRe * nRe + nIm * nIm) / (dRe * dRe + dIm * dIm));
    }
}

Biquad PeakingSection(int freq, double gain, double bandwidth)
{
    const double A = std::pow(10.0, gain / 40.0);
    const double w0 = freq * kW0PerHz;
    // ln 2, not ln 2 / 2: the stored bandwidth is half the width between the band edges.
    const double alpha = std::sin(w0) * std::sinh(kLn2 * bandwidth * w0 / std::sin(w0));
    const double cw = std::cos(w0);
    return Normalised(1 + alpha * A, -2 * cw, 1 - alpha * A, 1 + alpha / A, -2 * cw, 1 - alpha / A);
}

struct ShelfShape
{
    double factor; // multiplies w0
    double S;      // shelf slope
};

// [high shelf?][slope index]
constexpr ShelfShape kShelfShapes[2][2] = {
    {{2.0, 0.5}, {1.2727272727, 1.3}},           // low shelf 6 dB, 12 dB
    {{0.4545454546, 0.5}, {0.76923076923, 1.3}}, // high shelf 6 dB, 12 dB
};

Biquad ShelfSection(bool high, int freq, double gain, ShelfShape shape)
{
    if (gain == 0.0) return {};
    const double w0 = freq * kW0PerHz * shape.factor;
    const double A = std::pow(10.0, gain / 40.0);
    const double alpha = std::sin(w0) / 2 * std::sqrt((A + 1 / A) * (1 / shape.S - 1) + 2);
    const double k = 2 * std::sqrt(A) * alpha;
    const double cw = std::cos(w0);
    if (!high) {
        return Normalised(A * ((A + 1) - (A - 1) * cw + k), 2 * A * ((A - 1) - (A + 1) * cw),
                          A * ((A + 1) - (A - 1) * cw - k), (A + 1) + (A - 1) * cw + k,
                          -2 * ((A - 1) + (A + 1) * cw), (A + 1) + (A - 1) * cw - k);
    }
    return Normalised(A * ((A + 1) + (A - 1) * cw + k), -2 * A * ((A - 1) + (A + 1) * cw),
                      A * ((A + 1) + (A - 1) * cw - k), (A + 1) - (A - 1) * cw + k,
                      2 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - k);
}

constexpr int kSlots = 4;
constexpr int kSlopes = 4;
constexpr int kFamilies = 3;
constexpr int kFirstOrderSlope = 1; // 18 dB: slot 0 is a first-order section

// Damping of each second-order slot, [slope][family]; 0 leaves the slot out. The Bessel column
// serves the high-pass only.
constexpr double kDamping[kSlopes][kFamilies][kSlots] = {
    {{1.0}, {0.70422535}, {0.70422535}},
    {{1.0, 0.70422535211}, {0.756, 0.72463768}, {1.0, 0.5}},
    {{0.70422535211, 0.70422535211}, {0.96153846, 0.61728395}, {0.92592593, 0.38167939}},
    {{0.92592592593, 0.373134315, 0.92592592593, 0.373134315},
     {0.98039216, 0.89285714, 0.70422535, 0.40650406},
     {0.98039216, 0.83333333, 0.55555556, 0.1953125}},
};

constexpr double kBesselHighPassDivisor[kSlopes] = {1.2683112435, 1.2854981442, 1.5006420029,
                                                    1.679120141};

struct BesselLowPass
{
    double divisor;
    double p[kSlots];
    double q[kSlots];
};

// Analog sections 1 / (q s^2 + p s + 1) per slot; p = 0 leaves the slot out.
constexpr BesselLowPass kBesselLowPass[kSlopes] = {
    {1.3616541287, {1.0}, {0.3333333333}},
    {1.75567236868, {0.5693712514, 0.430628846}, {0.154812441, 0}},
    {2.1139176749, {0.369, 0.6278294896}, {0.087858766, 0.109408}},
    {3.17961723751,
     {0.117235677, 0.226516664, 0.3067559, 0.3494916166},
     {0.02064747, 0.0259273886, 0.0294683265, 0.031272257}},
};

void AddHighPass(int freq, int family, int slope, CFilter::Response& response)
{
    double F = freq;
    if (family == CFilter::bessel) F /= kBesselHighPassDivisor[slope];
    const double w0 = F * kW0PerHz;
    const double K = std::tan(w0 / 2);
    const double cw = std::cos(w0);
    const double* d = kDamping[slope][family];
    for (int j = 0; j < kSlots; ++j) {
        if (d[j] == 0.0) continue;
        if (slope == kFirstOrderSlope && j == 0) {
            AddSectionDb(Normalised(1, -1, 0, NonZero(d[0] * K + 1), d[0] * K - 1, 0), response);
            continue;
        }
        const double alpha = d[j] * std::sin(w0);
        const double b0 = (1 + cw) / 2;
        AddSectionDb(Normalised(b0, -2 * b0, b0, NonZero(1 + alpha), -2 * cw, 1 - alpha), response);
    }
}

void AddLowPass(int freq, int family, int slope, CFilter::Response& response)
{
    if (family == CFilter::bessel) {
        const BesselLowPass& shape = kBesselLowPass[slope];
        const double w0 = freq / shape.divisor * kW0PerHz;
        const double K = std::tan(w0 / 2);
        const double K2 = K * K;
        for (int j = 0; j < kSlots; ++j) {
            const double p = shape.p[j];
            const double q = shape.q[j];
            if (p == 0.0) continue;
            AddSectionDb(
                Normalised(K2, 2 * K2, K2, NonZero(p * K + K2 + q), 2 * K2 - 2 * q, K2 - p * K + q),
                response);
        }
        return;
    }
    const double w0 = freq * kW0PerHz;
    const double K = std::tan(w0 / 2);
    const double cw = std::cos(w0);
    const double* d = kDamping[slope][family];
    for (int j = 0; j < kSlots; ++j) {
        if (d[j] == 0.0) continue;
        if (slope == kFirstOrderSlope && j == 0) {
            AddSectionDb(Normalised(K, K, 0, NonZero(K + d[0]), K - d[0], 0), response);
            continue;
        }
        const double alpha = d[j] * std::sin(w0);
        const double b0 = (1 - cw) / 2;
        AddSectionDb(Normalised(b0, 2 * b0, b0, NonZero(1 + alpha), -2 * cw, 1 - alpha), response);
    }
}

bool KnownCrossover(int family, int slope)
{
    return family >= 0 && family < kFamilies && slope >= 0 && slope < kSlopes;
}

std::string Formatted(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string NameOf(int value, std::initializer_list<const char*> names)
{
    if (value < 0 || value >= static_cast<int>(names.size())) return "";
    return *(names.begin() + value);
}

} // namespace

void CFilter::Recalc()
{
    switch (m_nType) {
    case peaking:
        ClearResponse();
        // A section at 0 Hz or below has no response to draw (only a corrupt record has one).
        if (!m_bBypass && m_nFreq > 0)
            AddSectionDb(PeakingSection(m_nFreq, m_dGain, m_dBandwidth), m_dResponse);
        break;
    case lowShelf:
    case highShelf:
        ClearResponse();
        // Only the two slopes the editors offer have a shape; any other draws flat.
        if (!m_bBypass && m_nFreq > 0 && (m_nSlope == 0 || m_nSlope == 1)) {
            const bool high = m_nType == highShelf;
            AddSectionDb(ShelfSection(high, m_nFreq, m_dGain, kShelfShapes[high][m_nSlope]),
                         m_dResponse);
        }
        break;
    case highPass:
        ClearResponse();
        if (m_nFreq != 20 && !m_bBypass && m_nFreq > 0 && KnownCrossover(m_nFamily, m_nSlope))
            AddHighPass(m_nFreq, m_nFamily, m_nSlope, m_dResponse);
        break;
    case lowPass:
        ClearResponse();
        if (m_nFreq != 20000 && !m_bBypass && m_nFreq > 0 && KnownCrossover(m_nFamily, m_nSlope))
            AddLowPass(m_nFreq, m_nFamily, m_nSlope, m_dResponse);
        break;
    default:
        break;
    }
}

void CFilter::ClearResponse()
{
    m_dResponse.fill(0.0);
}

void CFilter::SetFreq(int f)
{
    m_nFreq = f;
    if (m_nType == highPass) m_bBypass = (f == 20);
    if (m_nType == lowPass) m_bBypass = (f == 20000);
    PlaceHandles();
    Recalc();
    m_bChanged = 1;
}

void CFilter::SetGainStep(int n)
{
    StoreGain(n * 0.1 - 30);
    if (m_bEqBand) PlaceHandles();
    Recalc();
    m_bChanged = 1;
}

void CFilter::StoreGain(double gain)
{
    m_dGain = gain;
    m_bBypass = (m_dGain == 0.0);
}

void CFilter::SetBandwidthStep(int n)
{
    m_dBandwidth = n * 0.01 + 0.05;
    if (m_bEqBand) PlaceBandwidthHandles();
    Recalc();
    m_bChanged = 1;
}

void CFilter::SetType(int t)
{
    m_nType = t;
    if (t == lowPass) m_nSentFreq = 20000;
    Recalc();
    m_bChanged = 1;
}

void CFilter::SetFamily(int k)
{
    m_nFamily = k;
    Recalc();
    m_bChanged = 1;
}

void CFilter::SetSlope(int s)
{
    m_nSlope = s;
    Recalc();
    m_bChanged = 1;
}

void CFilter::SetBypass(int on)
{
    m_bBypass = on;
    PlaceHandles();
    Recalc();
    m_bChanged = 1;
}

void CFilter::SetPlotRect(const PlotRect& plot)
{
    m_nPlotHeight = plot.Height();
    m_nPlotWidth = plot.Width();
    PlaceHandles();
    Recalc();
}

void CFilter::CopyFrom(const CFilter& other)
{
    m_nType = other.m_nType;
    m_nFreq = other.m_nFreq;
    m_dGain = other.m_dGain;
    m_bBypass = other.m_bBypass;
    m_dBandwidth = other.m_dBandwidth;
    m_nFamily = other.m_nFamily;
    m_nSlope = other.m_nSlope;
    m_nSentFreq = other.m_nFreq;
    PlaceHandles();
    Recalc();
}

void CFilter::ApplyPackedBand(int gainStep, int freq, int bandwidthStep, int slope, int type)
{
    m_nType = type;
    m_nFreq = freq;
    SetGainStep(gainStep);
    SetBandwidthStep(bandwidthStep);
    // Through the setter, so that the response drawn is that of the new slope.
    SetSlope(slope);
}

void CFilter::ApplyPackedCrossover(int freq, int family, int slope)
{
    m_nFamily = family;
    m_nFreq = freq;
    m_nSlope = slope;
    if (m_nType == highPass) m_bBypass = (freq == 20);
    if (m_nType == lowPass) m_bBypass = (freq == 20000);
    // Handles and response follow the new values at once, so that the graph never shows the
    // crossover of the previous program.
    PlaceHandles();
    Recalc();
}

void CFilter::AdvanceSentFreq(int flag)
{
    if (m_bEqBand || m_nSentFreq == m_nFreq) {
        m_bChanged = flag;
        return;
    }
    if (m_nSentFreq > 0 && m_nFreq > 0 && m_nFreq / m_nSentFreq >= 2)
        m_nSentFreq *= 2;
    else if (m_nSentFreq > 0 && m_nFreq > 0 && static_cast<double>(m_nFreq) / m_nSentFreq <= 0.5)
        m_nSentFreq /= 2;
    else
        m_nSentFreq = m_nFreq; // also the way out of a zero or negative value from a record
    m_bChanged = 1;
}

void CFilter::PlaceHandles()
{
    if (m_bEqBand) {
        PlaceBandHandle();
        PlaceBandwidthHandles();
    } else {
        PlaceCrossoverHandle();
    }
}

void CFilter::PlaceBandHandle()
{
    const int W = m_nPlotWidth;
    const int H = m_nPlotHeight;
    int x = std::max(FreqToX(m_nFreq, W) - 8, -8);
    int y = std::max(DbToY(m_bBypass ? 0.0 : m_dGain, H) - 8, 0);
    int right = x + 16;
    int bottom = y + 16;
    if (right > W + 8) {
        right = W + 8;
        x = right - 16;
    }
    if (bottom > H + 8) {
        bottom = H + 8;
        y = bottom - 16;
    }
    m_rcHandle = {x + kPlotLeft, y + kPlotTop, right + kPlotLeft, bottom + kPlotTop};
}

void CFilter::PlaceBandwidthHandles()
{
    PlotPoint c = m_rcHandle.Center();
    c.y += m_dGain >= 0 ? 10 : -10;
    const double edge = std::pow(2.0, m_dBandwidth);
    const int xh = FreqToX(m_nFreq * edge, m_nPlotWidth) + kPlotLeft;
    const int xl = FreqToX(m_nFreq / edge, m_nPlotWidth) + kPlotLeft;
    m_rcBwHigh = {xh - 4, c.y - 4, xh + 4, c.y + 4};
    m_rcBwLow = {xl - 4, c.y - 4, xl + 4, c.y + 4};
}

void CFilter::PlaceCrossoverHandle()
{
    const int W = m_nPlotWidth;
    int f = m_nFreq;
    if (m_bBypass && m_nType == highPass) f = 20;
    if (m_bBypass && m_nType == lowPass) f = 20000;
    int x = std::max(FreqToX(f, W) - 8, -8);
    const int y = DbToY(m_nType == highPass ? 5.0 : -1.0, m_nPlotHeight);
    int right = x + 16;
    const int bottom = y + 16;
    if (right > W + 8) {
        right = W + 8;
        x = right - 16;
    }
    m_rcHandle = {x + kPlotLeft, y + kPlotTop, right + kPlotLeft, bottom + kPlotTop};
}

int CFilter::GainCodeOf(double gain)
{
    return static_cast<int>((gain + 30) * 100 / 10 + 0.5);
}

int CFilter::BandwidthCodeOf(double bandwidth)
{
    // The largest step not above the bandwidth; the margin absorbs the rounding of
    // 0.05 + 0.01 n, so that a bandwidth set from a step gives that step back.
    const int n = static_cast<int>(std::floor((bandwidth - 0.05) / 0.01 + 1e-6));
    return std::clamp(n, 0, 295);
}

int CFilter::GainCode() const
{
    return GainCodeOf(m_dGain);
}
int CFilter::BandwidthCode() const
{
    return BandwidthCodeOf(m_dBandwidth);
}

std::string CFilter::FreqText() const
{
    return std::to_string(m_nFreq);
}
std::string CFilter::GainText() const
{
    return Formatted("%0.1f", m_dGain);
}
std::string CFilter::BandwidthText() const
{
    return Formatted("%0.2f", m_dBandwidth);
}
std::string CFilter::FamilyText() const
{
    return FamilyName(m_nFamily);
}
std::string CFilter::ShelfSlopeText() const
{
    return ShelfSlopeName(m_nSlope);
}
std::string CFilter::CrossoverSlopeText() const
{
    return CrossoverSlopeName(m_nSlope);
}
std::string CFilter::TypeText() const
{
    return TypeName(m_nType);
}

std::string CFilter::FamilyName(int family)
{
    return NameOf(family, {"L_R", "Bessel", "ButtWorth"});
}

std::string CFilter::ShelfSlopeName(int slope)
{
    return NameOf(slope, {"6dB", "12dB"});
}

std::string CFilter::CrossoverSlopeName(int slope)
{
    return NameOf(slope, {"12dB", "18dB", "24dB", "48dB"});
}

std::string CFilter::TypeName(int type)
{
    return NameOf(type, {"PEQ", "Lo_Shf", "Hi_Shf"});
}

bool CFilter::Serialize(CArchive& ar)
{
    ar.Io(m_nType);
    ar.Io(m_nFreq);
    ar.Io(m_nSentFreq);
    ar.Io(m_dGain);
    ar.Io(m_bBypass);
    ar.Io(m_dBandwidth);
    ar.Io(m_nFamily);
    ar.Io(m_nSlope);
    ar.Io(m_nIndex);
    if (ar.IsLoading()) {
        PlaceHandles();
        Recalc();
    }
    return ar.Ok();
}

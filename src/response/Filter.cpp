#include "response/Filter.h"
#include "response/SectionMath.h"

#include "model/Archive.h"
#include "model/DataDefine.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace {

// 2 pi / 96000 as the processor's designer wrote it.
constexpr double kW0PerHz = 6.544985e-05;
constexpr double kLn2 = 0.69314718;
// 10 log10 x = 10 / ln 10 * ln x
constexpr double kTenOverLn10 = 4.3429448190325182765;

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

// Natural logarithm of a positive normal number to within a few units in the last place, in
// plain branch-free arithmetic so that a whole curve's logarithms run as vector code (they are
// most of a section's cost): x = m 2^e with m in [1, 2), and ln m = ln 1.5 + 2 atanh(s) with
// s = (m - 1.5) / (m + 1.5), |s| <= 1/5, whose series is summed well past double precision.
inline double LnOfNormal(double x)
{
    const auto bits = std::bit_cast<uint64_t>(x);
    // The exponent field as a double without an integer conversion: (2^52 + field) - 2^52.
    const double e =
        std::bit_cast<double>((bits >> 52) | 0x4330000000000000ull) - 4503599627371519.0;
    const double m = std::bit_cast<double>((bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull);
    const double s = (m - 1.5) / (m + 1.5);
    const double z = s * s;
    // Written out: -O2 does not unroll a loop inside a loop it is to vectorise.
    double series = 1.0 / 21;
    series = series * z + 1.0 / 19;
    series = series * z + 1.0 / 17;
    series = series * z + 1.0 / 15;
    series = series * z + 1.0 / 13;
    series = series * z + 1.0 / 11;
    series = series * z + 1.0 / 9;
    series = series * z + 1.0 / 7;
    series = series * z + 1.0 / 5;
    series = series * z + 1.0 / 3;
    series = series * z + 1.0;
    return e * 0.69314718055994530942 + 0.40546510810816438198 + 2.0 * s * series;
}

// The loops over the grid run as vector code; on processors with wider vectors a second copy
// of them, built for those, is chosen at start-up. Neither copy contracts a multiply and an
// add into one step, so both give the same curves to the last bit.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(VRK_NO_CLONES)
#define VRK_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define VRK_VECTOR_CLONES
#endif

// The grid padded to a whole number of the widest vectors (eight doubles). GCC's -O2 (the
// default build) vectorises a loop only when no scalar remainder is left over, which 241 points
// never allow; the padding lanes repeat the last grid point and are never stored.
constexpr size_t kLanes = 248;
static_assert(kLanes >= kGridCount && kLanes % 8 == 0);
using Lanes = double[kLanes];

struct PaddedTrig
{
    alignas(64) Lanes cosw;
    alignas(64) Lanes sinw;
};

const PaddedTrig& PaddedTrigTable()
{
    static const PaddedTrig table = [] {
        const GridTrig& trig = GridTrigTable();
        PaddedTrig t{};
        for (size_t i = 0; i < kLanes; ++i) {
            const size_t g = std::min(i, kGridCount - size_t{1});
            t.cosw[i] = trig.cosw[g];
            t.sinw[i] = trig.sinw[g];
        }
        return t;
    }();
    return table;
}

// The squared magnitudes of a cascade, multiplied up per grid frequency so that the whole
// cascade costs one logarithm per point (the sum of the slots' dB values).
class Cascade
{
public:
    void Add(const Biquad& s)
    {
        const PaddedTrig& trig = PaddedTrigTable();
        if (m_bEmpty) {
            Magnitudes<false>(s, trig, m_num, m_den);
            m_bEmpty = false;
        } else {
            Magnitudes<true>(s, trig, m_num, m_den);
        }
    }

    // 20 log10 of the magnitude, sqrt(num / den), at every grid frequency.
    void StoreDb(CFilter::Response& response) const
    {
        if (m_bEmpty) {
            response.fill(0.0);
            return;
        }
        alignas(64) Lanes levels;
        LevelsDb(m_num, m_den, levels);
        std::copy_n(levels, kGridCount, response.begin());
    }

private:
    // The first slot stores its squared magnitudes, the others multiply into them. The arrays
    // are declared apart (restrict): -O2 adds no run-time overlap check and would not vectorise.
    template <bool Multiply>
    VRK_VECTOR_CLONES static void Magnitudes(const Biquad& s, const PaddedTrig& trig,
                                             Lanes& __restrict num, Lanes& __restrict den)
    {
        for (size_t i = 0; i < kLanes; ++i) {
            const double c = trig.cosw[i];
            const double sn = trig.sinw[i];
            const double dRe = c + s.a1 + s.a2 * c;
            const double dIm = sn - s.a2 * sn;
            const double nRe = s.b0 * c + s.b1 + s.b2 * c;
            const double nIm = s.b0 * sn - s.b2 * sn;
            if constexpr (Multiply) {
                num[i] *= nRe * nRe + nIm * nIm;
                den[i] *= dRe * dRe + dIm * dIm;
            } else {
                num[i] = nRe * nRe + nIm * nIm;
                den[i] = dRe * dRe + dIm * dIm;
            }
        }
    }

    VRK_VECTOR_CLONES static void LevelsDb(const Lanes& num, const Lanes& den, Lanes& levels)
    {
        alignas(64) Lanes ratio;
        for (size_t i = 0; i < kLanes; ++i)
            ratio[i] = num[i] / den[i];
        // Positive, finite and not denormal; counted as a sum of reals, the form -O2 vectorises.
        double abnormal = 0;
        for (size_t i = 0; i < kLanes; ++i)
            abnormal += ratio[i] >= 2.2250738585072014e-308 && ratio[i] <= 1.7976931348623157e308
                            ? 0.0
                            : 1.0;
        for (size_t i = 0; i < kLanes; ++i)
            levels[i] = kTenOverLn10 * LnOfNormal(ratio[i]);
        if (abnormal == 0) return;
        // A notch's zero or an overflow of a corrupt record: the library's logarithm.
        for (size_t i = 0; i < kLanes; ++i)
            if (!std::isnormal(ratio[i]) || ratio[i] < 0)
                levels[i] = kTenOverLn10 * std::log(ratio[i]);
    }

    alignas(64) Lanes m_num;
    alignas(64) Lanes m_den;
    bool m_bEmpty = true;
};

Biquad PeakingSection(double freq, double gain, double bandwidth)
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

void AddHighPass(int freq, int family, int slope, Cascade& cascade)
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
            cascade.Add(Normalised(1, -1, 0, NonZero(d[0] * K + 1), d[0] * K - 1, 0));
            continue;
        }
        const double alpha = d[j] * std::sin(w0);
        const double b0 = (1 + cw) / 2;
        cascade.Add(Normalised(b0, -2 * b0, b0, NonZero(1 + alpha), -2 * cw, 1 - alpha));
    }
}

void AddLowPass(int freq, int family, int slope, Cascade& cascade)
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
            cascade.Add(Normalised(K2, 2 * K2, K2, NonZero(p * K + K2 + q), 2 * K2 - 2 * q,
                                   K2 - p * K + q));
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
            cascade.Add(Normalised(K, K, 0, NonZero(K + d[0]), K - d[0], 0));
            continue;
        }
        const double alpha = d[j] * std::sin(w0);
        const double b0 = (1 - cw) / 2;
        cascade.Add(Normalised(b0, 2 * b0, b0, NonZero(1 + alpha), -2 * cw, 1 - alpha));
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

// Adds the section's slots to the cascade; false when the section is flat.
bool AddShape(const CFilter& f, Cascade& cascade)
{
    // A section at 0 Hz or below has no response to draw (only a corrupt record has one).
    if (f.Bypass() || f.Freq() <= 0) return false;
    switch (f.Type()) {
    case CFilter::peaking:
        cascade.Add(PeakingSection(f.Freq(), f.Gain(), f.Bandwidth()));
        return true;
    case CFilter::lowShelf:
    case CFilter::highShelf: {
        // Only the two slopes the editors offer have a shape; any other draws flat.
        if (f.Slope() != 0 && f.Slope() != 1) return false;
        const bool high = f.Type() == CFilter::highShelf;
        cascade.Add(ShelfSection(high, f.Freq(), f.Gain(), kShelfShapes[high][f.Slope()]));
        return true;
    }
    case CFilter::highPass:
        if (f.Freq() == 20 || !KnownCrossover(f.Family(), f.Slope())) return false;
        AddHighPass(f.Freq(), f.Family(), f.Slope(), cascade);
        return true;
    case CFilter::lowPass:
        if (f.Freq() == 20000 || !KnownCrossover(f.Family(), f.Slope())) return false;
        AddLowPass(f.Freq(), f.Family(), f.Slope(), cascade);
        return true;
    default:
        return false;
    }
}

} // namespace

void PeakingResponseDb(double freqHz, double gainDb, double bandwidth,
                       std::array<double, kGridCount>& response)
{
    Cascade cascade;
    cascade.Add(PeakingSection(freqHz, gainDb, bandwidth));
    cascade.StoreDb(response);
}

void CFilter::Recalc()
{
    if (m_nType < peaking || m_nType > lowPass) return; // not a section the model knows
    Cascade cascade;
    if (!AddShape(*this, cascade)) {
        ClearResponse();
        return;
    }
    cascade.StoreDb(m_dResponse);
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
    // What the gain, bandwidth and slope setters do, with the curve computed once for the three
    // (a download applies 72 bands per program).
    m_nType = type;
    m_nFreq = freq;
    StoreGain(gainStep * 0.1 - 30);
    m_dBandwidth = bandwidthStep * 0.01 + 0.05;
    m_nSlope = slope;
    if (m_bEqBand) PlaceHandles();
    Recalc();
    m_bChanged = 1;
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
    // Held to the step range before the conversion: a gain from outside (a file, a drag) that is
    // not a number or beyond any step must not reach the integer conversion.
    const double code = (gain + 30) * 100 / 10 + 0.5;
    if (std::isnan(code)) return kEqGainStepZeroDb;
    return static_cast<int>(std::clamp(code, 0.0, static_cast<double>(kEqGainStepMax)));
}

int CFilter::BandwidthCodeOf(double bandwidth)
{
    // The largest step not above the bandwidth; the margin absorbs the rounding of
    // 0.05 + 0.01 n, so that a bandwidth set from a step gives that step back.
    const double n = std::floor((bandwidth - 0.05) / 0.01 + 1e-6);
    if (std::isnan(n)) return 0;
    return static_cast<int>(std::clamp(n, 0.0, static_cast<double>(kBandwidthStepMax)));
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
        if (!std::isfinite(m_dGain) || !std::isfinite(m_dBandwidth)) {
            ar.Fail();
            return false;
        }
        if (!ar.CheckOnly()) {
            PlaceHandles();
            Recalc();
        }
    }
    return ar.Ok();
}

#pragma once
#include "response/PlotRect.h"
#include "response/ResponseGrid.h"

#include <array>
#include <cstdint>
#include <string>

class CArchive;

// One filter section of a channel: a peaking band, a shelf, or one of the two crossover
// sections. It keeps its parameters as the processor does (integer steps behind the values),
// its magnitude response in dB at the grid frequencies (for drawing only: the processor filters
// by itself), its handles on the response graph and its change mark for the link.
class CFilter
{
public:
    enum Type { peaking = 0, lowShelf = 1, highShelf = 2, highPass = 3, lowPass = 4 };
    enum Family { linkwitzRiley = 0, bessel = 1, butterworth = 2 };

    // What the response graph keeps per section while the pointer is over or dragging it.
    struct DragState
    {
        PlotPoint grab; // pointer minus centre of the handle when a drag started
        int hoverCentre = 0;
        int hoverLow = 0;  // lower bandwidth handle
        int hoverHigh = 0; // upper bandwidth handle
        int dragCentre = 0;
        int dragLow = 0;
        int dragHigh = 0;
    };

    using Response = std::array<double, kGridCount>;

    // Setters: each stores the value, recomputes what depends on it and raises the change mark.
    void SetFreq(int f);
    void SetGainStep(int n);
    void SetBandwidthStep(int n);
    void SetType(int t);
    void SetFamily(int k);
    void SetSlope(int s);
    void SetBypass(int on);
    // Layout of the channel: no recomputation, no mark.
    void SetEqBand(int on) { m_bEqBand = on; }
    void SetIndex(int i) { m_nIndex = i; }
    // The plot size the handles and the graph use; raises no mark.
    void SetPlotRect(const PlotRect& plot);

    // Copies the parameters of another section (not its index, band flag or mark); the sent
    // frequency takes the other's frequency.
    void CopyFrom(const CFilter& other);
    // A band entry of a packed program image: gain step, frequency, bandwidth step, slope, type.
    void ApplyPackedBand(int gainStep, int freq, int bandwidthStep, int slope, int type);
    // The crossover fields of a packed output record for this section's own type (the caller
    // passes the high-pass fields to the high-pass and the low-pass fields to the low-pass).
    // Raises no mark.
    void ApplyPackedCrossover(int freq, int family, int slope);
    // Called by the link's search for pending changes: moves the sent frequency of a crossover
    // section towards its frequency by at most one octave per call.
    void AdvanceSentFreq(int flag);

    // The computations behind the setters, for the response graph's drag steps.
    void Recalc();
    void PlaceHandles();
    // Stores a gain from a drag: the flat flag follows (gain == 0); no recalculation, no mark.
    void StoreGain(double gain);
    void StoreBypass(int on) { m_bBypass = on; }
    // A flat response (0 dB everywhere) without touching the parameters.
    void ClearResponse();

    // Parameter codes as the processor takes them.
    int GainCode() const;
    int BandwidthCode() const;
    static int GainCodeOf(double gain);
    static int BandwidthCodeOf(double bandwidth);

    int Type() const { return m_nType; }
    int Freq() const { return m_nFreq; }
    int SentFreq() const { return m_nSentFreq; }
    int Bypass() const { return m_bBypass; }
    int Family() const { return m_nFamily; }
    int Slope() const { return m_nSlope; }
    uint8_t TypeByte() const { return static_cast<uint8_t>(m_nType); }
    uint8_t FreqByte() const { return static_cast<uint8_t>(m_nFreq); }
    uint8_t SentFreqByte() const { return static_cast<uint8_t>(m_nSentFreq); }
    uint8_t BypassByte() const { return static_cast<uint8_t>(m_bBypass); }
    uint8_t FamilyByte() const { return static_cast<uint8_t>(m_nFamily); }
    uint8_t SlopeByte() const { return static_cast<uint8_t>(m_nSlope); }
    int Index() const { return m_nIndex; }
    int Changed() const { return m_bChanged; }
    void SetChanged(int on) { m_bChanged = on; }
    double Gain() const { return m_dGain; }
    double Bandwidth() const { return m_dBandwidth; }
    int EqBand() const { return m_bEqBand; }
    int PlotWidth() const { return m_nPlotWidth; }
    int PlotHeight() const { return m_nPlotHeight; }
    bool IsCrossover() const { return m_nType == highPass || m_nType == lowPass; }

    const Response& ResponseDb() const { return m_dResponse; }
    const PlotRect& Handle() const { return m_rcHandle; }
    const PlotRect& BwLow() const { return m_rcBwLow; }
    const PlotRect& BwHigh() const { return m_rcBwHigh; }
    DragState& Drag() { return m_drag; }
    const DragState& Drag() const { return m_drag; }

    // Texts as the editors and the report show them.
    std::string FreqText() const;      // "%d"
    std::string GainText() const;      // "%0.1f"
    std::string BandwidthText() const; // "%0.2f"
    std::string FamilyText() const;
    std::string ShelfSlopeText() const;
    std::string CrossoverSlopeText() const;
    std::string TypeText() const;
    static std::string FamilyName(int family);
    static std::string ShelfSlopeName(int slope);
    static std::string CrossoverSlopeName(int slope);
    static std::string TypeName(int type);

    // The 44-byte record: type, frequency, sent frequency, gain, bypass, bandwidth, family,
    // slope, index. Loading recalculates the response (unless the archive only checks).
    // Returns the archive's status.
    bool Serialize(CArchive& ar);

private:
    friend class CEQ; // configures the sections it builds

    void PlaceBandHandle();
    void PlaceBandwidthHandles();
    void PlaceCrossoverHandle();

    Response m_dResponse{};
    DragState m_drag;
    PlotRect m_rcHandle;
    PlotRect m_rcBwLow;
    PlotRect m_rcBwHigh;
    int m_nType = peaking;
    int m_nFreq = 1000;
    int m_nSentFreq = 20;
    double m_dGain = 0.0;
    int m_bBypass = 1;
    double m_dBandwidth = 0.05;
    int m_nFamily = butterworth;
    int m_nSlope = 0;
    int m_nIndex = 0;
    int m_nPlotWidth = 0;
    int m_nPlotHeight = 0;
    int m_bEqBand = 1;
    int m_bChanged = 0;
};

#pragma once
#include "model/CurveColour.h"
#include "model/PackedProgram.h"
#include "response/EQ.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class CArchive;

// What input and output channel records share: the name, level and time parameters, the
// section set with its curve on the plot, the drawing state of the panel, and the two change
// marks the link reads. Every setter of a value the processor must hear raises a mark; the
// link's pump turns marks into messages.
class CAudio_Channel
{
public:
    static constexpr int kNameLength = 8;
    static constexpr int kOverlayCount = 12; // inputs A to D, then outputs 1 to 8
    using Curve = std::array<PlotPoint, kGridCount>;

    // Up to 8 characters (Latin-1, one byte each; others become '?'), zero-padded.
    void SetName(std::string_view text);
    void SetOn(int on);
    void SetPolarity(int polarity);
    void SetDelay(int step);
    // Recomputes the channel curve before raising the mark (the curve follows the gain line).
    void SetGain(int step);
    // Shown on the delay page only; marks the channel changed though it is never sent.
    void SetTemperature(int value);
    void SetNameCode(int code) { m_nNameCode = static_cast<uint8_t>(code); }
    void SetParamCode(int code) { m_nParamCode = static_cast<uint8_t>(code); }
    void SetId(int id) { m_nId = static_cast<uint8_t>(id); }
    void SetShown(int shown) { m_bShown = shown; }
    void SetCurveColour(CurveColour colour) { m_crCurve = colour; }
    // k = 0..3 for inputs A to D, 4..11 for outputs 1 to 8; other k are ignored.
    void SetOverlay(int k, int on);
    void SetParamsChanged(int on) { m_bParamsChanged = on; }
    void SetNameChanged(int on) { m_bNameChanged = on; }

    // The name as text (up to the first zero byte, at most 8 characters).
    std::string Name() const;
    const std::array<char, kNameLength>& NameBytes() const { return m_szName; }
    int On() const { return m_bOn; }
    int Polarity() const { return m_bPolarity; }
    int Delay() const { return m_nDelay; }
    int Gain() const { return m_nGain; }
    int Temperature() const { return m_nTemperature; }
    int NameCode() const { return m_nNameCode; }
    int ParamCode() const { return m_nParamCode; }
    int Id() const { return m_nId; }
    int Shown() const { return m_bShown; }
    CurveColour CurveColourOf() const { return m_crCurve; }
    int Overlay(int k) const;
    int ParamsChanged() const { return m_bParamsChanged; }
    int NameChanged() const { return m_bNameChanged; }

    CFilter& Band(int j) { return m_eq.Section(j); }
    const CFilter& Band(int j) const { return m_eq.Section(j); }
    int BandCount() const { return m_eq.Count(); }
    CEQ& Eq() { return m_eq; }
    const CEQ& Eq() const { return m_eq; }

    // The plot area: the curve's x positions and its flat line, the sections' plot size, then
    // the curve.
    void SetPlotRect(const PlotRect& plot);
    // The summed section curve moved to the channel's gain line.
    void CalcCurve();
    const Curve& CurvePoints() const { return m_ptCurve; }
    int CurveBase() const { return m_nCurveBase; }
    int PlotWidth() const { return m_nPlotWidth; }
    int PlotHeight() const { return m_nPlotHeight; }

    // Texts of the parameter report.
    std::string NameText() const { return Name(); }
    std::string GainText() const;
    std::string PolarityText() const;
    std::string DelayText() const;

protected:
    CAudio_Channel(CEQ::Kind kind, int sections, int nameCode);

    // The name without a mark (loading, copying): Latin-1 bytes, cut to 8, zero-padded.
    void StoreNameBytes(std::string_view latin1);
    void StoreName(std::string_view text);
    bool SerializeName(CArchive& ar);
    void LoadPackedBands(const std::array<PackedBand, kPackedBands>& bands);

    Curve m_ptCurve{};
    std::array<int, kOverlayCount> m_bOverlay{};
    int m_nCurveBase = 0;
    int m_nPlotHeight = 0;
    int m_nPlotWidth = 0;
    CEQ m_eq;
    std::array<char, kNameLength> m_szName{};
    uint8_t m_nNameCode = 0;
    uint8_t m_bOn = 1;
    uint8_t m_bPolarity = 1;
    int m_nDelay = 0;
    int m_nTemperature = 71;
    int m_nGain = 400;
    uint8_t m_nParamCode = 6;
    uint8_t m_nId = 0;
    int m_bShown = 0;
    CurveColour m_crCurve;
    int m_bParamsChanged = 0;
    int m_bNameChanged = 0;
};

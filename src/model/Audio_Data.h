#pragma once
#include "model/Audio_InRoute.h"
#include "model/Audio_OutRoute.h"
#include "model/PackedProgram.h"
#include "response/PlotRect.h"

#include <array>
#include <string>

class CArchive;

// One processor's complete parameter set: the program name, four input and eight output
// channel records, and the processor-wide settings. Every model works on the whole set and
// leaves the channels it lacks untouched. The records' change marks drive the link: the pump
// asks the working set for the next pending message (message building lives with the link's
// catalogue, beside this class).
class CAudio_Data
{
public:
    static constexpr int kTextCount = 4;
    static constexpr int kGenTypeTone = 2;

    CAudio_Data() = default;

    CAudio_InData& Input(int i) { return m_inputs.At(i); }
    const CAudio_InData& Input(int i) const { return m_inputs.At(i); }
    CAudio_OutData& Output(int i) { return m_outputs.At(i); }
    const CAudio_OutData& Output(int i) const { return m_outputs.At(i); }
    // Input or output i as a channel record, for what treats both sides alike.
    CAudio_Channel& Channel(bool input, int i)
    {
        if (input) return Input(i);
        return Output(i);
    }
    const CAudio_Channel& Channel(bool input, int i) const
    {
        if (input) return Input(i);
        return Output(i);
    }
    int InputCount() const { return m_inputs.Count(); }
    int OutputCount() const { return m_outputs.Count(); }
    CAudio_InRoute& Inputs() { return m_inputs; }
    CAudio_OutRoute& Outputs() { return m_outputs; }
    const CAudio_InRoute& Inputs() const { return m_inputs; }
    const CAudio_OutRoute& Outputs() const { return m_outputs; }

    // The plot area of every channel (and of their sections), then every channel curve.
    void SetPlotRect(const PlotRect& plot);
    // Every channel curve again from the sections' current responses.
    void CalcCurves();
    // Name and all 12 records from a packed program image.
    void LoadPacked(const PackedProgram& packed);
    // The program name, then inputs 0 to 3 and outputs 0 to 7; the processor-wide settings
    // are not part of it. Returns the archive's status.
    bool Serialize(CArchive& ar);

    // Processor-wide settings: stored only; they reach the processor through explicit
    // messages.
    // 0 normal, 1 pink noise, 2 tone; the tone flag follows (other values leave it).
    void SetGenType(int type);
    // Held within 20 to 20000 Hz.
    void SetGenFreq(int hz);
    void SetTemperature(int value) { m_nTemperature = value; }
    void SetLedMode(int mode) { m_nLedMode = mode; }
    void SetDelayUnit(int unit) { m_nDelayUnit = unit; }
    void SetUserPrograms(int count) { m_nUserPrograms = count; }
    // k = 0..3; other k are ignored.
    void SetInfo(int k, const std::string& text);
    void SetInterface(int k, const std::string& text);
    void SetShortText(const std::string& text) { m_strShortText = text; }
    void SetName(const std::string& name) { m_strName = name; }
    void SetAddress(int address) { m_nAddress = address; }

    int PlotHeight() const { return m_nPlotHeight; }
    int PlotWidth() const { return m_nPlotWidth; }
    int GenTone() const { return m_bGenTone; }
    int GenFreq() const { return m_nGenFreq; }
    int GenType() const { return m_nGenType; }
    int Temperature() const { return m_nTemperature; }
    const std::string& Info(int k) const;
    const std::string& Interface(int k) const;
    const std::string& ShortText() const { return m_strShortText; }
    int LedMode() const { return m_nLedMode; }
    int UserPrograms() const { return m_nUserPrograms; }
    int DelayUnit() const { return m_nDelayUnit; }
    const std::string& Name() const { return m_strName; }
    // Low bytes carried in every message: the processor address and the program (always 0,
    // the working state).
    int Address() const { return m_nAddress; }
    int ProgramSlot() const { return m_nProgramSlot; }

private:
    int m_nPlotHeight = 0;
    int m_nPlotWidth = 0;
    int m_bGenTone = 0;
    int m_nGenFreq = 1000;
    int m_nGenType = 0;
    int m_nTemperature = 71;
    std::array<std::string, kTextCount> m_strInfo;
    std::array<std::string, kTextCount> m_strInterface;
    std::string m_strShortText;
    int m_nLedMode = 0;
    int m_nUserPrograms = 20;
    int m_nDelayUnit = 0;
    std::string m_strName = "NewProgram";
    CAudio_InRoute m_inputs;
    CAudio_OutRoute m_outputs;
    int m_nAddress = 0;
    int m_nProgramSlot = 0;
};

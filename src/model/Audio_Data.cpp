/*
 * Applies plot, curve, packed-image and archive operations to every input and output record in
 * turn. It also keeps the processor-wide values, with range and index checks.
 */
#include "model/Audio_Data.h"

#include "model/Archive.h"
#include "model/DataDefine.h"

#include <algorithm>

namespace {

// Returned by Info and Interface for an index outside 0 to 3; it is a static object, so the
// reference stays valid after the call.
const std::string kNoText;

bool IsTextIndex(int k)
{
    return k >= 0 && k < CAudio_Data::kTextCount;
}

} // namespace

void CAudio_Data::SetPlotRect(const PlotRect& plot)
{
    m_nPlotHeight = plot.Height();
    m_nPlotWidth = plot.Width();
    for (auto& input : m_inputs)
        input.SetPlotRect(plot);
    for (auto& output : m_outputs)
        output.SetPlotRect(plot);
}

void CAudio_Data::CalcCurves()
{
    for (auto& input : m_inputs)
        input.CalcCurve();
    for (auto& output : m_outputs)
        output.CalcCurve();
}

void CAudio_Data::LoadPacked(const PackedProgram& packed)
{
    m_strName = packed.m_strName;
    for (int i = 0; i < InputCount(); ++i)
        Input(i).LoadPacked(packed.m_inputs[static_cast<size_t>(i)]);
    for (int i = 0; i < OutputCount(); ++i) {
        Output(i).LoadPacked(packed.m_outputs[static_cast<size_t>(i)]);
    }
}

bool CAudio_Data::Serialize(CArchive& ar)
{
    ar.Io(m_strName);
    for (auto& input : m_inputs) {
        // Stops at the first record that fails; records read before it have already taken their
        // new values.
        if (!input.Serialize(ar)) return false;
    }
    for (auto& output : m_outputs) {
        if (!output.Serialize(ar)) return false;
    }
    return ar.Ok();
}

void CAudio_Data::SetGenType(int type)
{
    m_nGenType = type;
    // Types 0 and 1 clear the tone flag and kGenTypeTone sets it; any other type stores only the
    // type.
    if (type == 0 || type == 1) m_bGenTone = 0;
    if (type == kGenTypeTone) m_bGenTone = 1;
}

void CAudio_Data::SetGenFreq(int hz)
{
    // Out-of-range values are pinned, not rejected: a value below kFreqMin stores kFreqMin.
    m_nGenFreq = std::clamp(hz, kFreqMin, kFreqMax);
}

void CAudio_Data::SetInfo(int k, const std::string& text)
{
    if (IsTextIndex(k)) m_strInfo[static_cast<size_t>(k)] = text;
}

void CAudio_Data::SetInterface(int k, const std::string& text)
{
    if (IsTextIndex(k)) m_strInterface[static_cast<size_t>(k)] = text;
}

const std::string& CAudio_Data::Info(int k) const
{
    return IsTextIndex(k) ? m_strInfo[static_cast<size_t>(k)] : kNoText;
}

const std::string& CAudio_Data::Interface(int k) const
{
    return IsTextIndex(k) ? m_strInterface[static_cast<size_t>(k)] : kNoText;
}

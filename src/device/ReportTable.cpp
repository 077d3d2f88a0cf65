/*
 * Builds the parameter report as text: the constructor chooses which of the 41 rows are shown,
 * fills one 41-entry column per input and then per output from the channel records, and writes the
 * header text. Cell and Heading then only read these vectors, mapping a shown row back to its
 * index among the 41. In the customer layout a switched-off band, crossover section or limiter
 * collapses to one "Off" cell, and the source rows beyond the model's input count are left out.
 */
#include "device/ReportTable.h"

#include "model/Audio_Data.h"

namespace {

// The order matches the row constants below: band n starts at row 4 + 4n, the sources sit at 28 to
// 31, the low-pass at 32 to 34, the high-pass at 35 to 37 and the limiter at 38 to 40.
constexpr std::array<std::string_view, CReportTable::kRows> kLabels = {
    "Name",     "Gain",     "Polarity",  "Delay",     "EQ1 Type", "EQ1 Gain", "EQ1 Freq",
    "EQ1 BW",   "EQ2 Type", "EQ2 Gain",  "EQ2 Freq",  "EQ2 BW",   "EQ3 Type", "EQ3 Gain",
    "EQ3 Freq", "EQ3 BW",   "EQ4 Type",  "EQ4 Gain",  "EQ4 Freq", "EQ4 BW",   "EQ5 Type",
    "EQ5 Gain", "EQ5 Freq", "EQ5 BW",    "EQ6 Type",  "EQ6 Gain", "EQ6 Freq", "EQ6 BW",
    "Src CHA",  "Src CHB",  "Src CHC",   "Src CHD",   "XType_Lo", "XFreq_Lo", "XSLope_Lo",
    "XType_Hi", "XFreq_Hi", "XSLope_Hi", "Threshold", "Attack",   "Release"};

constexpr int kBands = 6;
constexpr int kFirstBandRow = 4;
constexpr int kFirstSourceRow = 28;
constexpr int kLowRow = 32;
constexpr int kHighRow = 35;
constexpr int kThresholdRow = 38;
constexpr int kThresholdOff = 400; // +20 dBu, the top of the threshold's range
constexpr const char* kOff = "Off";

using Column = std::array<std::string, CReportTable::kRows>;

// Rows 0 to 27, which inputs and outputs share.
void FillCommon(const CAudio_Channel& channel, ReportLayout layout, Column& column)
{
    column[0] = channel.NameText();
    column[1] = channel.GainText();
    column[2] = channel.PolarityText();
    column[3] = channel.DelayText();
    for (int n = 0; n < kBands; ++n) {
        const CFilter& band = channel.Band(n);
        // Band 2, for example, starts at row 4 + 8 = 12, the "EQ3 Type" row.
        const int row = kFirstBandRow + 4 * n;
        // Only the band's type row gets "Off"; its gain, frequency and fourth rows stay empty
        // strings.
        if (layout == ReportLayout::customer && CReportTable::SwitchedOff(band)) {
            column[row] = kOff;
            continue;
        }
        column[row] = band.TypeText();
        column[row + 1] = band.GainText();
        column[row + 2] = band.FreqText();
        // A peaking band shows its bandwidth, a shelf its slope.
        if (band.Type() == 0)
            column[row + 3] = band.BandwidthText();
        else if (band.Type() == 1 || band.Type() == 2)
            column[row + 3] = band.ShelfSlopeText();
    }
}

// Fills three consecutive rows from `row`: the family, the frequency and the slope.
void FillCrossover(const CFilter& section, int row, ReportLayout layout, Column& column)
{
    if (layout == ReportLayout::customer && CReportTable::SwitchedOff(section)) {
        column[row] = kOff;
        return;
    }
    column[row] = section.FamilyText();
    column[row + 1] = section.FreqText();
    column[row + 2] = section.CrossoverSlopeText();
}

} // namespace

CReportTable::CReportTable(const CAudio_Data& data, const PanelFamily& family, ReportLayout layout)
{
    const bool customer = layout == ReportLayout::customer;
    for (int row = 0; row < kRows; ++row) {
        // The source rows are 28 to 31. In the customer layout a two-input model keeps rows 28 and
        // 29 only, so 39 rows are shown.
        const bool source = row >= kFirstSourceRow && row < kFirstSourceRow + 4;
        if (!customer || !source || row - kFirstSourceRow < family.inputs) m_rows.push_back(row);
    }
    // Input columns are headed by letters (CH_A, CH_B, ...) and leave rows 28 to 40 empty.
    for (int i = 0; i < family.inputs; ++i) {
        m_headings.push_back(std::string("CH_") + char('A' + i));
        Column column;
        FillCommon(data.Input(i), layout, column);
        m_channels.push_back(std::move(column));
    }
    for (int k = 0; k < family.outputs; ++k) {
        const CAudio_OutData& output = data.Output(k);
        m_headings.push_back("CH_" + std::to_string(k + 1));
        Column column;
        FillCommon(output, layout, column);
        // All four source rows are filled whatever the layout; rows left out of m_rows are simply
        // never read.
        for (int s = 0; s < 4; ++s)
            column[kFirstSourceRow + s] = output.SourceText(s);
        // The low-pass (the eighth section) fills the "_Lo" rows, the high-pass the "_Hi" rows.
        FillCrossover(output.LowPass(), kLowRow, layout, column);
        FillCrossover(output.HighPass(), kHighRow, layout, column);
        // A limiter that is off shows "Off" in the threshold row only; the attack and release rows
        // stay empty.
        if (customer && LimiterOff(output)) {
            column[kThresholdRow] = kOff;
        } else {
            column[kThresholdRow] = output.ThresholdText();
            column[kThresholdRow + 1] = output.AttackText();
            column[kThresholdRow + 2] = output.ReleaseText();
        }
        m_channels.push_back(std::move(column));
    }
    // The customer header names the product; the plain header carries the family's report type.
    if (customer)
        m_header = "Model: " + ProductName(family) + "\r\nProgram: " + data.Name();
    else
        m_header =
            "QZDriver Type：" + std::string(family.reportType) + "\r\nProgram Name:" + data.Name();
}

// For a model with 4 inputs and 8 outputs the part in brackets reads "(4 in / 8 out)", after
// "VRK", the short name and a "0".
std::string CReportTable::ProductName(const PanelFamily& family)
{
    // The menus name the models by their model text's first three digits: "2400" is "VRK240".
    return "VRK" + std::string(family.shortName) + "0 (" + std::to_string(family.inputs) +
           " in / " + std::to_string(family.outputs) + " out)";
}

bool CReportTable::SwitchedOff(const CFilter& section)
{
    // A bypassed section counts as off whatever its type; otherwise only the two pass types can be
    // off by frequency.
    if (section.Bypass()) return true;
    if (section.Type() == CFilter::highPass) return section.Freq() <= 20;
    if (section.Type() == CFilter::lowPass) return section.Freq() >= 20000;
    return false;
}

bool CReportTable::LimiterOff(const CAudio_OutData& output)
{
    // Any threshold of 400 or more counts as off, not only the top value itself.
    return output.LimThreshold() >= kThresholdOff;
}

const std::array<std::string_view, CReportTable::kRows>& CReportTable::RowLabels()
{
    return kLabels;
}

std::string CReportTable::Heading(int column) const
{
    // Column 0 and any column past the last channel give an empty heading; column 1 reads
    // m_headings[0].
    if (column < 1 || column >= ColumnCount()) return {};
    return m_headings[static_cast<size_t>(column - 1)];
}

std::string CReportTable::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount()) return {};
    // A shown row is mapped to its index among the 41: for a two-input model in the customer
    // layout, shown row 30 is index 32, "XType_Lo".
    const auto shown = static_cast<size_t>(m_rows[static_cast<size_t>(row)]);
    if (column == 0) return std::string(kLabels[shown]);
    return m_channels[static_cast<size_t>(column - 1)][shown];
}

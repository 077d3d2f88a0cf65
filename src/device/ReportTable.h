#pragma once
#include "device/PanelFamily.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class CAudio_Data;
class CAudio_OutData;
class CFilter;

// How the table reads.
enum class ReportLayout {
    // The 41 rows as the report dialog, its printout and vrkctl have always shown them.
    plain,
    // The document an installer hands to a customer (the report with curves): headed with the
    // product's name, "Off" for a switched-off band, crossover section or limiter (and nothing
    // of its settings), and the source rows of the model's own inputs only.
    customer,
};

// The parameter report as a table without widgets: one row per parameter (41), column 0 the
// row labels, then one column per channel of the model (inputs first, then outputs). Built
// once from the working set; it does not follow later edits. The report dialog shows it and
// vrkctl prints it.
class CReportTable
{
public:
    static constexpr int kRows = 41;
    static constexpr int kInputRows = 28; // inputs have no routing, crossover or limiter rows

    CReportTable(const CAudio_Data& data, const PanelFamily& family,
                 ReportLayout layout = ReportLayout::plain);

    static const std::array<std::string_view, kRows>& RowLabels();
    // The rows shown: all 41 in the plain layout.
    int RowCount() const { return static_cast<int>(m_rows.size()); }

    // The product as its customer knows it: "VRK480 (4 in / 8 out)".
    static std::string ProductName(const PanelFamily& family);
    // A section that shapes nothing: a band switched off (flat), a high-pass at 20 Hz or a
    // low-pass at 20 kHz (or switched off).
    static bool SwitchedOff(const CFilter& section);
    // A limiter whose threshold is at the top of its range (+20 dBu) never acts.
    static bool LimiterOff(const CAudio_OutData& output);
    // Columns including the label column.
    int ColumnCount() const { return 1 + static_cast<int>(m_channels.size()); }
    // "" for the label column, then "CH_A" ... and "CH_1" ...
    std::string Heading(int column) const;
    // Row `row` of the rows shown; column 0 is the row's label; an out-of-range cell is empty.
    std::string Cell(int row, int column) const;
    // The text above the printed table: model line, then "Program Name:" and the name.
    const std::string& Header() const { return m_header; }

private:
    std::vector<int> m_rows; // the rows shown, as indices into the 41
    std::vector<std::string> m_headings;
    std::vector<std::array<std::string, kRows>> m_channels;
    std::string m_header;
};

#pragma once
#include "device/PanelFamily.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class CAudio_Data;

// The parameter report as a table without widgets: one row per parameter (41), column 0 the
// row labels, then one column per channel of the model (inputs first, then outputs). Built
// once from the working set; it does not follow later edits. The report dialog shows it and
// vrkctl prints it.
class CReportTable
{
public:
    static constexpr int kRows = 41;
    static constexpr int kInputRows = 28; // inputs have no routing, crossover or limiter rows

    CReportTable(const CAudio_Data& data, const PanelFamily& family);

    static const std::array<std::string_view, kRows>& RowLabels();
    // Columns including the label column.
    int ColumnCount() const { return 1 + static_cast<int>(m_channels.size()); }
    // "" for the label column, then "CH_A" ... and "CH_1" ...
    std::string Heading(int column) const;
    // Column 0 is the row's label; an out-of-range cell is empty.
    std::string Cell(int row, int column) const;
    // The text above the printed table: model line, then "Program Name:" and the name.
    const std::string& Header() const { return m_header; }

private:
    std::vector<std::string> m_headings;
    std::vector<std::array<std::string, kRows>> m_channels;
    std::string m_header;
};

/*
 * Pure page arithmetic for the list printer, working on integers only.
 */
#include "report/ListPageLayout.h"

#include <algorithm>
#include <numeric>

namespace listprint {

// Widths 70 and 70 on 1000 units: the sums are 0, 70, 140, the scale is 1000 / 140, and the
// positions come out as 0, 500, 1000.
std::vector<int> ColumnPositions(std::span<const int> widths, int printableWidth)
{
    std::vector<int> positions(widths.size() + 1, 0);
    std::partial_sum(widths.begin(), widths.end(), positions.begin() + 1);
    const int total = positions.back();
    if (total <= 0) return {};
    const double scale = static_cast<double>(printableWidth) / total;
    for (int& x : positions)
        x = static_cast<int>(x * scale);
    return positions;
}

int RowsPerPage(int tableHeight, int lineHeight)
{
    // A page that holds no row would never end the list.
    return std::max(1, tableHeight / (lineHeight + 1) - 1);
}

// Rounds up: 100 items at 40 a page gives 3 pages.
int PageCount(int items, int rowsPerPage)
{
    if (items <= 0 || rowsPerPage <= 0) return 0;
    return (items + rowsPerPage - 1) / rowsPerPage;
}

// Every page rules a full page of rows, however many it fills.
PageRows RowsOfPage(int page, int rowsPerPage, int items)
{
    PageRows rows;
    rows.first = (page - 1) * rowsPerPage;
    rows.filled = std::clamp(items - rows.first, 0, rowsPerPage);
    rows.ruled = rowsPerPage;
    return rows;
}

} // namespace listprint

#pragma once
#include <span>
#include <vector>

// The page arithmetic of the list printer, apart from any printer so that it can be checked on
// its own: where the columns go, how many rows a page holds, which rows a page prints.
namespace listprint {

// Left edge of every column and the right edge of the last, from 0: the running sum of the
// widths, each position scaled by (printable width / total width) and truncated, so the table
// spans the printable width in the list's proportions. Empty when the widths add up to nothing.
std::vector<int> ColumnPositions(std::span<const int> widths, int printableWidth);

// Rows a page holds in a table area of this height: each row is one line and one unit high,
// less one row. A page always holds at least one row.
int RowsPerPage(int tableHeight, int lineHeight);

// Pages for this many rows, the last one possibly part-filled.
int PageCount(int items, int rowsPerPage);

// What page `page` (from 1) prints: rows first .. first + filled - 1 carry text; the page rules
// `ruled` rows in all, the ones past the last item as an empty grid.
struct PageRows
{
    int first = 0;
    int filled = 0;
    int ruled = 0;
};
PageRows RowsOfPage(int page, int rowsPerPage, int items);

} // namespace listprint

/*
 * Turns a table widget or a CReportTable into the PrintList the list printer reads, with each
 * cell's text fetched on demand by a callback that refers back to its source.
 */
#include "report/PrintList.h"

#include "device/ReportTable.h"

#include <QTableWidget>

namespace {

constexpr int kReportColumnWidth = 70;

} // namespace

// A column without a heading item prints left-aligned and untitled, and a missing cell prints
// empty.
PrintList PrintListOf(const QTableWidget& list)
{
    PrintList print;
    for (int c = 0; c < list.columnCount(); ++c) {
        const QTableWidgetItem* heading = list.horizontalHeaderItem(c);
        print.columns.push_back({.width = list.columnWidth(c),
                                 .format = heading ? heading->textAlignment() : 0,
                                 .title = heading ? heading->text() : QString()});
    }
    print.items = list.rowCount();
    print.text = [&list](int item, int column) {
        const QTableWidgetItem* cell = list.item(item, column);
        return cell ? cell->text() : QString();
    };
    return print;
}

// Every column gets the same width, so the printer spreads them evenly across the page.
PrintList PrintListOf(const CReportTable& table)
{
    PrintList print;
    for (int c = 0; c < table.ColumnCount(); ++c)
        print.columns.push_back({.width = kReportColumnWidth,
                                 .format = Qt::AlignHCenter,
                                 .title = QString::fromStdString(table.Heading(c))});
    print.items = table.RowCount();
    print.text = [&table](int item, int column) {
        return QString::fromStdString(table.Cell(item, column));
    };
    return print;
}

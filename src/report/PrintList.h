#pragma once
#include <QString>

#include <functional>
#include <vector>

class CReportTable;
class QTableWidget;

// What the list printer reads from a report-style list: its columns (width in pixels, heading
// alignment, heading text) and the text of every cell. Taken from the dialog's list, or straight
// from the report table where there is no widget (the command line).
struct PrintList
{
    struct Column
    {
        int width = 0;
        int format = 0; // Qt alignment flags of the heading: centre, right, else left
        QString title;
    };
    std::vector<Column> columns;
    int items = 0;
    std::function<QString(int item, int column)> text;
};

// The list as it is shown; it must outlive the print job.
PrintList PrintListOf(const QTableWidget& list);
// The report table as the report dialog shows it: every column 70 pixels wide and centred, every
// row the table shows. The table must outlive the print job.
PrintList PrintListOf(const CReportTable& table);

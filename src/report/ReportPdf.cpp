/*
 * Writes the parameter report as a PDF through one of two print jobs: the curve report when curves
 * is set, otherwise a list job filled from the report table with a header and a page-number
 * format. Both jobs have message boxes turned off, so a failure comes back only through the status
 * and writeFailure.
 */
#include "report/ReportPdf.h"

#include "device/ReportTable.h"
#include "report/CurveReport.h"
#include "report/ListCtrlPrint.h"

#include <QApplication>

PrintStatus WriteReportPdf(const CAudio_Data& data, const PanelFamily& family, bool curves,
                           const QString& path, const QString& fileName, const QDate& date,
                           std::string* writeFailure)
{
    // Pages need fonts, and the curves the graph's widget: a GUI application must run.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return PrintStatus::failedToStart;
    // Reached only with a GUI application; the early failedToStart leaves *writeFailure as it was.
    if (curves) {
        CCurveReport report(data, family, fileName, date);
        report.SetShowFailures(false);
        const PrintStatus status = report.PrintToPdf(path);
        if (writeFailure) *writeFailure = report.WriteFailure();
        return status;
    }
    const CReportTable table(data, family);
    CListCtrlPrint job;
    job.SetShowFailures(false);
    job.SetDocName(QStringLiteral("VRK parameter report"));
    job.SetList(PrintListOf(table));
    job.SetText(CListCtrlPrint::headerText, QString::fromStdString(table.Header()));
    job.SetText(CListCtrlPrint::pageFormat, QStringLiteral("Page %d of %d"));
    const PrintStatus status = job.PrintToPdf(path);
    if (writeFailure) *writeFailure = job.WriteFailure();
    return status;
}

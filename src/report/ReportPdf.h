#pragma once
#include "report/PrinterJob.h"

#include <QDate>
#include <QString>

#include <string>

class CAudio_Data;
struct PanelFamily;

// The parameter report as a PDF file (A4) without a printer or a dialog, as the report dialog's
// "Save PDF..." writes it; with `curves`, the installer's report with every channel's response.
// `fileName` names the settings' file on the curve report's pages. A failure is only returned,
// with the file and the reason in `writeFailure` when the file could not be written.
PrintStatus WriteReportPdf(const CAudio_Data& data, const PanelFamily& family, bool curves,
                           const QString& path, const QString& fileName, const QDate& date,
                           std::string* writeFailure = nullptr);

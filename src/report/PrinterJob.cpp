#include "report/PrinterJob.h"

#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace {

CPrinterJob::PrintDialogHandler& DialogHandler()
{
    static CPrinterJob::PrintDialogHandler handler;
    return handler;
}

bool RunPrintDialog(QPrinter& printer, int minPage, int maxPage, QWidget* parent)
{
    if (const auto& handler = DialogHandler()) return handler(printer, minPage, maxPage);
    QPrintDialog dialog(&printer, parent);
    dialog.setMinMax(minPage, maxPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

CPrinterJob::PrintDialogHandler CPrinterJob::SetPrintDialogHandler(PrintDialogHandler handler)
{
    return std::exchange(DialogHandler(), std::move(handler));
}

PrintStatus CPrinterJob::OnFilePrint()
{
    QPrinter printer(QPrinter::HighResolution);
    return Run(printer, false);
}

PrintStatus CPrinterJob::PrintToPdf(const QString& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The margins are the job's own, measured from the paper's edge.
    printer.setFullPage(true);
    return Run(printer, true);
}

void CPrinterJob::OnPrint(QPainter&, PrintInfo&) {}

void CPrinterJob::OnEndPrinting(PrintInfo&) {}

void CPrinterJob::OnBeginPrinting(PrintInfo&) {}

bool CPrinterJob::OnPreparePrinting(PrintInfo& info)
{
    return DoPreparePrinting(info);
}

bool CPrinterJob::DoPreparePrinting(PrintInfo& info)
{
    if (info.direct) return true;
    const int maxPage = info.maxPage == PrintInfo::kUnknownPage ? 0xffff : info.maxPage;
    if (!RunPrintDialog(*info.printer, info.minPage, maxPage, m_pParent) ||
        !info.printer->isValid()) {
        m_bCancelled = true;
        return false;
    }
    return true;
}

bool CPrinterJob::ChooseOutputFile(QPrinter& printer)
{
    // A printer output to a file without a name yet: the operator names the file.
    if (printer.outputFormat() != QPrinter::PdfFormat || !printer.outputFileName().isEmpty())
        return true;
    FileDialogRequest request;
    request.save = true;
    request.title = "Print to File";
    request.defaultName = "output.pdf";
    request.filter = "PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||";
    const std::optional<std::string> chosen = ChooseFile(request, m_pParent);
    if (!chosen) return false;
    printer.setOutputFileName(QString::fromStdString(*chosen));
    return true;
}

PrintStatus CPrinterJob::Run(QPrinter& printer, bool direct)
{
    m_bCancelled = false;
    PrintInfo info;
    info.printer = &printer;
    info.direct = direct;
    if (!OnPreparePrinting(info))
        return m_bCancelled ? PrintStatus::cancelled : PrintStatus::nothingToPrint;
    if (!direct && !ChooseOutputFile(printer)) return PrintStatus::cancelled;

    printer.setDocName(m_strDocName);
    info.drawRect = QRect(0, 0, printer.width(), printer.height());
    OnBeginPrinting(info);

    QPainter painter;
    if (!painter.begin(&printer)) {
        OnEndPrinting(info);
        if (m_bShowFailures)
            ShowMessageBox(kFailedToStartText, MB_OK | MB_ICONWARNING, {}, m_pParent);
        return PrintStatus::failedToStart;
    }
    const bool completed = PrintPages(painter, info);
    if (!completed) printer.abort();
    painter.end();
    OnEndPrinting(info);
    return completed ? PrintStatus::printed : PrintStatus::abandoned;
}

bool CPrinterJob::PrintPages(QPainter& painter, PrintInfo& info)
{
    const QPrinter& printer = *info.printer;
    const int last = info.maxPage == PrintInfo::kUnknownPage ? 0xffff : info.maxPage;
    int from = info.minPage;
    int to = last;
    if (printer.fromPage() > 0) {
        from = std::max(printer.fromPage(), info.minPage);
        to = std::min(printer.toPage() > 0 ? printer.toPage() : last, last);
    }
    const bool backwards = printer.pageOrder() == QPrinter::LastPageFirst;
    const int step = backwards ? -1 : 1;
    bool first = true;
    for (int page = backwards ? to : from; backwards ? page >= from : page <= to; page += step) {
        // Without a known last page, only page 1 is printed.
        if (info.maxPage == PrintInfo::kUnknownPage && page != 1) break;
        if (!first && !info.printer->newPage()) return false;
        first = false;
        info.currentPage = page;
        painter.save();
        OnPrint(painter, info);
        painter.restore();
        // Between pages the program stays responsive; there is no cancel button.
        QCoreApplication::processEvents();
    }
    return true;
}

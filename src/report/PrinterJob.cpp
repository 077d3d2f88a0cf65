#include "report/PrinterJob.h"

#include "model/SafeFile.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "report/PrintTarget.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QCoreApplication>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace {

CPrinterJob::PrintDialogHandler& DialogHandler()
{
    static CPrinterJob::PrintDialogHandler handler;
    return handler;
}

bool RunPrintDialog(CPrintTarget& target, int minPage, int maxPage, QWidget* parent)
{
    const auto& handler = DialogHandler();
    if (handler && target.Printer()) return handler(*target.Printer(), minPage, maxPage);
    return target.RunDialog(parent, minPage, maxPage);
}

// The hidden file beside `file` a printer writes before the document is whole.
QString DraftOf(const QString& file)
{
    const QFileInfo info(file);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".printing"));
}

} // namespace

CPrinterJob::PrintDialogHandler CPrinterJob::SetPrintDialogHandler(PrintDialogHandler handler)
{
    return std::exchange(DialogHandler(), std::move(handler));
}

PrintStatus CPrinterJob::OnFilePrint()
{
    QString error;
    const std::unique_ptr<CPrintTarget> printer = MakePrinterTarget(&error);
    if (!printer) {
        // Without the printer module (a damaged installation) nothing can be printed.
        qWarning("vrk: no printer module: %s", qPrintable(error));
        if (m_bShowFailures)
            ShowMessageBox(kFailedToStartText, MB_OK | MB_ICONWARNING, {}, m_pParent);
        return PrintStatus::failedToStart;
    }
    return Run(*printer, false);
}

PrintStatus CPrinterJob::PrintToPdf(const QString& path)
{
    // The pages are drawn into memory and the file is replaced whole once they all are: a job
    // given up half way, or a disk that fills, leaves the old file as it was.
    m_strWriteFailure.clear();
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    PrintStatus status = PrintStatus::printed;
    {
        const std::unique_ptr<CPrintTarget> target = MakePdfTarget(pdf);
        status = Run(*target, true);
    }
    if (status != PrintStatus::printed) return status;
    return ReplaceFile(path, pdf.data());
}

PrintStatus CPrinterJob::ReplaceFile(const QString& path, const QByteArray& bytes)
{
    const FileWriteStatus written =
        WriteFileAtomically(QFile::encodeName(path).toStdString(), bytes.constData(),
                            static_cast<size_t>(bytes.size()));
    if (written.ok) return PrintStatus::printed;
    return SayNotWritten(path, written.reason);
}

PrintStatus CPrinterJob::SayNotWritten(const QString& path, const std::string& reason)
{
    m_strWriteFailure = DescribeWriteFailure(path.toStdString(), {false, reason});
    if (m_bShowFailures) ShowMessageBox(m_strWriteFailure, MB_OK | MB_ICONWARNING, {}, m_pParent);
    return PrintStatus::failedToStart;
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
    if (!m_pTarget) return false; // only a running job has a printer to ask about
    const int maxPage = info.maxPage == PrintInfo::kUnknownPage ? 0xffff : info.maxPage;
    if (!RunPrintDialog(*m_pTarget, info.minPage, maxPage, m_pParent) || !m_pTarget->IsValid()) {
        m_bCancelled = true;
        return false;
    }
    return true;
}

bool CPrinterJob::ChooseOutputFile(CPrintTarget& target)
{
    // A printer output to a file without a name yet: the operator names the file.
    if (!target.NeedsFileName()) return true;
    FileDialogRequest request;
    request.save = true;
    request.title = "Print to File";
    request.defaultName = "output.pdf";
    request.filter = "PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||";
    request.defaultSuffix = "pdf"; // a name typed without one still writes a .pdf file
    const std::optional<std::string> chosen = ChooseFile(request, m_pParent);
    if (!chosen) return false;
    target.SetFileName(QString::fromStdString(*chosen));
    return true;
}

PrintStatus CPrinterJob::Run(CPrintTarget& target, bool direct)
{
    m_bCancelled = false;
    m_pTarget = &target;
    PrintInfo info;
    info.device = &target.Device();
    info.direct = direct;
    const bool prepared = OnPreparePrinting(info);
    m_pTarget = nullptr;
    if (!prepared) return m_bCancelled ? PrintStatus::cancelled : PrintStatus::nothingToPrint;
    if (!direct && !ChooseOutputFile(target)) return PrintStatus::cancelled;
    // A printer writing to a file writes a draft beside it, and the file is replaced only by the
    // whole document: a job given up half way or a full disk leaves the old file as it was.
    const QString file = direct ? QString() : target.FileName();
    const QString draft = file.isEmpty() ? QString() : DraftOf(file);
    if (!draft.isEmpty()) target.SetFileName(draft);

    target.SetDocName(m_strDocName);
    info.drawRect = QRect(0, 0, info.device->width(), info.device->height());
    OnBeginPrinting(info);

    QPainter painter;
    if (!painter.begin(info.device)) {
        OnEndPrinting(info);
        if (!draft.isEmpty()) QFile::remove(draft);
        if (m_bShowFailures)
            ShowMessageBox(kFailedToStartText, MB_OK | MB_ICONWARNING, {}, m_pParent);
        return PrintStatus::failedToStart;
    }
    const bool completed = PrintPages(painter, info, target);
    if (!completed) target.Abort();
    painter.end();
    OnEndPrinting(info);
    if (!draft.isEmpty()) {
        QFile drafted(draft);
        const QByteArray bytes =
            drafted.open(QIODevice::ReadOnly) ? drafted.readAll() : QByteArray();
        drafted.remove();
        target.SetFileName(file);
        // The printer does not say when its writes fail: a draft without the closing line of
        // a PDF file was cut short.
        if (completed && !bytes.trimmed().endsWith("%%EOF"))
            return SayNotWritten(file, "The document was cut short while it was written");
        if (completed) return ReplaceFile(file, bytes);
    }
    return completed ? PrintStatus::printed : PrintStatus::abandoned;
}

bool CPrinterJob::PrintPages(QPainter& painter, PrintInfo& info, const CPrintTarget& target)
{
    const int last = info.maxPage == PrintInfo::kUnknownPage ? 0xffff : info.maxPage;
    int from = info.minPage;
    int to = last;
    if (target.FromPage() > 0) {
        from = std::max(target.FromPage(), info.minPage);
        to = std::min(target.ToPage() > 0 ? target.ToPage() : last, last);
    }
    const bool backwards = target.LastPageFirst();
    const int step = backwards ? -1 : 1;
    bool first = true;
    for (int page = backwards ? to : from; backwards ? page >= from : page <= to; page += step) {
        // Without a known last page, only page 1 is printed.
        if (info.maxPage == PrintInfo::kUnknownPage && page != 1) break;
        if (!first && !info.device->newPage()) return false;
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

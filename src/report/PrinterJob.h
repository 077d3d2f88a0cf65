#pragma once
#include <QRect>
#include <QString>

#include <functional>
#include <utility>

class CPrintTarget;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QWidget;

// The state of one print job that its hooks read and fill: the page range, the page being
// printed and the drawing rectangle (the printable page in device units).
struct PrintInfo
{
    static constexpr int kUnknownPage = 0;

    QPagedPaintDevice* device = nullptr; // where the pages are drawn
    bool direct = false;                 // printing to a file chosen beforehand: no print dialog
    int minPage = 1;
    int maxPage = kUnknownPage;
    int currentPage = 1;
    QRect drawRect;
};

// How a job ended.
enum class PrintStatus {
    printed,
    nothingToPrint, // the job had nothing to print; nothing was said
    cancelled,      // a dialog was cancelled
    failedToStart,  // the document could not be started; the operator was told
    abandoned,      // a page could not be started; the document was abandoned
};

// One print job without a document/view pair: the print dialog, printing to a file, the page
// loop and the hooks a subclass fills in. On Linux "printing to a file" writes PDF.
class CPrinterJob
{
public:
    CPrinterJob() = default;
    virtual ~CPrinterJob() = default;
    CPrinterJob(const CPrinterJob&) = delete;
    CPrinterJob& operator=(const CPrinterJob&) = delete;

    // Runs the job with the print dialog; returns when it is finished or abandoned.
    virtual PrintStatus OnFilePrint();
    // The same job written as PDF (A4) to `path`, without a print dialog. The file is replaced
    // whole or not at all: when it cannot be written the status is failedToStart and
    // WriteFailure says which file and why.
    PrintStatus PrintToPdf(const QString& path);
    const std::string& WriteFailure() const { return m_strWriteFailure; }

    void SetDocName(const QString& name) { m_strDocName = name; }
    const QString& DocName() const { return m_strDocName; }
    void SetParent(QWidget* parent) { m_pParent = parent; }
    // Whether a document that cannot start is told in a message box (the default) or only in
    // the returned status (the command line says it itself).
    void SetShowFailures(bool show) { m_bShowFailures = show; }

    // The print dialog: gets the printer and the page range, returns false for Cancel. Tests
    // hand in their answer; returns the previous one; an empty handler restores the real dialog.
    using PrintDialogHandler = std::function<bool(QPrinter& printer, int minPage, int maxPage)>;
    static PrintDialogHandler SetPrintDialogHandler(PrintDialogHandler handler);

    static constexpr const char* kFailedToStartText = "Printing could not be started.";

protected:
    // Prints page info.currentPage.
    virtual void OnPrint(QPainter& painter, PrintInfo& info);
    virtual void OnEndPrinting(PrintInfo& info);
    // Before the document starts: fonts and measurements for the printer; may set the last page.
    virtual void OnBeginPrinting(PrintInfo& info);
    // Returns false to print nothing; the base runs the print dialog.
    virtual bool OnPreparePrinting(PrintInfo& info);

    // The print dialog with the job's page range (a direct job has none). False: cancelled.
    bool DoPreparePrinting(PrintInfo& info);
    QWidget* Parent() const { return m_pParent; }

private:
    PrintStatus Run(CPrintTarget& target, bool direct);
    bool ChooseOutputFile(CPrintTarget& target);
    // Puts the finished document in place of the file at `path`, or says why it cannot.
    PrintStatus ReplaceFile(const QString& path, const QByteArray& bytes);
    PrintStatus SayNotWritten(const QString& path, const std::string& reason);
    bool PrintPages(QPainter& painter, PrintInfo& info, const CPrintTarget& target);

    QString m_strDocName = QStringLiteral("senza nome");
    QWidget* m_pParent = nullptr;
    CPrintTarget* m_pTarget = nullptr; // while the job runs
    bool m_bCancelled = false;
    bool m_bShowFailures = true;
    std::string m_strWriteFailure;
};

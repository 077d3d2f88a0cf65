// The printer module: the only code of the program that uses print support. The program loads
// it when it first prints (see report/PrintTarget.h).
#include "report/PrintTarget.h"

#include <QPrintDialog>
#include <QPrinter>

namespace {

// A print target backed by a high-resolution QPrinter; every query reads the printer's own
// settings, so whatever the print dialog chose is what the job sees afterwards.
class CPrinterTarget final : public CPrintTarget
{
public:
    CPrinterTarget() : m_printer(QPrinter::HighResolution) {}

    QPagedPaintDevice& Device() override { return m_printer; }
    QPrinter* Printer() override { return &m_printer; }

    bool RunDialog(QWidget* parent, int minPage, int maxPage) override
    {
        QPrintDialog dialog(&m_printer, parent);
        dialog.setMinMax(minPage, maxPage);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        return dialog.exec() == QDialog::Accepted;
    }

    bool IsValid() const override { return m_printer.isValid(); }
    int FromPage() const override { return m_printer.fromPage(); }
    int ToPage() const override { return m_printer.toPage(); }
    bool LastPageFirst() const override { return m_printer.pageOrder() == QPrinter::LastPageFirst; }
    bool NeedsFileName() const override
    {
        // Only PDF output asks for a name, and only when none is set yet; output to a real printer
        // never needs one.
        return m_printer.outputFormat() == QPrinter::PdfFormat &&
               m_printer.outputFileName().isEmpty();
    }
    void SetFileName(const QString& path) override { m_printer.setOutputFileName(path); }
    QString FileName() const override
    {
        // Empty for non-PDF output, so a job printing on paper writes no draft file beside
        // anything.
        return m_printer.outputFormat() == QPrinter::PdfFormat ? m_printer.outputFileName()
                                                               : QString();
    }
    void SetDocName(const QString& name) override { m_printer.setDocName(name); }
    void Abort() override { m_printer.abort(); }

private:
    QPrinter m_printer;
};

} // namespace

// Returns a new object that the caller owns; extern "C" keeps the symbol unmangled so it can be
// looked up by name when the module is loaded.
extern "C" Q_DECL_EXPORT CPrintTarget* VRK_PRINTER_FACTORY()
{
    return new CPrinterTarget;
}

#pragma once
#include <QString>

#include <memory>

class QIODevice;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

// Where a print job draws its pages: a printer chosen in the print dialog, or a PDF file. The
// printer lives in the printer module (src/report/printer), which the program loads only when
// it prints: print support costs every start of the program its loading and linking otherwise.
// The module is built from this header with the program; the factory's name carries the
// version of this interface (raise it with any change to the class), so that a module left
// from another version is refused instead of called.
class CPrintTarget
{
public:
    CPrintTarget() = default;
    virtual ~CPrintTarget() = default;
    CPrintTarget(const CPrintTarget&) = delete;
    CPrintTarget& operator=(const CPrintTarget&) = delete;

    virtual QPagedPaintDevice& Device() = 0;
    // The print dialog with the job's page range; false for Cancel.
    virtual bool RunDialog(QWidget* parent, int minPage, int maxPage) = 0;
    // Whether the chosen printer can print.
    virtual bool IsValid() const = 0;
    // The printer behind the dialog, for the tests' stand-in for it; none for a PDF file.
    virtual QPrinter* Printer() { return nullptr; }

    // The pages chosen in the dialog: from 0 for every page, to 0 for up to the last one.
    virtual int FromPage() const { return 0; }
    virtual int ToPage() const { return 0; }
    virtual bool LastPageFirst() const { return false; }
    // A printer that writes to a file it has no name for yet: the job asks the operator.
    virtual bool NeedsFileName() const { return false; }
    virtual void SetFileName(const QString&) {}
    // The file a printer writes to; empty when it prints on paper (or has no name yet).
    virtual QString FileName() const { return {}; }
    virtual void SetDocName(const QString& name) = 0;
    // Gives up the document after a page could not be started.
    virtual void Abort() {}
};

// The module's one export.
#define VRK_PRINTER_FACTORY vrk_print_create_printer_v2
using PrinterFactory = CPrintTarget* (*)();

// A PDF file of A4 pages, drawn from the paper's edge, at the printer's high resolution; the
// second form writes the PDF to `device`, which must outlive the target.
std::unique_ptr<CPrintTarget> MakePdfTarget(const QString& path);
std::unique_ptr<CPrintTarget> MakePdfTarget(QIODevice& device);
// The default printer from the printer module beside the program; null with the reason in
// `error` when the module cannot be loaded. The second form loads the module from `modulePath`.
std::unique_ptr<CPrintTarget> MakePrinterTarget(QString* error);
std::unique_ptr<CPrintTarget> MakePrinterTarget(const QString& modulePath, QString* error);

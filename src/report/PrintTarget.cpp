#include "report/PrintTarget.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

namespace {

// The resolution a printer in its high-resolution mode gives a PDF file.
constexpr int kPdfDpi = 1200;

class CPdfTarget final : public CPrintTarget
{
public:
    explicit CPdfTarget(const QString& path) : m_writer(path) { Lay(); }
    explicit CPdfTarget(QIODevice* device) : m_writer(device) { Lay(); }

    QPagedPaintDevice& Device() override { return m_writer; }
    bool RunDialog(QWidget*, int, int) override { return true; }
    bool IsValid() const override { return true; }
    void SetDocName(const QString& name) override { m_writer.setTitle(name); }

private:
    void Lay()
    {
        m_writer.setResolution(kPdfDpi);
        // The margins are the job's own, measured from the paper's edge.
        m_writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    }

    QPdfWriter m_writer;
};

QString PrinterModulePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/" VRK_MODULE_FROM_BIN "/") +
           QStringLiteral(VRK_PRINTER_MODULE);
}

} // namespace

std::unique_ptr<CPrintTarget> MakePdfTarget(const QString& path)
{
    return std::make_unique<CPdfTarget>(path);
}

std::unique_ptr<CPrintTarget> MakePdfTarget(QIODevice& device)
{
    return std::make_unique<CPdfTarget>(&device);
}

std::unique_ptr<CPrintTarget> MakePrinterTarget(const QString& modulePath, QString* error)
{
    QString reason;
    PrinterFactory factory = nullptr;
    if (!QFileInfo::exists(modulePath)) {
        reason = modulePath + QStringLiteral(" is missing");
    } else {
        // The module stays loaded: QLibrary unloads only when told to, and a second load of
        // the same file finds the first.
        QLibrary module(modulePath);
        factory =
            reinterpret_cast<PrinterFactory>(module.resolve(QT_STRINGIFY(VRK_PRINTER_FACTORY)));
        if (!factory) reason = module.errorString();
    }
    if (!factory) {
        if (error) *error = reason;
        return nullptr;
    }
    return std::unique_ptr<CPrintTarget>(factory());
}

std::unique_ptr<CPrintTarget> MakePrinterTarget(QString* error)
{
    return MakePrinterTarget(PrinterModulePath(), error);
}

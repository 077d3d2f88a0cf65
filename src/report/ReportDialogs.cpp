/*
 * Wires the data view into the panel's hook table and, for screenshots, captures that dialog and
 * pictures of report PDF pages. ShootReportDialogs first shoots the dialog, then writes the table
 * and curve reports into a temporary directory. Only when both are written does it render three
 * chosen pages with pdftoppm into labels and hand each to the shoot callback. A page that cannot
 * be rendered is reported on stderr and skipped, and the others are still shot.
 */
#include "report/ReportDialogs.h"

#include "app/DevicePanel.h"
#include "app/PanelHooks.h"
#include "report/DataViewDlg.h"
#include "report/ReportPdf.h"

#include <QDate>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

void OpenDataView(CDevicePanel& panel)
{
    CDataViewDlg dlg(panel.Data(), panel.ModelIndex(), &panel);
    // Modal: returns only when the dialog is closed, so the dialog can live on the stack.
    dlg.exec();
}

// Page `page` of a PDF as a picture (pdftoppm from poppler-utils), shown in a label.
std::unique_ptr<QLabel> RenderedPage(const QString& pdf, int page)
{
    const QString prefix = pdf + QStringLiteral("-page");
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("90"),
                  QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                  QString::number(page), QStringLiteral("-singlefile"), pdf, prefix});
    // Waits a minute at most; a timeout, a process that never started or a nonzero exit gives no
    // label.
    if (!render.waitForFinished(60000) || render.exitCode() != 0) return nullptr;
    QPixmap picture(prefix + QStringLiteral(".png"));
    if (picture.isNull()) return nullptr;
    auto label = std::make_unique<QLabel>();
    label->setPixmap(picture);
    label->resize(picture.size());
    return label;
}

} // namespace

void InstallReportDialogs()
{
    // Replaces whatever handler the Data Display slot held before.
    Hooks().bottomDialogs[static_cast<int>(BottomButton::dataDisplay)] = OpenDataView;
}

void ShootReportDialogs(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot)
{
    CDataViewDlg dlg(panel.Data(), panel.ModelIndex(), &panel);
    // Shown without exec so the call returns and the window can be captured, then hidden again.
    dlg.show();
    shoot(&dlg, QStringLiteral("70-dataview-") + suffix);
    dlg.hide();

    // The directory and every file written into it are deleted when it goes out of scope at the
    // end of the function.
    QTemporaryDir dir;
    const QString table = dir.filePath(QStringLiteral("report.pdf"));
    const QString curves = dir.filePath(QStringLiteral("report-curves.pdf"));
    const PanelFamily& family = panel.Family();
    // The && means the curve report is written only when the table report succeeded.
    const bool written =
        WriteReportPdf(panel.Data(), family, false, table, QFileInfo(table).fileName(),
                       QDate::currentDate()) == PrintStatus::printed &&
        WriteReportPdf(panel.Data(), family, true, curves, QFileInfo(curves).fileName(),
                       QDate::currentDate()) == PrintStatus::printed;
    if (!written) {
        QTextStream(stderr) << "the report PDFs were not written\n";
        return;
    }
    struct Page
    {
        QString pdf;
        int page;
        QString name;
    };
    // The table page, then the curve report's overview and first channel page.
    const Page pages[] = {
        {table, 1, QStringLiteral("71-report-pdf-") + suffix},
        {curves, 2, QStringLiteral("72-report-curves-overview-") + suffix},
        {curves, 3, QStringLiteral("73-report-curves-channels-") + suffix},
    };
    for (const Page& page : pages) {
        const std::unique_ptr<QLabel> picture = RenderedPage(page.pdf, page.page);
        if (!picture) {
            QTextStream(stderr) << "pdftoppm could not render " << page.name << "\n";
            continue;
        }
        shoot(picture.get(), page.name);
    }
}

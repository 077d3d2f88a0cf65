/*
 * Runs the "DataView" dialog over demo settings. It checks the dialog's table and header per
 * model, shows the table is filled once at construction, and opens the dialog through the panel's
 * "Data Display" button. It also prints and saves the report as PDF, with and without response
 * curves. File and print dialogs are replaced by handlers that return chosen paths. The written
 * PDFs are then read back for their page count, text, title and images, and compared with the
 * report table the model builds.
 */
#include "app/DevicePanel.h"
#include "app/PanelHooks.h"
#include "device/PanelFamily.h"
#include "device/ReportTable.h"
#include "model/Audio_Data.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "report/CurveReport.h"
#include "report/DataViewDlg.h"
#include "report/ReportDialogs.h"
#include "support/qt/ReportFixtures.h"

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QPrinter>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

// The "DataView" dialog: the table as the model has it, built once, opened by the panel's
// "Data Display" button, printed and saved as PDF with and without the response curves.
namespace {

class DataView : public ::testing::Test
{
protected:
    // Every test starts from the same demo settings, which name the program "Ballroom".
    DataView() { FillDemoSettings(data); }
    ~DataView() override
    {
        // The dialog handlers are process-wide, so they are cleared here to keep one test's paths
        // out of the next.
        SetFileDialogHandler({});
        CPrinterJob::SetPrintDialogHandler({});
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    void SaveTo(const QString& path)
    {
        SetFileDialogHandler([path](const FileDialogRequest& request) {
            // Only save dialogs are expected. An open dialog would fail the test.
            EXPECT_TRUE(request.save);
            return std::optional<std::string>(path.toStdString());
        });
    }
    // The texts every printed report must hold: header, row labels and the cells.
    void ExpectReportText(const QString& text, const PanelFamily& family,
                          ReportLayout layout = ReportLayout::plain)
    {
        const CReportTable table(data, family, layout);
        QString header = QString::fromStdString(table.Header());
        // The header's CRLF line ends are turned into plain newlines so it can be found in the
        // text read back from the PDF.
        header.replace("\r\n", "\n");
        EXPECT_TRUE(text.contains(header)) << text.toStdString();
        for (int row = 0; row < table.RowCount(); ++row)
            EXPECT_TRUE(text.contains(QString::fromStdString(table.Cell(row, 0))))
                << table.Cell(row, 0);
        for (int c = 1; c < table.ColumnCount(); ++c)
            EXPECT_TRUE(text.contains(QString::fromStdString(table.Heading(c))));
        // A sample of cells, down to row 33 and the last column, stands for the whole body.
        for (const auto& [row, column] :
             {std::pair{0, 1}, {1, 1}, {3, 2}, {33, table.ColumnCount() - 1}})
            EXPECT_TRUE(text.contains(QString::fromStdString(table.Cell(row, column))))
                << row << "," << column << " " << table.Cell(row, column);
    }

    CAudio_Data data;
    QTemporaryDir dir;
    CMessageBoxRecorder boxes;
};

TEST_F(DataView, TheTableHasTheModelsColumnsAndTheFortyOneRows)
{
    struct Case
    {
        int model;
        std::vector<const char*> headings;
        const char* header;
    };
    const Case cases[] = {
        {0, {"", "CH_A", "CH_B", "CH_1", "CH_2", "CH_3", "CH_4"}, "QZDriver Type：QZ_24\r\n"},
        {2,
         {"", "CH_A", "CH_B", "CH_C", "CH_1", "CH_2", "CH_3", "CH_4", "CH_5", "CH_6"},
         "QZDriver Type：QZ_36\r\n"},
        {3,
         {"", "CH_A", "CH_B", "CH_C", "CH_D", "CH_1", "CH_2", "CH_3", "CH_4", "CH_5", "CH_6",
          "CH_7", "CH_8"},
         "QZDriver Type：QZ_48\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        CDataViewDlg dlg(data, c.model);
        EXPECT_EQ(dlg.windowTitle(), "DataView");
        EXPECT_EQ(dlg.TemplateId(), 176);
        ASSERT_NE(dlg.Control(CDataViewDlg::IDC_PRINT), nullptr);
        EXPECT_EQ(dlg.ControlAs<QPushButton>(CDataViewDlg::IDC_PRINT)->text(), "Print");
        QTableWidget* list = dlg.ControlAs<QTableWidget>(1367);
        ASSERT_EQ(list, dlg.List());
        ASSERT_EQ(list->columnCount(), static_cast<int>(c.headings.size()));
        ASSERT_EQ(list->rowCount(), 41);
        for (int col = 0; col < list->columnCount(); ++col) {
            EXPECT_EQ(list->horizontalHeaderItem(col)->text(), c.headings[size_t(col)]);
            EXPECT_EQ(list->horizontalHeaderItem(col)->textAlignment() & Qt::AlignHorizontal_Mask,
                      Qt::AlignHCenter);
            EXPECT_EQ(list->columnWidth(col), 70);
        }
        const CReportTable table(data, *FamilyOfModel(c.model));
        for (int row = 0; row < 41; ++row)
            for (int col = 0; col < list->columnCount(); ++col)
                ASSERT_EQ(list->item(row, col)->text().toStdString(), table.Cell(row, col));
        // The first output column follows the inputs; inputs have no routing rows.
        const int firstOutput = dlg.InputCount() + 1;
        EXPECT_EQ(list->horizontalHeaderItem(firstOutput)->text(), "CH_1");
        // Row 28 is expected empty in an input column but filled in the first output column.
        EXPECT_EQ(list->item(28, 1)->text(), "");
        EXPECT_NE(list->item(28, firstOutput)->text(), "");
        EXPECT_EQ(dlg.ReportHeader(), QString(c.header) + "Program Name:Ballroom");
        EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
        EXPECT_TRUE(list->showGrid());
        EXPECT_EQ(list->palette().color(QPalette::Base), QColor(247, 247, 255));
        EXPECT_EQ(list->palette().color(QPalette::Text), QColor(0, 0, 255));
        EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    }
}

TEST_F(DataView, TheTableIsBuiltOnceWhenTheDialogOpens)
{
    CDataViewDlg dlg(data, 0);
    // The cell and header are read before the model changes, then again after, to show neither was
    // rebuilt.
    const QString before = dlg.List()->item(1, 1)->text();
    data.Input(0).SetGain(0);
    data.SetName("Changed");
    EXPECT_EQ(dlg.List()->item(1, 1)->text(), before);
    EXPECT_TRUE(dlg.ReportHeader().endsWith("Ballroom"));
}

TEST_F(DataView, TheDataDisplayButtonOpensItModally)
{
    // The hooks are reset before and after, so report dialogs installed here don't leak into other
    // tests.
    Hooks() = PanelHooks{};
    InstallReportDialogs();
    for (int model : {0, 3}) {
        SCOPED_TRACE(model);
        CDevicePanel panel(model);
        FillDemoSettings(panel.Data());
        QString caption;
        int columns = 0;
        bool modal = false;
        // A zero-delay timer fires inside the dialog's modal loop, reads it and rejects it, so the
        // button call returns. If no DataView is modal then, the values stay at their defaults and
        // the checks below fail.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CDataViewDlg*>(QApplication::activeModalWidget());
            if (!dlg) return;
            caption = dlg->windowTitle();
            columns = dlg->List()->columnCount();
            modal = dlg->isModal();
            dlg->reject();
        });
        panel.OnBottomButton(BottomButton::dataDisplay);
        EXPECT_EQ(caption, "DataView");
        EXPECT_TRUE(modal);
        // For model 3 that is 1 + 4 + 8 = 13 columns.
        EXPECT_EQ(columns, 1 + panel.Family().inputs + panel.Family().outputs);
    }
    Hooks() = PanelHooks{};
}

TEST_F(DataView, PrintAndSavePdfWriteTheTableOnOneA4Page)
{
    for (int model : {0, 3}) {
        SCOPED_TRACE(model);
        const PanelFamily& family = *FamilyOfModel(model);
        CDataViewDlg dlg(data, model);

        // The path is given without a suffix, and the saved file is expected at the path plus
        // ".pdf".
        const QString saved = Path(model ? "saved48" : "saved24"); // the suffix is added
        SaveTo(saved);
        EXPECT_EQ(dlg.OnSavePdf(), PrintStatus::printed);
        ASSERT_EQ(PdfPageCount(saved + ".pdf"), 1);
        const QString text = PdfText(saved + ".pdf");
        EXPECT_TRUE(text.contains("Page 1 of 1"));
        ExpectReportText(text, family);
        EXPECT_EQ(PdfTitle(saved + ".pdf"), "VRK parameter report");

        // "Print" to a file from the print dialog gives the same page.
        const QString printed = Path(model ? "printed48.pdf" : "printed24.pdf");
        // The print dialog's handler sends the printer to a PDF file and accepts, so the Print
        // button's output can be read back like a saved file.
        CPrinterJob::SetPrintDialogHandler([printed](QPrinter& printer, int, int) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            return true;
        });
        QTest::mouseClick(dlg.ControlAs<QPushButton>(CDataViewDlg::IDC_PRINT), Qt::LeftButton);
        ASSERT_EQ(PdfPageCount(printed), 1);
        ExpectReportText(PdfText(printed), family);
    }
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(DataView, TheReportWithCurvesHasOnePlotPerChannel)
{
    for (int model : {0, 3}) {
        SCOPED_TRACE(model);
        const PanelFamily& family = *FamilyOfModel(model);
        const int channels = family.inputs + family.outputs;
        CDataViewDlg dlg(data, model);
        const QString path = Path(model ? "curves48.pdf" : "curves24.pdf");
        SaveTo(path);
        EXPECT_EQ(dlg.OnSaveCurves(), PrintStatus::printed);
        const int pages = PdfPageCount(path);
        // Three plots share a page, after the table page and one more page. For model 3's 12
        // channels that is 1 + 1 + (12 + 2) / 3 = 6 pages, and for model 0's 6 channels it is 1 +
        // 1 + 2 = 4.
        EXPECT_EQ(pages, 1 + CCurveReport::CurvePages(family));
        EXPECT_EQ(pages, 1 + 1 + (channels + 2) / 3);
        // The plots are lines on the paper, as on a printer, not pictures of the screen's graph.
        EXPECT_EQ(PdfImageCount(path), 0);
        const QString text = PdfText(path);
        // Only the first page is read here, and it uses the customer layout rather than the plain
        // one.
        ExpectReportText(PdfText(path, 1, 1), family, ReportLayout::customer);
        EXPECT_EQ(text.count("Response of CH_"), channels);
        const CReportTable table(data, family);
        for (int c = 1; c <= channels; ++c)
            EXPECT_TRUE(text.contains("Response of " + QString::fromStdString(table.Heading(c))));
        // Model, program, file and date on every page.
        const QString date = QDate::currentDate().toString(Qt::ISODate);
        // Each count must equal the page count, so every page carries the model, program, file
        // name and date.
        EXPECT_EQ(text.count("Model: " + QString::fromStdString(CReportTable::ProductName(family))),
                  pages);
        EXPECT_EQ(text.count("Program: Ballroom"), pages);
        EXPECT_EQ(text.count("File: " + QFileInfo(path).fileName()), pages);
        EXPECT_EQ(text.count(date), pages);
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));
    }
}

TEST_F(DataView, CancellingTheFileDialogWritesNothing)
{
    CDataViewDlg dlg(data, 0);
    // An empty optional stands for a cancelled dialog, and both saves must then report cancelled
    // and leave the directory empty.
    SetFileDialogHandler([](const FileDialogRequest&) { return std::optional<std::string>(); });
    EXPECT_EQ(dlg.OnSavePdf(), PrintStatus::cancelled);
    EXPECT_EQ(dlg.OnSaveCurves(), PrintStatus::cancelled);
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

} // namespace

#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "report/ListCtrlPrint.h"
#include "report/ListPageLayout.h"
#include "support/FileFaults.h"
#include "support/qt/ReportFixtures.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The list printer: its page arithmetic as plain functions, then real jobs written as PDF and
// read back with poppler-utils.
namespace {

using listprint::ColumnPositions;
using listprint::PageCount;
using listprint::RowsOfPage;
using listprint::RowsPerPage;

TEST(ListPageLayout, ColumnsSpanThePrintableWidthInTheListsProportions)
{
    struct Case
    {
        std::vector<int> widths;
        int printable;
        std::vector<int> positions;
    };
    const Case cases[] = {
        {{70, 70, 140}, 8976, {0, 2244, 4488, 8976}},
        {{70, 70, 140}, 1001, {0, 250, 500, 1001}}, // truncated, the last edge exact
        {{70, 70, 70, 70, 70, 70, 70}, 700, {0, 100, 200, 300, 400, 500, 600, 700}},
        {{0, 0}, 500, {}},
        {{}, 500, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColumnPositions(c.widths, c.printable), c.positions) << c.printable;
}

TEST(ListPageLayout, RowsPerPageAndPages)
{
    // One row and one unit per line, less one row; never less than one row.
    EXPECT_EQ(RowsPerPage(1000, 9), 99);
    EXPECT_EQ(RowsPerPage(109, 9), 9);
    EXPECT_EQ(RowsPerPage(5, 9), 1);

    struct Case
    {
        int items;
        int pages;
        int lastFilled;
    };
    constexpr int rows = 10;
    const Case cases[] = {{1, 1, 1},   {9, 1, 9},  {10, 1, 10}, {11, 2, 1},
                          {20, 2, 10}, {21, 3, 1}, {41, 5, 1},  {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        EXPECT_EQ(PageCount(c.items, rows), c.pages);
        if (c.pages == 0) continue;
        const listprint::PageRows last = RowsOfPage(c.pages, rows, c.items);
        EXPECT_EQ(last.first, (c.pages - 1) * rows);
        EXPECT_EQ(last.filled, c.lastFilled);
        EXPECT_EQ(last.ruled, rows); // the rest of the last page is an empty ruled grid
        // A page after the last prints nothing.
        EXPECT_EQ(RowsOfPage(c.pages + 1, rows, c.items).filled, 0);
    }
}

// A list of `items` rows under three columns 70, 70 and 140 pixels wide.
PrintList FixtureList(int items)
{
    PrintList list;
    list.columns = {{70, Qt::AlignHCenter, "Alpha"},
                    {70, Qt::AlignHCenter, "Beta"},
                    {140, Qt::AlignHCenter, "Gamma"}};
    list.items = items;
    list.text = [](int item, int column) { return QStringLiteral("r%1c%2").arg(item).arg(column); };
    return list;
}

// The list printer, noting which pages it was asked for.
class CRecordingPrint : public CListCtrlPrint
{
public:
    std::vector<int> pages;

protected:
    void OnPrint(QPainter& painter, PrintInfo& info) override
    {
        pages.push_back(info.currentPage);
        CListCtrlPrint::OnPrint(painter, info);
    }
};

class ListPrint : public ::testing::Test
{
protected:
    ~ListPrint() override
    {
        CPrinterJob::SetPrintDialogHandler({});
        SetFileDialogHandler({});
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Rows an A4 page holds for the fixture list.
    int A4Rows()
    {
        CRecordingPrint probe;
        probe.SetList(FixtureList(1));
        probe.SetText(CListCtrlPrint::pageFormat, "Page %d of %d");
        EXPECT_EQ(probe.PrintToPdf(Path("probe.pdf")), PrintStatus::printed);
        return probe.RowsPerPage();
    }

    QTemporaryDir dir;
    CMessageBoxRecorder boxes;
};

// Horizontal rules crossing x (pixels) from y downwards: each dark run is one rule.
int RulesCrossing(const QImage& page, int x, int fromY)
{
    int rules = 0;
    bool inRule = false;
    for (int y = fromY; y < page.height(); ++y) {
        const bool dark = qGray(page.pixel(x, y)) < 200;
        if (dark && !inRule) ++rules;
        inRule = dark;
    }
    return rules;
}

TEST_F(ListPrint, ColumnsOf70_70_140PrintAtAQuarterAQuarterAndAHalf)
{
    CListCtrlPrint job;
    job.SetList(FixtureList(3));
    ASSERT_EQ(job.PrintToPdf(Path("columns.pdf")), PrintStatus::printed);
    const std::vector<int>& x = job.ColumnPositions();
    ASSERT_EQ(x.size(), 4u);
    const int width = x[3];
    EXPECT_EQ(x[1], width / 4);
    EXPECT_EQ(x[2], width / 2);
    // A4 less 10 mm on each side at the printer's 1200 dpi (A4 is 595 points wide to Qt).
    EXPECT_NEAR(width, 190 / 25.4 * 1200, 6);

    // The headings sit at the centres of those columns in the file (points: A4 is 595 wide).
    QProcess bbox;
    bbox.start("pdftotext", {"-bbox", Path("columns.pdf"), "-"});
    ASSERT_TRUE(bbox.waitForFinished(60000));
    const QString words = QString::fromUtf8(bbox.readAllStandardOutput());
    const double left = 10 / 25.4 * 72, printable = 190 / 25.4 * 72;
    const std::pair<const char*, double> centres[] = {
        {"Alpha", 1.0 / 8}, {"Beta", 3.0 / 8}, {"Gamma", 3.0 / 4}};
    for (const auto& [word, fraction] : centres) {
        const QRegularExpression re(
            QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>%1<")
                .arg(word));
        const QRegularExpressionMatch m = re.match(words);
        ASSERT_TRUE(m.hasMatch()) << word;
        const double centre = (m.captured(1).toDouble() + m.captured(2).toDouble()) / 2;
        EXPECT_NEAR(centre, left + printable * fraction, 1.0) << word;
    }
}

TEST_F(ListPrint, AnExactMultipleOfThePageFillsTheLastPageAndPrintsNoFurtherOne)
{
    const int rows = A4Rows();
    ASSERT_GT(rows, 41);
    CRecordingPrint job;
    job.SetList(FixtureList(2 * rows));
    job.SetText(CListCtrlPrint::pageFormat, "Page %d of %d");
    ASSERT_EQ(job.PrintToPdf(Path("two.pdf")), PrintStatus::printed);
    EXPECT_EQ(job.pages, (std::vector<int>{1, 2}));
    EXPECT_EQ(PdfPageCount(Path("two.pdf")), 2);
    const QString last = PdfText(Path("two.pdf"), 2, 2);
    EXPECT_TRUE(last.contains("Page 2 of 2"));
    EXPECT_TRUE(last.contains(QStringLiteral("r%1c2").arg(2 * rows - 1)));
}

TEST_F(ListPrint, TheLastPageEndsInAnEmptyRuledGrid)
{
    const int rows = A4Rows();
    CRecordingPrint job;
    job.SetList(FixtureList(2 * rows + 1));
    job.SetText(CListCtrlPrint::pageFormat, "Page %d of %d");
    ASSERT_EQ(job.PrintToPdf(Path("three.pdf")), PrintStatus::printed);
    EXPECT_EQ(job.pages, (std::vector<int>{1, 2, 3}));
    const QString last = PdfText(Path("three.pdf"), 3, 3);
    EXPECT_TRUE(last.contains("Page 3 of 3"));
    EXPECT_TRUE(last.contains(QStringLiteral("r%1c0").arg(2 * rows)));
    EXPECT_FALSE(last.contains(QStringLiteral("r%1c0").arg(2 * rows - 1)));

    // Down the left of the first column, where no text is: the heading row's top edge, the top
    // edge of every row the page rules, and the closing line; the full page and the last page
    // with its single row alike.
    constexpr int dpi = 300;
    const double scale = dpi / 1200.0;
    const int x = static_cast<int>((job.TableArea().left() + 20) * scale);
    const int headingTop = static_cast<int>((job.TableArea().top() - job.LineHeight() - 6) * scale);
    for (int page : {1, 3}) {
        const QImage image = PdfPage(Path("three.pdf"), page, dpi);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(RulesCrossing(image, x, headingTop), rows + 2) << "page " << page;
    }
}

TEST_F(ListPrint, NothingIsPrintedWithoutAListRowsOrColumns)
{
    PrintList noColumns = FixtureList(3);
    noColumns.columns.clear();
    struct Case
    {
        const char* name;
        std::optional<PrintList> list;
    };
    const Case cases[] = {
        {"nolist.pdf", std::nullopt}, {"norows.pdf", FixtureList(0)}, {"nocolumns.pdf", noColumns}};
    for (const Case& c : cases) {
        CListCtrlPrint job;
        if (c.list) job.SetList(*c.list);
        EXPECT_EQ(job.PrintToPdf(Path(c.name)), PrintStatus::nothingToPrint) << c.name;
        EXPECT_FALSE(QFile::exists(Path(c.name))) << c.name;
    }
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(ListPrint, ThePrintDialogChoosesThePagesTheirOrderAndTheFile)
{
    const int rows = A4Rows();
    // Cancelled: nothing printed, nothing said.
    CPrinterJob::SetPrintDialogHandler([](QPrinter&, int, int) { return false; });
    CRecordingPrint cancelled;
    cancelled.SetList(FixtureList(3));
    EXPECT_EQ(cancelled.OnFilePrint(), PrintStatus::cancelled);
    EXPECT_TRUE(cancelled.pages.empty());

    // Printing to a file: pages 2 to 3 of 3, last page first; the dialog saw pages from 1.
    int minSeen = 0;
    CPrinterJob::SetPrintDialogHandler([&](QPrinter& printer, int minPage, int) {
        minSeen = minPage;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Path("range.pdf"));
        printer.setFromTo(2, 3);
        printer.setPageOrder(QPrinter::LastPageFirst);
        return true;
    });
    CRecordingPrint range;
    range.SetList(FixtureList(2 * rows + 1));
    range.SetText(CListCtrlPrint::pageFormat, "Page %d of %d");
    EXPECT_EQ(range.OnFilePrint(), PrintStatus::printed);
    EXPECT_EQ(minSeen, 1);
    EXPECT_EQ(range.pages, (std::vector<int>{3, 2}));
    EXPECT_EQ(PdfPageCount(Path("range.pdf")), 2);
    EXPECT_TRUE(PdfText(Path("range.pdf"), 1, 1).contains("Page 3 of 3"));
    EXPECT_EQ(PdfTitle(Path("range.pdf")), "senza nome");

    // Printing to a file not named yet: the operator names it, or cancels.
    CPrinterJob::SetPrintDialogHandler([](QPrinter& printer, int, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName({});
        return true;
    });
    SetFileDialogHandler([](const FileDialogRequest&) { return std::optional<std::string>(); });
    CRecordingPrint unnamed;
    unnamed.SetList(FixtureList(3));
    EXPECT_EQ(unnamed.OnFilePrint(), PrintStatus::cancelled);
    EXPECT_TRUE(unnamed.pages.empty());
    SetFileDialogHandler([&](const FileDialogRequest& request) {
        EXPECT_TRUE(request.save);
        return std::optional<std::string>(Path("named.pdf").toStdString());
    });
    CRecordingPrint named;
    named.SetList(FixtureList(3));
    named.SetDocName("Report");
    EXPECT_EQ(named.OnFilePrint(), PrintStatus::printed);
    EXPECT_EQ(PdfPageCount(Path("named.pdf")), 1);
    EXPECT_EQ(PdfTitle(Path("named.pdf")), "Report");
    EXPECT_TRUE(boxes.Messages().empty());
}

// The PDF is drawn whole before the file is replaced: a file that cannot be written leaves the
// old one as it was, and the message says which file and why.
TEST_F(ListPrint, APdfThatCannotBeWrittenLeavesTheOldFileAndSaysWhy)
{
    // A regular file where the output's folder should be.
    QFile blocker(Path("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CRecordingPrint job;
    job.SetList(FixtureList(3));
    EXPECT_EQ(job.PrintToPdf(Path("file/out.pdf")), PrintStatus::failedToStart);
    const std::string notADirectory =
        "Cannot write " + Path("file/out.pdf").toStdString() + ": Not a directory";
    EXPECT_EQ(job.WriteFailure(), notADirectory);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{notADirectory});

    ASSERT_EQ(job.PrintToPdf(Path("old.pdf")), PrintStatus::printed);
    const auto contents = [this] {
        QFile file(Path("old.pdf"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    ASSERT_FALSE(before.isEmpty());
    job.SetList(FixtureList(300));
    {
        const FileSizeLimit limit(before.size() / 2);
        EXPECT_EQ(job.PrintToPdf(Path("old.pdf")), PrintStatus::failedToStart);
    }
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(job.WriteFailure(),
              "Cannot write " + Path("old.pdf").toStdString() + ": File too large");

    // Printing to that file from the print dialog: the printer's file is a draft beside it.
    CPrinterJob::SetPrintDialogHandler([&](QPrinter& printer, int, int) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Path("old.pdf"));
        return true;
    });
    {
        const FileSizeLimit limit(before.size() / 2);
        EXPECT_EQ(job.OnFilePrint(), PrintStatus::failedToStart);
    }
    EXPECT_EQ(job.WriteFailure(), "Cannot write " + Path("old.pdf").toStdString() +
                                      ": The document was cut short while it was written");
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"file", "old.pdf"}));
    EXPECT_EQ(job.OnFilePrint(), PrintStatus::printed);
    EXPECT_GT(PdfPageCount(Path("old.pdf")), 1);
}

} // namespace

/*
 * Runs Vrkctl::Run in-process to render reports of parameter files as PDF, then inspects the
 * output through the page counts, extracted text and word boxes that the report fixtures provide.
 * Settings saves demo settings under the family's parameter extension and loads that same file
 * into loaded, so a test can build a CReportTable from the data vrkctl reads and look for its
 * cells in the PDF text. Models 0 and 3 are rendered as a plain table, with --curves, and in the
 * customer layout. Further tests cover usage and write errors, and a run of the built binary with
 * its display variables removed.
 */
#include "cli/Vrkctl.h"
#include "device/PanelFamily.h"
#include "device/ReportTable.h"
#include "model/Audio_Data.h"
#include "model/TarnQZLinkDoc.h"
#include "platform/MessageBox.h"
#include "report/CurveReport.h"
#include "support/qt/ReportFixtures.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

// `vrkctl report FILE --format pdf [--curves] --output OUT.pdf`: the report dialog's printer
// on a parameter file, read back with poppler-utils.
namespace {

// The exit status and captured standard output and error of one in-process run.
struct Result
{
    int status;
    std::string out;
    std::string err;
};

// Run writes to the streams it is given, so string streams let the tests search the text without
// starting a process.
Result Vrkctl(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = Vrkctl::Run(args, out, err);
    return {status, out.str(), err.str()};
}

class VrkctlPdf : public ::testing::Test
{
protected:
    // A parameter file of the model with an installer's settings.
    std::string Settings(const PanelFamily& family)
    {
        CTarnQZLinkDoc doc;
        FillDemoSettings(doc.Data());
        // For example, "hall" followed by the family's extension. Each call overwrites the file
        // and reloads loaded, so loaded always matches the file written last.
        const std::string path = Path("hall") + std::string(family.parameterExt);
        EXPECT_EQ(doc.SaveParameterFile(path, "Ballroom"), CTarnQZLinkDoc::FileStatus::ok);
        EXPECT_EQ(loaded.LoadParameterFile(path), CTarnQZLinkDoc::FileStatus::ok);
        return path;
    }
    std::string Path(const std::string& name) const
    {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }

    QTemporaryDir dir;
    CTarnQZLinkDoc loaded;     // the file as vrkctl reads it
    CMessageBoxRecorder boxes; // the command line never opens a box
};

TEST_F(VrkctlPdf, TheTableOnOneA4PageWithHeaderLabelsAndCells)
{
    // Each family is rendered in turn, and SCOPED_TRACE tags any failure with its short name.
    for (int model : {0, 3}) {
        const PanelFamily& family = *FamilyOfModel(model);
        SCOPED_TRACE(family.shortName);
        const std::string file = Settings(family);
        const std::string pdf = Path("report" + std::string(family.shortName) + ".pdf");
        const Result r = Vrkctl({"report", file, "--format", "pdf", "--output", pdf});
        ASSERT_EQ(r.status, 0) << r.err;
        const QString out = QString::fromStdString(pdf);
        // Without --curves, the whole table must fit on a single page.
        ASSERT_EQ(PdfPageCount(out), 1);
        const QString text = PdfText(out);
        EXPECT_TRUE(text.contains("Page 1 of 1"));
        const CReportTable table(loaded.Data(), family);
        EXPECT_TRUE(text.contains(QString("QZDriver Type：%1\nProgram Name:Ballroom")
                                      .arg(QString::fromStdString(std::string(family.reportType)))))
            << text.toStdString();
        for (std::string_view label : CReportTable::RowLabels())
            EXPECT_TRUE(text.contains(QString::fromUtf8(label.data(), label.size()))) << label;
        // These are sample rows. Column 0 is skipped because the label text is checked by the loop
        // above; every other column's cell text must appear somewhere on the page.
        for (int row : {0, 1, 3, 4, 6, 7, 33, 38})
            for (int column = 1; column < table.ColumnCount(); ++column)
                EXPECT_TRUE(text.contains(QString::fromStdString(table.Cell(row, column))))
                    << row << "," << column << ": " << table.Cell(row, column);
    }
}

TEST_F(VrkctlPdf, WithCurvesOnePlotPerChannelAndTheFileOnEveryPage)
{
    for (int model : {0, 3}) {
        const PanelFamily& family = *FamilyOfModel(model);
        SCOPED_TRACE(family.shortName);
        const std::string file = Settings(family);
        const std::string pdf = Path("curves" + std::string(family.shortName) + ".pdf");
        const Result r = Vrkctl({"report", file, "--format", "pdf", "--curves", "--output", pdf});
        ASSERT_EQ(r.status, 0) << r.err;
        const QString out = QString::fromStdString(pdf);
        const int pages = PdfPageCount(out);
        // One table page plus the number of curve pages CCurveReport gives for the family.
        EXPECT_EQ(pages, 1 + CCurveReport::CurvePages(family));
        const QString text = PdfText(out);
        // Each input and output channel gets exactly one plot titled "Response of CH_".
        EXPECT_EQ(text.count("Response of CH_"), family.inputs + family.outputs);
        // The file name and today's ISO date must each appear once per page, as a footer on every
        // page.
        EXPECT_EQ(
            text.count("File: hall" + QString::fromStdString(std::string(family.parameterExt))),
            pages);
        EXPECT_EQ(text.count(QDate::currentDate().toString(Qt::ISODate)), pages);
        EXPECT_TRUE(text.contains("Frequency response of all channels"));
    }
}

// The report with curves is the installer's document for a customer: it names the product on
// every page, says "Off" for what is switched off, prints each name and label whole and only the
// sources the model has.
TEST_F(VrkctlPdf, WithCurvesTheTableReadsForACustomer)
{
    for (int model : {0, 3}) {
        const PanelFamily& family = *FamilyOfModel(model);
        SCOPED_TRACE(family.shortName);
        CTarnQZLinkDoc doc;
        CAudio_Data& data = doc.Data();
        FillDemoSettings(data);
        // Eight-character names are put on the last input and on output index 1.
        data.Input(family.inputs - 1).SetName("MMMMMMMM"); // the widest names there are
        data.Output(1).SetName("WWWWWWWW");
        // Output index 2 gets crossover frequencies of 20 and 20000 and a limiter threshold of
        // 400. The checks below expect these settings to print as Off.
        data.Output(2).HighPass().SetFreq(20);
        data.Output(2).LowPass().SetFreq(20000);
        data.Output(2).SetLimThreshold(400);
        const std::string file = Path("club") + std::string(family.parameterExt);
        ASSERT_EQ(doc.SaveParameterFile(file, "Club"), CTarnQZLinkDoc::FileStatus::ok);
        const QString pdf = QString::fromStdString(Path("club.pdf"));
        const Result r =
            Vrkctl({"report", file, "--format", "pdf", "--curves", "--output", pdf.toStdString()});
        ASSERT_EQ(r.status, 0) << r.err;

        const int pages = PdfPageCount(pdf);
        const QString text = PdfText(pdf);
        const QString product = QString::fromStdString(CReportTable::ProductName(family));
        EXPECT_EQ(text.count("Model: " + product), pages) << text.toStdString();
        EXPECT_EQ(text.count("Program: Club"), pages);
        // The customer layout replaces the "QZDriver" header that the plain table prints.
        EXPECT_FALSE(text.contains("QZDriver"));
        // Output 3's crossover sections are both off.
        EXPECT_TRUE(text.contains(QRegularExpression("High-pass Off\\s+Low-pass Off")))
            << text.toStdString();

        // Text of the first page alone, which is the table page.
        const QString table = PdfText(pdf, 1, 1);
        // The source rows for a third or fourth input appear only when the family has that many
        // inputs.
        EXPECT_EQ(table.contains("Src CHC"), family.inputs >= 3);
        EXPECT_EQ(table.contains("Src CHD"), family.inputs >= 4);
        // This test saved its own file, so loaded is reloaded here to build the customer table
        // from the same data.
        ASSERT_EQ(loaded.LoadParameterFile(file), CTarnQZLinkDoc::FileStatus::ok);
        const CReportTable customer(loaded.Data(), family, ReportLayout::customer);
        // Output 3's limiter is off; its second band, flat, is off too.
        const int output3 = 1 + family.inputs + 2;
        EXPECT_EQ(customer.Cell(customer.RowCount() - 3, output3), "Off");
        EXPECT_EQ(customer.Cell(8, output3), "Off");
        // At least eight cells on the table page must read Off as a whole word.
        EXPECT_GE(table.count(QRegularExpression("\\bOff\\b")), 8);

        // Whole words, none running into the next cell: each name and label stands alone.
        const std::vector<PdfWord> words = PdfWords(pdf, 1);
        // Splits the wanted text on spaces and requires each part to equal some extracted word
        // exactly. A clipped name, or one run together with a neighbour, produces a word that
        // matches no part.
        auto standsAlone = [&](const QString& wanted) {
            const QStringList parts = wanted.split(' ', Qt::SkipEmptyParts);
            return std::all_of(parts.begin(), parts.end(), [&](const QString& part) {
                return std::any_of(words.begin(), words.end(),
                                   [&](const PdfWord& w) { return w.text == part; });
            });
        };
        for (int row = 0; row < customer.RowCount(); ++row)
            EXPECT_TRUE(standsAlone(QString::fromStdString(customer.Cell(row, 0))))
                << customer.Cell(row, 0);
        for (int column = 1; column < customer.ColumnCount(); ++column)
            EXPECT_TRUE(standsAlone(QString::fromStdString(customer.Cell(0, column))))
                << customer.Cell(0, column);
        // Neighbouring words whose tops are within half a unit are treated as one line. When the
        // second lies to the right, the first must end at or before the point where the second
        // begins.
        for (size_t i = 1; i < words.size(); ++i) {
            const PdfWord& a = words[i - 1];
            const PdfWord& b = words[i];
            if (qAbs(a.box.top() - b.box.top()) < 0.5 && b.box.left() > a.box.left()) {
                EXPECT_LE(a.box.right(), b.box.left())
                    << a.text.toStdString() << " runs into " << b.text.toStdString();
            }
        }
    }
}

TEST_F(VrkctlPdf, WrongUseAndUnwritableOutput)
{
    const std::string file = Settings(*FamilyOfModel(0));
    // A plain file named "file" makes "file/x.pdf" a path whose parent is not a directory.
    QFile blocker(QString::fromStdString(Path("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    struct Case
    {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    // Usage errors exit with 2: a missing --output, a missing --format, --curves alone, and a
    // format other than pdf. A missing input file and an unwritable output exit with 3.
    const Case cases[] = {
        {{"report", file, "--format", "pdf"}, 2, "--output"},
        {{"report", file, "--output", Path("x.pdf")}, 2, "--output"},
        {{"report", file, "--curves"}, 2, "--curves"},
        {{"report", file, "--format", "ps", "--output", Path("x.pdf")}, 2, "pdf"},
        {{"report", Path("missing.dia24"), "--format", "pdf", "--output", Path("x.pdf")},
         3,
         "File read Error"},
        {{"report", file, "--format", "pdf", "--output", Path("file/x.pdf")},
         3,
         "could not write " + Path("file/x.pdf") + "\nCannot write " + Path("file/x.pdf") +
             ": Not a directory"},
    };
    for (const Case& c : cases) {
        const Result r = Vrkctl(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // No case may leave x.pdf behind, not even the ones that named it as their output.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("x.pdf"))));
    // Every failure is reported on err; none may open a message box.
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(VrkctlPdf, TheProgramWritesPdfWithoutADisplay)
{
    const std::string file = Settings(*FamilyOfModel(3));
    const QString pdf = QString::fromStdString(Path("nodisplay.pdf"));
    // The built binary runs as a separate process with DISPLAY, WAYLAND_DISPLAY and
    // QT_QPA_PLATFORM removed, so it must still produce the PDF with no display set in its
    // environment.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    QProcess vrkctl;
    vrkctl.setProcessEnvironment(env);
    vrkctl.start(VRK_BINARY_DIR "/src/vrkctl", {"report", QString::fromStdString(file), "--format",
                                                "pdf", "--curves", "--output", pdf});
    ASSERT_TRUE(vrkctl.waitForFinished(60000));
    EXPECT_EQ(vrkctl.exitCode(), 0) << vrkctl.readAllStandardError().toStdString();
    // The same page count as the in-process curves report for this family.
    EXPECT_EQ(PdfPageCount(pdf), 1 + CCurveReport::CurvePages(*FamilyOfModel(3)));
}

} // namespace

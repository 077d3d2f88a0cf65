#include "report/PrintTarget.h"

#include <QFile>
#include <QPagedPaintDevice>
#include <QPrinter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The printer comes from the printer module, found from the program's own folder; the tests sit
// one folder deep in the build tree as the programs do.
namespace {

TEST(PrinterModule, TheProgramFindsItAndGetsAHighResolutionPrinter)
{
    QString error;
    const std::unique_ptr<CPrintTarget> target = MakePrinterTarget(&error);
    ASSERT_TRUE(target) << error.toStdString();
    ASSERT_NE(target->Printer(), nullptr);
    EXPECT_EQ(&target->Device(), target->Printer());
    EXPECT_GE(target->Printer()->resolution(), 600);
    target->Printer()->setPageOrder(QPrinter::LastPageFirst);
    EXPECT_TRUE(target->LastPageFirst());
}

TEST(PrinterModule, AMissingOrForeignModuleIsRefusedWithItsReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("libvrk_print.so"));
    QString error;
    EXPECT_FALSE(MakePrinterTarget(missing, &error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();

    // A file that is no module, and a library without the factory of this version.
    const QString text = dir.filePath(QStringLiteral("text.so"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library\n");
    file.close();
    for (const QString& path : {text, QStringLiteral("/lib/x86_64-linux-gnu/libm.so.6")}) {
        if (!QFile::exists(path)) continue;
        error.clear();
        EXPECT_FALSE(MakePrinterTarget(path, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty()) << path.toStdString();
    }
}

TEST(PrinterModule, APdfFileIsTheWholeA4PageAtThePrintersResolutionWithoutTheModule)
{
    // The reports were laid out on a high-resolution printer writing PDF from the paper's edge.
    QTemporaryDir dir;
    const std::unique_ptr<CPrintTarget> pdf = MakePdfTarget(dir.filePath(QStringLiteral("a.pdf")));
    EXPECT_EQ(pdf->Printer(), nullptr);
    const QPaintDevice& device = pdf->Device();
    EXPECT_EQ(device.logicalDpiX(), 1200);
    EXPECT_EQ(device.logicalDpiY(), 1200);
    // A4 is 595 x 842 points.
    EXPECT_EQ(device.width(), qRound(595 * 1200 / 72.0));
    EXPECT_EQ(device.height(), qRound(842 * 1200 / 72.0));
}

} // namespace

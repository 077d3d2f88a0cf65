/*
 * Fills a settings object with fixed demo values and reads PDFs back by running poppler-utils
 * tools and parsing their standard output.
 */
#include "support/qt/ReportFixtures.h"

#include "model/Audio_Data.h"
#include "response/Filter.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// An empty string marks every failure: no finish within 60 s, a crash, or a nonzero exit code.
QString Run(const QString& program, const QStringList& args)
{
    QProcess process;
    process.start(program, args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString InfoField(const QString& pdf, const QString& field)
{
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
    // The multiline pattern matches one "Field: value" line of pdfinfo's output; for example
    // "Pages:   3" gives "3". A missing field or a failed run gives an empty string.
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(field),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(info);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

} // namespace

void FillDemoSettings(CAudio_Data& data)
{
    data.SetName("Ballroom");
    CAudio_InData& a = data.Input(0);
    a.SetName("Mic L");
    a.SetGain(375);
    a.Band(0).ApplyPackedBand(360, 100, 60, 0, CFilter::peaking);
    a.Band(1).ApplyPackedBand(220, 2000, 95, 0, CFilter::peaking);
    a.Band(2).ApplyPackedBand(350, 8000, 0, 1, CFilter::highShelf);
    CAudio_InData& b = data.Input(1);
    b.SetName("Mic R");
    b.Band(0).ApplyPackedBand(250, 60, 0, 0, CFilter::lowShelf);
    b.SetGain(360);
    b.SetDelay(475);
    // Outputs alternate by index. Even outputs are "Sub", with a Linkwitz-Riley high-pass at 35
    // and a low-pass at 120. Odd outputs are "Top", with a Bessel high-pass at 120 and a low-pass
    // at 16000.
    for (int k = 0; k < data.OutputCount(); ++k) {
        CAudio_OutData& out = data.Output(k);
        const bool low = k % 2 == 0;
        out.SetName(low ? "Sub" : "Top");
        out.HighPass().SetFamily(low ? CFilter::linkwitzRiley : CFilter::bessel);
        out.HighPass().SetSlope(2);
        out.HighPass().SetFreq(low ? 35 : 120);
        out.LowPass().SetSlope(low ? 2 : 0);
        out.LowPass().SetFreq(low ? 120 : 16000);
        out.Band(0).ApplyPackedBand(low ? 340 : 430, low ? 55 : 3150, 150, 0, CFilter::peaking);
        // Gain and delay step with the index, so output 3 gets gain 395 and delay 479. Polarity is
        // false only where k % 3 == 1, which is outputs 1 and 4.
        out.SetGain(380 + 5 * k);
        out.SetDelay(476 + k);
        out.SetPolarity(k % 3 != 1);
    }
}

QString PdfText(const QString& pdf, int firstPage, int lastPage)
{
    QStringList args;
    // A page number of 0 or less adds no flag, so pdftotext uses its default first or last page.
    // The "-" argument sends the text to standard output.
    if (firstPage > 0) args << QStringLiteral("-f") << QString::number(firstPage);
    if (lastPage > 0) args << QStringLiteral("-l") << QString::number(lastPage);
    args << pdf << QStringLiteral("-");
    return Run(QStringLiteral("pdftotext"), args);
}

std::vector<PdfWord> PdfWords(const QString& pdf, int page)
{
    const QString html =
        Run(QStringLiteral("pdftotext"),
            {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    static const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" "
                       "yMax=\"([0-9.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The captures are xMin, yMin, xMax, yMax and the text, so the box runs from the top-left
        // corner to the bottom-right corner.
        words.push_back(
            {m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                   QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

int PdfPageCount(const QString& pdf)
{
    return InfoField(pdf, QStringLiteral("Pages")).toInt();
}

int PdfImageCount(const QString& pdf)
{
    // `pdfimages -list`: two heading lines, then one line per picture.
    const QString list = Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // An empty listing means the tool failed, and -1 marks that. Otherwise five non-empty lines,
    // for example, give 3 pictures.
    if (list.isEmpty()) return -1;
    return static_cast<int>(list.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size()) - 2;
}

QString PdfTitle(const QString& pdf)
{
    return InfoField(pdf, QStringLiteral("Title"));
}

QImage PdfPage(const QString& pdf, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // -singlefile makes the output exactly prefix plus ".png". A failed run leaves no file and
    // gives a null image, and the directory is removed once the image is loaded.
    Run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
         QString::number(page), QStringLiteral("-l"), QString::number(page),
         QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".png"));
}

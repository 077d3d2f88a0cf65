#pragma once
#include <QImage>
#include <QRectF>
#include <QString>

#include <vector>

class CAudio_Data;

// Settings an installer might leave: names, gains, delays, a few bands and shelves, a
// crossover pair per output, sources and limiters, so that every report row has a value.
void FillDemoSettings(CAudio_Data& data);

// What poppler-utils read from a PDF: its text (pdftotext, page order kept), its page count
// (pdfinfo), a page as a picture (pdftoppm) and the pictures it holds (pdfimages; lines and
// text are none). Empty / 0 / null / -1 when the tool fails.
QString PdfText(const QString& pdf, int firstPage = 0, int lastPage = 0);
// The words of a page with their boxes in points (pdftotext -bbox): text that runs into its
// neighbour's cell comes out as one word with it.
struct PdfWord
{
    QString text;
    QRectF box;
};
std::vector<PdfWord> PdfWords(const QString& pdf, int page);
int PdfPageCount(const QString& pdf);
QString PdfTitle(const QString& pdf);
QImage PdfPage(const QString& pdf, int page, int dpi);
int PdfImageCount(const QString& pdf);

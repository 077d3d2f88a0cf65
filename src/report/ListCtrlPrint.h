#pragma once
#include "report/PrintList.h"
#include "report/PrinterJob.h"

#include <QFont>
#include <QMarginsF>

#include <array>
#include <optional>
#include <vector>

class QPaintDevice;

// Prints the rows and columns of a report-style list as a ruled table, with a header above and a
// footer below, paginated to the printable area: column positions in the list's proportions
// across the printable width, the empty ruled grid down the last page.
class CListCtrlPrint : public CPrinterJob
{
public:
    enum Text { headerText, footerText, pageFormat, bodyFontName, headerFontName, footerFontName };
    static constexpr int kMaxTitle = 127;

    CListCtrlPrint();

    // What to print; a job without a list, rows or columns prints nothing.
    void SetList(PrintList list) { m_list = std::move(list); }
    // The header (first line break "\r\n" gives two lines), the footer, and the page format
    // filled with the page number and the page count ("Page %d of %d").
    void SetText(Text which, const QString& text) { m_texts[which] = text; }
    const QString& TextOf(Text which) const { return m_texts[which]; }
    void SetMarginsMm(const QMarginsF& margins) { m_marginsMm = margins; }
    // The footer's size in points (6 unless set).
    void SetFooterPoints(double points) { m_dFooterPoints = points; }
    // The size of the table's text in points (8 unless set).
    void SetBodyPoints(double points) { m_dBodyPoints = points; }
    static constexpr double kBodyPoints = 8;

    // Known once printing has begun.
    int LineHeight() const { return m_nLineHeight; }
    int RowsPerPage() const { return m_nRowsPerPage; }
    int TablePages() const { return m_nTablePages; }
    const std::vector<int>& ColumnPositions() const { return m_columnPos; }
    const QRect& TableArea() const { return m_tableArea; }

protected:
    bool OnPreparePrinting(PrintInfo& info) override;
    void OnBeginPrinting(PrintInfo& info) override;
    void OnPrint(QPainter& painter, PrintInfo& info) override;

    // The drawing rectangle without the margins.
    QRect PageArea(const PrintInfo& info) const;
    // The page number right-aligned at the top and the header text left of it; returns the
    // height the header takes.
    int DrawPageHeader(QPainter& painter, const QRect& area, int page, int pages) const;
    void DrawFooter(QPainter& painter, const QRect& area) const;
    int FooterAreaHeight() const { return m_nFooterHeight; }
    int HeaderHeight() const { return m_nHeaderHeight; }
    const QFont& BodyFont() const { return m_bodyFont; }
    const QFont& HeaderFont() const { return m_headerFont; }
    const QFont& FooterFont() const { return m_footerFont; }
    // Width of the rules the table is drawn with on this printer.
    int RuleWidth() const { return m_nRuleWidth; }

private:
    QString PageText(int page, int pages) const;
    QRect HeaderRects(const QRect& area, int page, int pages, QRect* pageRect,
                      QRect* textRect) const;
    void DrawHeadingRow(QPainter& painter, int left, int top) const;
    void DrawRows(QPainter& painter, int left, int top, int page) const;

    std::optional<PrintList> m_list;
    std::array<QString, 6> m_texts;
    QMarginsF m_marginsMm{10, 10, 10, 10};
    double m_dFooterPoints = 6;
    double m_dBodyPoints = kBodyPoints;
    QFont m_bodyFont;
    QFont m_headerFont;
    QFont m_footerFont;
    QPaintDevice* m_pDevice = nullptr; // the printer or file the pages are drawn on
    int m_nLineHeight = 0;
    int m_nRuleWidth = 1;
    std::vector<int> m_columnPos;
    std::vector<int> m_columnFormat;
    std::vector<QString> m_columnTitle;
    int m_nColumns = 0;
    int m_nItems = 0;
    int m_nRowsPerPage = 1;
    int m_nTablePages = 0;
    int m_nFooterHeight = 0;
    int m_nHeaderHeight = 0;
    QRect m_tableArea;
};

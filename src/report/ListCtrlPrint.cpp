/*
 * Prints a PrintList as a paged, ruled table in three calls that must come in this order.
 * OnPreparePrinting copies the columns' widths, alignments and titles, and refuses a job with
 * nothing to print. OnBeginPrinting measures the fonts on the target device, turns the widths into
 * column positions across the area inside the margins, and works out the header and footer
 * heights, the rows per page, the page count and the table rectangle. OnPrint then draws each page
 * from those figures: the page header, the grey heading row, the ruled rows and the footer.
 */
#include "report/ListCtrlPrint.h"

#include "report/ListPageLayout.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

namespace {

constexpr double kMmPerInch = 25.4;
const QColor kHeadingFill(225, 225, 225);
const QColor kRule(0, 0, 0);
constexpr int kWrapLeft = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
constexpr int kWrapRight = Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap;

// Truncates: 10 mm at 1200 dpi is 10 × 1200 / 25.4 = 472.4, giving 472 units.
int ToDevice(double mm, int dpi)
{
    return static_cast<int>(mm * dpi / kMmPerInch);
}

// The list's "\r\n" line breaks as the painter knows them.
QString Lines(const QString& text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines;
}

// Keeps one horizontal flag, centre ahead of right, and drops the vertical ones: the dialog's
// AlignHCenter | AlignVCenter gives AlignHCenter.
int HorizontalAlignment(int format)
{
    if (format & Qt::AlignHCenter) return Qt::AlignHCenter;
    if (format & Qt::AlignRight) return Qt::AlignRight;
    return Qt::AlignLeft;
}

} // namespace

CListCtrlPrint::CListCtrlPrint()
{
    m_texts[bodyFontName] = QStringLiteral("Arial");
    m_texts[headerFontName] = QStringLiteral("Arial");
    m_texts[footerFontName] = QStringLiteral("Times New Roman");
}

// Returns false, so nothing is printed, when there is no list, no rows, no columns or no text
// callback; minPage is set before that check either way.
bool CListCtrlPrint::OnPreparePrinting(PrintInfo& info)
{
    info.minPage = 1;
    if (!m_list || m_list->items <= 0 || m_list->columns.empty() || !m_list->text) return false;
    m_nColumns = static_cast<int>(m_list->columns.size());
    m_nItems = m_list->items;
    // Until OnBeginPrinting this holds a leading 0 followed by each column's raw width, not
    // positions; that call reads the widths from index 1 on.
    m_columnPos.assign(1, 0);
    m_columnFormat.clear();
    m_columnTitle.clear();
    for (const PrintList::Column& column : m_list->columns) {
        m_columnPos.push_back(column.width);
        m_columnFormat.push_back(HorizontalAlignment(column.format));
        m_columnTitle.push_back(column.title.left(kMaxTitle));
    }
    return CPrinterJob::OnPreparePrinting(info);
}

QRect CListCtrlPrint::PageArea(const PrintInfo& info) const
{
    const int dpiX = info.device->logicalDpiX();
    const int dpiY = info.device->logicalDpiY();
    return info.drawRect.adjusted(
        ToDevice(m_marginsMm.left(), dpiX), ToDevice(m_marginsMm.top(), dpiY),
        -ToDevice(m_marginsMm.right(), dpiX), -ToDevice(m_marginsMm.bottom(), dpiY));
}

void CListCtrlPrint::OnBeginPrinting(PrintInfo& info)
{
    m_pDevice = info.device;
    m_bodyFont = QFont(m_texts[bodyFontName]);
    m_bodyFont.setPointSizeF(m_dBodyPoints);
    m_headerFont = QFont(m_texts[headerFontName]);
    m_headerFont.setPointSizeF(12);
    m_footerFont = QFont(m_texts[footerFontName]);
    m_footerFont.setPointSizeF(m_dFooterPoints);
    // One unit per 300 dpi, and at least one: 1200 dpi gives 4, 96 dpi gives 1.
    m_nRuleWidth = std::max(1, m_pDevice->logicalDpiX() / 300);

    const QFontMetrics body(m_bodyFont, m_pDevice);
    // Each table line is the height of one body-font line plus 4 units.
    m_nLineHeight = body.size(Qt::TextSingleLine, QStringLiteral("X")).height() + 4;

    const QRect area = PageArea(info);
    std::vector<int> widths(m_columnPos.begin() + 1, m_columnPos.end());
    m_columnPos = listprint::ColumnPositions(widths, area.width());
    // Widths that add up to nothing give no positions; zeros in their place keep one position per
    // column edge, so the drawing code's indexes stay in range.
    if (m_columnPos.empty()) m_columnPos.assign(widths.size() + 1, 0);

    // The page number is measured at its widest: there are never more pages than rows.
    m_nHeaderHeight = HeaderRects(area, m_nItems, m_nItems, nullptr, nullptr).height();
    const QFontMetrics footer(m_footerFont, m_pDevice);
    // Measured by wrapping the footer across the whole area width, plus 2 units.
    m_nFooterHeight = footer.boundingRect(area, kWrapLeft, Lines(m_texts[footerText])).height() + 2;
    // One line height is kept for the heading row between the header and the rows.
    const int tableHeight = area.height() - m_nHeaderHeight - m_nLineHeight - m_nFooterHeight;
    m_nRowsPerPage = listprint::RowsPerPage(tableHeight, m_nLineHeight);
    m_nTablePages = listprint::PageCount(m_nItems, m_nRowsPerPage);
    info.maxPage = m_nTablePages;
    // The rows start one unit below the heading row, and each row is a line plus one unit for its
    // rule.
    m_tableArea = QRect(area.left(), area.top() + m_nHeaderHeight + m_nLineHeight + 1, area.width(),
                        m_nRowsPerPage * (m_nLineHeight + 1));
}

// Fills the first "%d" with the page and the next with the count: "Page %d of %d" with 2 and 5
// gives "Page 2 of 5". A format with one "%d" gets only the page; one with none is left as it is.
QString CListCtrlPrint::PageText(int page, int pages) const
{
    QString format = m_texts[pageFormat];
    // The format's two numbers in order, as the program's "%d" formats always had them.
    const int first = static_cast<int>(format.indexOf(QStringLiteral("%d")));
    if (first >= 0) format.replace(first, 2, QString::number(page));
    const int second = static_cast<int>(format.indexOf(QStringLiteral("%d")));
    if (second >= 0) format.replace(second, 2, QString::number(pages));
    return format;
}

// Places the page number right-aligned at the top, wraps the header text in the width left of it,
// and returns the area's full width at the taller of the two; an empty text leaves a zero-size
// rectangle at its corner.
QRect CListCtrlPrint::HeaderRects(const QRect& area, int page, int pages, QRect* pageRect,
                                  QRect* textRect) const
{
    const QFontMetrics metrics(m_headerFont, m_pDevice);
    QRect number(area.topRight(), area.topRight());
    if (!m_texts[pageFormat].isEmpty())
        number = metrics.boundingRect(area, kWrapRight, PageText(page, pages));
    QRect text(area.topLeft(), area.topLeft());
    if (!m_texts[headerText].isEmpty()) {
        const QRect room(area.left(), area.top(), area.width() - number.width(), area.height());
        text = metrics.boundingRect(room, kWrapLeft, Lines(m_texts[headerText]));
    }
    if (pageRect) *pageRect = number;
    if (textRect) *textRect = text;
    return QRect(area.left(), area.top(), area.width(), std::max(number.height(), text.height()));
}

int CListCtrlPrint::DrawPageHeader(QPainter& painter, const QRect& area, int page, int pages) const
{
    QRect number;
    QRect text;
    const QRect header = HeaderRects(area, page, pages, &number, &text);
    painter.setFont(m_headerFont);
    painter.setPen(Qt::black);
    if (!m_texts[pageFormat].isEmpty()) painter.drawText(area, kWrapRight, PageText(page, pages));
    if (!m_texts[headerText].isEmpty()) {
        const QRect room(area.left(), area.top(), area.width() - number.width(), area.height());
        painter.drawText(room, kWrapLeft, Lines(m_texts[headerText]));
    }
    return header.height();
}

// The footer's rectangle is the last m_nFooterHeight units of the area, and the text is drawn from
// its top downward.
void CListCtrlPrint::DrawFooter(QPainter& painter, const QRect& area) const
{
    if (m_texts[footerText].isEmpty()) return;
    QRect footer = area;
    footer.setTop(area.bottom() - m_nFooterHeight);
    painter.setFont(m_footerFont);
    painter.setPen(Qt::black);
    painter.drawText(footer, kWrapLeft, Lines(m_texts[footerText]));
}

void CListCtrlPrint::DrawHeadingRow(QPainter& painter, int left, int top) const
{
    const int right = left + m_columnPos.back();
    painter.setFont(m_bodyFont);
    painter.setPen(QPen(kRule, m_nRuleWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(left, top, right - left, m_nLineHeight));
    // Text keeps two rule widths away from each side of its cell.
    const int pad = 2 * m_nRuleWidth;
    for (int c = 0; c < m_nColumns; ++c) {
        const QRect cell(left + m_columnPos[static_cast<size_t>(c)], top,
                         m_columnPos[static_cast<size_t>(c) + 1] -
                             m_columnPos[static_cast<size_t>(c)],
                         m_nLineHeight);
        painter.setBrush(kHeadingFill);
        painter.drawRect(cell);
        painter.drawText(cell.adjusted(pad, 0, -pad, 0),
                         m_columnFormat[static_cast<size_t>(c)] | Qt::AlignVCenter,
                         m_columnTitle[static_cast<size_t>(c)]);
    }
    painter.setBrush(Qt::NoBrush);
}

// Each row draws only its cells' left and top rules and the row's right edge, so the grid is
// closed with one bottom line. With 40 rows a page and 100 items, page 3 starts at row 80, fills
// 20 rows and rules 40, the last 20 as an empty grid.
void CListCtrlPrint::DrawRows(QPainter& painter, int left, int top, int page) const
{
    const listprint::PageRows rows = listprint::RowsOfPage(page, m_nRowsPerPage, m_nItems);
    const int right = left + m_columnPos.back();
    const int pitch = m_nLineHeight + 1;
    const int pad = 2 * m_nRuleWidth;
    painter.setFont(m_bodyFont);
    painter.setPen(QPen(kRule, m_nRuleWidth));
    for (int r = 0; r < rows.ruled; ++r) {
        const int y = top + r * pitch;
        for (int c = 0; c < m_nColumns; ++c) {
            const int x0 = left + m_columnPos[static_cast<size_t>(c)];
            const int x1 = left + m_columnPos[static_cast<size_t>(c) + 1];
            if (r < rows.filled)
                painter.drawText(QRect(x0 + pad, y, x1 - x0 - 2 * pad, m_nLineHeight),
                                 m_columnFormat[static_cast<size_t>(c)] | Qt::AlignVCenter,
                                 m_list->text(rows.first + r, c));
            painter.drawLine(x0, y, x0, y + pitch);
            painter.drawLine(x0, y, x1, y);
        }
        painter.drawLine(right, y, right, y + pitch);
    }
    // The line that closes the table.
    const int bottom = top + rows.ruled * pitch;
    painter.drawLine(left, bottom, right, bottom);
}

void CListCtrlPrint::OnPrint(QPainter& painter, PrintInfo& info)
{
    const QRect area = PageArea(info);
    // A transparent background keeps drawn text from painting a box over the rules.
    painter.setBackgroundMode(Qt::TransparentMode);
    DrawPageHeader(painter, area, info.currentPage, info.maxPage);
    // Where the measurement put the table: the page number measured at its widest leaves the
    // header text its narrowest room, so the header drawn is never taller.
    DrawHeadingRow(painter, area.left(), area.top() + m_nHeaderHeight);
    DrawRows(painter, area.left(), m_tableArea.top(), info.currentPage);
    DrawFooter(painter, area);
}

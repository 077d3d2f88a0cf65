/*
 * Prints a panel's settings as a report: the list-printing base prints the table pages first, then
 * curve pages follow. The first curve page plots every channel together above a legend table; the
 * pages after it plot kPlotsPerPage channels each, drawing every channel's section sum and its
 * total. OnPreparePrinting sizes the table's columns, OnBeginPrinting shrinks the table's text to
 * fit and adds the curve pages to the page count, OnPrint sends each page to the table or to the
 * curve drawing, and OnEndPrinting releases the graph. A single CFStatic graph, created in
 * OnBeginPrinting, renders every plot. Before each plot a scratch CAudio_Data of copied channels
 * is attached to it, and it is detached again after drawing.
 */
#include "report/CurveReport.h"

#include "device/PanelFamily.h"
#include "model/Audio_Data.h"
#include "response/ResponseGrid.h"
#include "response/graph/FStatic.h"
#include "response/graph/GraphMath.h"

#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Mm converts millimetres to device pixels through the device's logical DPI.
constexpr double kMmPerInch = 25.4;
// The legend prints at most this many channels, which is the length of both colour tables together
// (4 + 8).
constexpr int kLegendRows = 12;

// Curve colours that read on white paper, one per channel: inputs A to D, outputs 1 to 8.
constexpr CurveColour kInputColours[] = {
    {214, 39, 40}, {184, 134, 11}, {44, 160, 44}, {23, 150, 180}};
constexpr CurveColour kOutputColours[] = {{31, 119, 180}, {255, 127, 14},  {148, 103, 189},
                                          {140, 86, 75},  {227, 119, 194}, {90, 90, 90},
                                          {128, 128, 0},  {20, 40, 120}};
// The sections' sum without the gain, under the total.
constexpr CurveColour kSumColour{165, 165, 165};
const QColor kTitleText(20, 20, 20);
const QColor kQuietText(90, 90, 90);
const QColor kRule(150, 150, 150);
constexpr int kZeroDbGain = 400;
// The table's text shrinks to fit the page down to this size; the padding of its cells does not
// shrink with it, hence the margin.
constexpr double kLeastBodyPoints = 5;
// The computed size is scaled by a further 0.95 so that the unscaled cell padding still fits.
constexpr double kFitMargin = 0.95;

QColor ToQColor(CurveColour c)
{
    return QColor(c.red, c.green, c.blue);
}

struct AxisMark
{
    int gridIndex; // index into the graph's grid lines; -1: the plot's right edge (20 kHz)
    const char* text;
};
// Labels are placed on the graph's own vertical grid lines by index, so they land where the graph
// draws those lines. The 20 kHz label has no grid index and goes at the plot's right edge.
constexpr AxisMark kFrequencyMarks[] = {{0, "20"},   {3, "50"},  {8, "100"}, {9, "200"},
                                        {12, "500"}, {17, "1k"}, {18, "2k"}, {21, "5k"},
                                        {26, "10k"}, {-1, "20k"}};
// Index j / 2 labels horizontal line j in DrawAxes, for j = 0, 2, ... 12.
constexpr const char* kLevelMarks[] = {"+20 dB", "+10 dB", "0 dB",  "-10 dB",
                                       "-20 dB", "-30 dB", "-40 dB"};

QString FromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// "L_R 80 Hz 24dB", or "Off"
QString CrossoverText(const CFilter& section)
{
    // A switched-off section prints "Off" and omits its family, frequency and slope.
    if (CReportTable::SwitchedOff(section)) return QStringLiteral("Off");
    return FromStd(section.FamilyText() + " " + section.FreqText() + " Hz " +
                   section.CrossoverSlopeText());
}

QFont Font(double points, bool bold = false)
{
    // Sizes are set in points, so the text keeps its size on any printer resolution.
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace

// One printed channel: its place among the inputs or outputs, the table's heading for it, a
// pointer into m_data and its curve colour.
struct CCurveReport::Channel
{
    bool input;
    int index;
    QString heading;
    const CAudio_Channel* record;
    CurveColour colour;
};

// m_data is a copy of `data` owned by the report, so the channels that Channel points into stay
// valid for the whole print job.
CCurveReport::CCurveReport(const CAudio_Data& data, const PanelFamily& family,
                           const QString& fileName, const QDate& date)
    : m_table(data, family, ReportLayout::customer), m_family(family),
      m_data(std::make_unique<CAudio_Data>(data))
{
    SetList(PrintListOf(m_table));
    SetText(headerText, QString::fromStdString(m_table.Header()));
    SetText(pageFormat, QStringLiteral("Page %d of %d"));
    SetText(footerText,
            QStringLiteral("File: %1      Date: %2").arg(fileName, date.toString(Qt::ISODate)));
    SetFooterPoints(8);
    SetDocName(QStringLiteral("VRK report with curves"));
}

CCurveReport::~CCurveReport() = default;

// One overview page plus the channels divided by kPlotsPerPage, rounded up. For example, 12
// channels at 3 per page give 1 + 4 = 5 pages.
int CCurveReport::CurvePages(const PanelFamily& family)
{
    const int channels = family.inputs + family.outputs;
    return 1 + (channels + kPlotsPerPage - 1) / kPlotsPerPage;
}

int CCurveReport::ChannelCount() const
{
    return m_family.inputs + m_family.outputs;
}

// Indexes run over the inputs first and then the outputs. With 4 inputs, index 5 is output k = 1,
// and its heading is row 6 of the table.
CCurveReport::Channel CCurveReport::ChannelAt(int index) const
{
    const bool input = index < m_family.inputs;
    const int k = input ? index : index - m_family.inputs;
    return {input, k, QString::fromStdString(m_table.Heading(index + 1)),
            &m_data->Channel(input, k), input ? kInputColours[k] : kOutputColours[k]};
}

// The copy goes into a scratch CAudio_Data. Callers then change its gain and colour, and m_data is
// left untouched.
CAudio_Channel& CCurveReport::CopyInto(CAudio_Data& curves, const Channel& channel, int slot) const
{
    if (channel.input) {
        curves.Input(slot).CopyFrom(m_data->Input(channel.index));
        return curves.Input(slot);
    }
    curves.Output(slot).CopyFrom(m_data->Output(channel.index));
    return curves.Output(slot);
}

// m_pDevice is set in OnBeginPrinting, so Mm is valid only from then on. At 300 dpi, 1 mm gives
// 300 / 25.4 = 11.8, which truncates to 11.
int CCurveReport::Mm(double mm) const
{
    return static_cast<int>(mm * m_pDevice->logicalDpiY() / kMmPerInch);
}

bool CCurveReport::OnPreparePrinting(PrintInfo& info)
{
    // Each column as wide as its widest text (with the cell's padding) at the table's size, so
    // that no name or label is cut; the list printer spreads the columns over the page in these
    // proportions.
    QFont body(TextOf(bodyFontName));
    body.setPointSizeF(kBodyPoints);
    const QFontMetricsF metrics(body, info.device);
    // The padding is 4 pixels for every full 300 dpi, with a minimum of 4, plus one average
    // character. At 600 dpi it is 8 pixels plus one character.
    const double padding =
        4.0 * std::max(1, info.device->logicalDpiX() / 300) + metrics.averageCharWidth();
    // The list is rebuilt from the table each time, so the widths never add to those of an earlier
    // print.
    PrintList list = PrintListOf(m_table);
    m_dTableWidth = 0;
    for (int c = 0; c < m_table.ColumnCount(); ++c) {
        auto& column = list.columns[static_cast<size_t>(c)];
        double widest = metrics.horizontalAdvance(column.title);
        for (int r = 0; r < m_table.RowCount(); ++r)
            widest = std::max(widest, metrics.horizontalAdvance(FromStd(m_table.Cell(r, c))));
        column.width = static_cast<int>(std::ceil(widest + padding));
        // m_dTableWidth, the total of all columns, is compared with the page's width in
        // OnBeginPrinting.
        m_dTableWidth += column.width;
    }
    SetList(std::move(list));
    return CListCtrlPrint::OnPreparePrinting(info);
}

void CCurveReport::OnBeginPrinting(PrintInfo& info)
{
    // A table wider than the page prints in a smaller size rather than cutting its texts.
    const double room = PageArea(info).width();
    // For example, a table 3000 pixels wide on 2000 pixels of room prints at kBodyPoints × 0.95 ×
    // 2000 / 3000, about 63% of the normal size, and never below 5 points.
    SetBodyPoints(m_dTableWidth > room
                      ? std::max(kLeastBodyPoints, kBodyPoints * kFitMargin * room / m_dTableWidth)
                      : kBodyPoints);
    // The body size is set before the base call, so the table pages counted there, kept next in
    // m_nTablePages, match the size that is printed.
    CListCtrlPrint::OnBeginPrinting(info);
    m_pDevice = info.device;
    m_nTablePages = info.maxPage;
    info.maxPage = m_nTablePages + CurvePages(m_family);
    m_nPlots = 0;
    // One graph serves every plot of the job. Its look is fixed here for white paper.
    m_graph = std::make_unique<CFStatic>();
    GraphLook paper;
    paper.background = Qt::white;
    paper.border = QColor(60, 60, 60);
    paper.majorGrid = QColor(175, 175, 175);
    paper.minorGrid = QColor(225, 225, 225);
    paper.axisText = kQuietText;
    paper.handleText = Qt::black;
    // Line widths are at least one pixel. At 300 dpi, 0.1 mm would be 1.18 pixels, which truncates
    // to 1.
    paper.lineWidth = std::max(1, Mm(0.1));
    paper.curveWidth = std::max(1, Mm(0.4));
    m_graph->SetLook(paper);
}

void CCurveReport::OnEndPrinting(PrintInfo& info)
{
    m_graph.reset();
    CListCtrlPrint::OnEndPrinting(info);
}

QRect CCurveReport::BodyArea(QPainter& painter, const PrintInfo& info)
{
    const QRect area = PageArea(info);
    // The header's height sets the rule 1.5 mm below it. The body starts 4 mm under the rule and
    // ends 3 mm above the footer area.
    const int header = DrawPageHeader(painter, area, info.currentPage, info.maxPage);
    DrawFooter(painter, area);
    // A rule under the header, as the table pages have their heading row there.
    const int ruleY = area.top() + header + Mm(1.5);
    painter.setPen(QPen(kRule, RuleWidth()));
    painter.drawLine(area.left(), ruleY, area.right(), ruleY);
    return QRect(area.left(), ruleY + Mm(4), area.width(),
                 area.bottom() - FooterAreaHeight() - Mm(3) - (ruleY + Mm(4)));
}

void CCurveReport::OnPrint(QPainter& painter, PrintInfo& info)
{
    // With 2 table pages, page 3 is the overview and page 4 holds channels from 0; with 5 it would
    // hold channels from kPlotsPerPage.
    if (info.currentPage <= m_nTablePages) {
        CListCtrlPrint::OnPrint(painter, info);
        return;
    }
    painter.setBackgroundMode(Qt::TransparentMode);
    const QRect body = BodyArea(painter, info);
    const int curvePage = info.currentPage - m_nTablePages;
    if (curvePage == 1)
        PrintOverview(painter, body);
    else
        PrintChannels(painter, body, (curvePage - 2) * kPlotsPerPage);
}

// Returns the height taken from the area's top: the title, then the word-wrapped subtitle when
// there is one, each followed by 1 mm.
int CCurveReport::DrawTitle(QPainter& painter, const QRect& area, const QString& title,
                            const QString& subtitle)
{
    painter.setPen(kTitleText);
    painter.setFont(Font(12, true));
    const QRect titleRect = painter.boundingRect(area, Qt::AlignLeft | Qt::AlignTop, title);
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, title);
    int y = titleRect.bottom() + Mm(1);
    if (!subtitle.isEmpty()) {
        painter.setPen(kQuietText);
        painter.setFont(Font(8.5));
        const QRect room(area.left(), y, area.width(), area.bottom() - y);
        const QRect sub = painter.boundingRect(room, Qt::AlignLeft | Qt::TextWordWrap, subtitle);
        painter.drawText(room, Qt::AlignLeft | Qt::TextWordWrap, subtitle);
        y = sub.bottom() + Mm(1);
    }
    return y - area.top();
}

void CCurveReport::PrintOverview(QPainter& painter, const QRect& body)
{
    const int titleHeight =
        DrawTitle(painter, body, QStringLiteral("Frequency response of all channels"),
                  QStringLiteral("Each channel's equaliser and crossover sections summed, moved "
                                 "by its gain; 20 Hz to 20 kHz, +20 dB to -40 dB."));
    // Each channel goes into its own slot (input or output number channel.index), so all channels
    // are shown together in one document.
    CAudio_Data curves;
    for (int c = 0; c < ChannelCount(); ++c) {
        const Channel channel = ChannelAt(c);
        CAudio_Channel& shown = CopyInto(curves, channel, channel.index);
        shown.SetShown(1);
        shown.SetCurveColour(channel.colour);
    }
    const int axisLeft = Mm(12);
    const QRect plot(body.left() + axisLeft, body.top() + titleHeight + Mm(4),
                     body.width() - axisLeft - Mm(4), body.height() * 45 / 100);
    DrawPlot(painter, plot, curves);
    const int legendTop = plot.bottom() + Mm(14);
    DrawLegendTable(painter,
                    QRect(body.left(), legendTop, body.width(), body.bottom() - legendTop));
}

void CCurveReport::DrawLegendTable(QPainter& painter, const QRect& area)
{
    struct ColumnSpec
    {
        const char* title;
        int widthMm;
    };
    constexpr ColumnSpec kColumns[] = {{"", 12},          {"Channel", 18}, {"Name", 24},
                                       {"Gain", 18},      {"Delay", 20},   {"Polarity", 18},
                                       {"High-pass", 40}, {"Low-pass", 40}};
    painter.setFont(Font(8.5, true));
    // Rows are 1.5 lines of the bold font, measured on the printing device.
    const int rowHeight = QFontMetrics(painter.font(), m_pDevice).height() * 3 / 2;
    // A column's x is the sum of the widths of the columns before it.
    auto cellRect = [&](int column, int y) {
        int x = area.left();
        for (int c = 0; c < column; ++c)
            x += Mm(kColumns[c].widthMm);
        return QRect(x, y, Mm(kColumns[column].widthMm), rowHeight);
    };
    int y = area.top();
    painter.setPen(kTitleText);
    for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c)
        painter.drawText(cellRect(c, y), Qt::AlignLeft | Qt::AlignVCenter, kColumns[c].title);
    y += rowHeight;
    painter.setPen(QPen(kRule, RuleWidth()));
    painter.drawLine(area.left(), y, area.right(), y);
    painter.setFont(Font(8.5));
    for (int c = 0; c < ChannelCount() && c < kLegendRows; ++c) {
        const Channel channel = ChannelAt(c);
        const CAudio_Channel& record = *channel.record;
        const QRect swatch = cellRect(0, y);
        painter.setPen(QPen(ToQColor(channel.colour), Mm(0.8)));
        painter.drawLine(swatch.left() + Mm(1), swatch.center().y(), swatch.right() - Mm(3),
                         swatch.center().y());
        painter.setPen(kTitleText);
        // These seven texts fill columns 1 to 7; column 0 holds the colour swatch. Inputs have no
        // crossover and print "-".
        const QString texts[] = {
            channel.heading,
            QString::fromStdString(record.NameText()),
            QString::fromStdString(record.GainText()) + " dB",
            QString::fromStdString(record.DelayText()) + " ms",
            QString::fromStdString(record.PolarityText()) + (record.On() ? "" : "  muted"),
            channel.input ? QStringLiteral("-")
                          : CrossoverText(m_data->Output(channel.index).HighPass()),
            channel.input ? QStringLiteral("-")
                          : CrossoverText(m_data->Output(channel.index).LowPass()),
        };
        for (int t = 0; t < static_cast<int>(std::size(texts)); ++t)
            painter.drawText(cellRect(t + 1, y), Qt::AlignLeft | Qt::AlignVCenter, texts[t]);
        y += rowHeight;
        painter.setPen(QPen(kRule.lighter(130), RuleWidth()));
        painter.drawLine(area.left(), y, area.right(), y);
    }
}

void CCurveReport::PrintChannels(QPainter& painter, const QRect& body, int firstChannel)
{
    // The body is split evenly among the slots. Each block stops 6 mm short, leaving a gap before
    // the next block.
    const int blockHeight = body.height() / kPlotsPerPage;
    // The last page stops at the last channel and may hold fewer plots.
    for (int slot = 0; slot < kPlotsPerPage && firstChannel + slot < ChannelCount(); ++slot) {
        const QRect block(body.left(), body.top() + slot * blockHeight, body.width(),
                          blockHeight - Mm(6));
        DrawChannel(painter, block, ChannelAt(firstChannel + slot));
    }
}

void CCurveReport::DrawChannel(QPainter& painter, const QRect& block, const Channel& channel)
{
    const CAudio_Channel& record = *channel.record;
    QString title = QStringLiteral("Response of %1").arg(channel.heading);
    if (!record.NameText().empty())
        title += QStringLiteral("  \u2013  ") + FromStd(record.NameText());
    QString details = QStringLiteral("Gain %1 dB    Delay %2 ms    Polarity %3%4")
                          .arg(FromStd(record.GainText()), FromStd(record.DelayText()),
                               FromStd(record.PolarityText()),
                               record.On() ? QString() : QStringLiteral("    muted"));
    if (!channel.input) {
        const CAudio_OutData& output = m_data->Output(channel.index);
        details += QStringLiteral("    High-pass %1    Low-pass %2")
                       .arg(CrossoverText(output.HighPass()), CrossoverText(output.LowPass()));
    }
    const int titleHeight = DrawTitle(painter, block, title, details);

    // The channel twice: its sections' sum at 0 dB gain under its total with gain.
    CAudio_Data curves;
    // Both copies are the same channel, in slots 0 and 1. The sum's gain is set to kZeroDbGain and
    // it is drawn in grey, so only the total carries the channel's gain.
    CAudio_Channel& sum = CopyInto(curves, channel, 0);
    CAudio_Channel& total = CopyInto(curves, channel, 1);
    sum.SetGain(kZeroDbGain);
    sum.SetCurveColour(kSumColour);
    total.SetCurveColour(channel.colour);
    sum.SetShown(1);
    total.SetShown(1);

    const int axisLeft = Mm(12);
    const int keyHeight = Mm(6);
    const QRect plot(block.left() + axisLeft, block.top() + titleHeight + Mm(2),
                     block.width() - axisLeft - Mm(4),
                     block.height() - titleHeight - Mm(2) - Mm(7) - keyHeight);
    DrawPlot(painter, plot, curves);
    ++m_nPlots;
    const int keyY = plot.bottom() + Mm(7) + keyHeight / 2;
    DrawKey(painter, plot.left(), keyY, ToQColor(kSumColour),
            QStringLiteral("sum of the sections"));
    DrawKey(painter, plot.left() + Mm(50), keyY, ToQColor(channel.colour),
            QStringLiteral("total with gain (%1 dB)").arg(FromStd(record.GainText())));
}

void CCurveReport::DrawKey(QPainter& painter, int x, int y, const QColor& colour,
                           const QString& text)
{
    painter.setPen(QPen(colour, Mm(0.8)));
    painter.drawLine(x, y, x + Mm(8), y);
    painter.setPen(kTitleText);
    painter.setFont(Font(8));
    const QFontMetrics metrics(painter.font(), m_pDevice);
    // The baseline is moved half of (ascent − descent) below y, which centres the text's body on
    // the key's line.
    painter.drawText(QPoint(x + Mm(10), y + metrics.ascent() / 2 - metrics.descent() / 2), text);
}

void CCurveReport::DrawPlot(QPainter& painter, const QRect& plot, CAudio_Data& curves)
{
    // The graph control sized so that its plot area is exactly `plot`.
    const PlotRect inner = graph::PlotAreaOf({0, 0, 1000, 1000});
    m_graph->resize(plot.width() + 1000 - inner.Width(), plot.height() + 1000 - inner.Height());
    // `curves` belongs to the caller, so it is detached below before this method returns.
    m_graph->AttachDocument(&curves);
    m_graph->SetMode(CFStatic::overview);
    m_graph->SetupPlot();
    m_graph->NotifyTimer().stop();
    painter.save();
    // The plot's frame lies on its edges: the clip leaves room for the frame's width.
    const int frame = m_graph->Look().lineWidth;
    painter.setClipRect(plot.adjusted(-frame, -frame, frame, frame));
    // The translation moves the graph's plot origin onto the page plot's top-left corner.
    painter.translate(plot.left() - inner.left, plot.top() - inner.top);
    m_graph->RenderPlot(painter);
    painter.restore();
    m_graph->AttachDocument(nullptr);
    DrawAxes(painter, plot);
}

void CCurveReport::DrawAxes(QPainter& painter, const QRect& plot)
{
    painter.setFont(Font(7));
    painter.setPen(kQuietText);
    const QFontMetrics metrics(painter.font(), m_pDevice);
    const int gap = Mm(1.2);
    const PlotRect& graphPlot = m_graph->Plot();
    const auto& gridX = m_graph->GridPos();
    for (const AxisMark& mark : kFrequencyMarks) {
        // Grid positions are given in the graph's own coordinates, so they are taken relative to
        // the graph's plot left and then shifted onto the page plot.
        const int x =
            mark.gridIndex < 0
                ? plot.left() + plot.width()
                : plot.left() + gridX[static_cast<size_t>(mark.gridIndex)] - graphPlot.left;
        const int w = metrics.horizontalAdvance(mark.text);
        painter.drawText(QPoint(x - w / 2, plot.bottom() + gap + metrics.ascent()), mark.text);
    }
    // "Hz" is right-aligned one line below the frequency labels.
    painter.drawText(QPoint(plot.right() - metrics.horizontalAdvance("Hz"),
                            plot.bottom() + gap + metrics.ascent() + metrics.height()),
                     QStringLiteral("Hz"));
    // Every second horizontal line is labelled, with the text right-aligned a small gap to the
    // left of the plot.
    for (int j = 0; j <= 12; j += 2) {
        const int y = plot.top() + graph::HorizontalLineY(graphPlot, j) - graphPlot.top;
        const QString text = kLevelMarks[j / 2];
        const int w = metrics.horizontalAdvance(text);
        painter.drawText(QPoint(plot.left() - gap - w, y + metrics.ascent() / 2), text);
    }
}

/*
 * Keeps at most one measurement per input and output channel and draws it over the graph's plot
 * together with a target, the channel's predicted response, a preview of a fit, a level axis and a
 * legend. Inside const methods it fills caches as needed and reuses them: grid resamplings per
 * smoothing, columns per plot width, and grid x positions per width. Replacing or clearing a
 * channel's entry discards that entry's caches and any preview for that channel. Draw resolves
 * these caches in order: the unsmoothed grid for the axis, the smoothed grid for the prediction,
 * and the columns before they are drawn unsmoothed.
 */
#include "response/graph/MeasurementOverlay.h"

#include "measure/ChannelFit.h"
#include "model/Audio_Channel.h"
#include "response/graph/FStatic.h"

#include <QFontMetrics>
#include <QLine>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace {

// Picks the index in an entry's grids array. Unsmoothed is index 0, the same index Draw fills for
// the axis, so both share one resampling.
size_t SmoothingSlot(Smoothing smoothing)
{
    switch (smoothing) {
    case Smoothing::third:
        return 1;
    case Smoothing::sixth:
        return 2;
    case Smoothing::twelfth:
        return 3;
    case Smoothing::none:
        break;
    }
    return 0;
}

// A curve two pixels thick as two one-pixel lines: thin lines take the painter's fast path,
// a wide pen goes through the stroker, which alone costs more than the rest of the repaint.
void DrawThick(QPainter& p, const QPolygon& line, const QColor& colour, Qt::PenStyle style)
{
    p.setPen(QPen(colour, 1, style));
    p.drawPolyline(line);
    p.drawPolyline(line.translated(0, 1));
}

} // namespace

QString SmoothingName(Smoothing smoothing)
{
    if (smoothing == Smoothing::none) return QStringLiteral("unsmoothed");
    // The enumerator's integer value serves as the denominator, so a value of 6 reads "1/6 oct".
    return QStringLiteral("1/%1 oct").arg(static_cast<int>(smoothing));
}

QPolygon CMeasurementOverlay::GridPolygon(const GridCurve& levels, const PlotRect& plot,
                                          int axisTop) const
{
    // Grid x positions are kept relative to the plot's left edge and are recomputed only when the
    // plot width changes.
    if (m_gridXWidth != plot.Width()) {
        for (size_t i = 0; i < kGridCount; ++i)
            m_gridX[i] = FreqToX(kGridFreqs[i], plot.Width());
        m_gridXWidth = plot.Width();
    }
    QPolygon line(kGridCount);
    for (int i = 0; i < kGridCount; ++i) {
        const auto k = static_cast<size_t>(i);
        line.setPoint(i, plot.left + m_gridX[k], graph::SplToY(levels[k], axisTop, plot));
    }
    return line;
}

const CMeasurementOverlay::Entry* CMeasurementOverlay::Slot(bool input, int channel) const
{
    if (channel < 0) return nullptr;
    const auto k = static_cast<size_t>(channel);
    // Returns null for a negative or out-of-range channel and for an empty slot alike.
    if (input) return k < m_inputs.size() && m_inputs[k] ? &*m_inputs[k] : nullptr;
    return k < m_outputs.size() && m_outputs[k] ? &*m_outputs[k] : nullptr;
}

std::optional<CMeasurementOverlay::Entry>* CMeasurementOverlay::SlotRef(bool input, int channel)
{
    if (channel < 0) return nullptr;
    const auto k = static_cast<size_t>(channel);
    // Unlike Slot, this returns empty slots too, so Set can fill them. Channels beyond the array
    // still give null, and Set and Clear then do nothing.
    if (input) return k < m_inputs.size() ? &m_inputs[k] : nullptr;
    return k < m_outputs.size() ? &m_outputs[k] : nullptr;
}

void CMeasurementOverlay::Set(bool input, int channel, Measurement measurement,
                              const std::string& source)
{
    std::optional<Entry>* slot = SlotRef(input, channel);
    if (!slot) return;
    // Emplacing builds a fresh Entry, so the previous measurement's cached grids and columns are
    // dropped with it.
    slot->emplace();
    (*slot)->source = source;
    (*slot)->measurement = std::move(measurement);
    // A preview was fitted to the measurement being replaced, so it no longer applies.
    if (m_preview && m_preview->input == input && m_preview->channel == channel) ClearPreview();
}

void CMeasurementOverlay::Clear(bool input, int channel)
{
    if (std::optional<Entry>* slot = SlotRef(input, channel)) slot->reset();
    if (m_preview && m_preview->input == input && m_preview->channel == channel) ClearPreview();
}

std::string CMeasurementOverlay::Source(bool input, int channel) const
{
    const Entry* entry = Slot(input, channel);
    return entry ? entry->source : std::string();
}

const Measurement* CMeasurementOverlay::MeasurementOf(bool input, int channel) const
{
    const Entry* entry = Slot(input, channel);
    return entry ? &entry->measurement : nullptr;
}

const GridMeasurement* CMeasurementOverlay::OnGrid(bool input, int channel) const
{
    const Entry* entry = Slot(input, channel);
    if (!entry) return nullptr;
    std::optional<GridMeasurement>& grid = entry->grids[SmoothingSlot(m_smoothing)];
    // The grid is computed on first use for the current smoothing and reused until Set replaces
    // the entry.
    if (!grid) grid = MeasurementOnGrid(entry->measurement, m_smoothing);
    return &*grid;
}

std::optional<GridCurve> CMeasurementOverlay::Predicted(bool input, int channel,
                                                        const CAudio_Channel& record) const
{
    const GridMeasurement* grid = OnGrid(input, channel);
    if (!grid) return std::nullopt;
    return PredictedResponse(grid->levels, record);
}

void CMeasurementOverlay::SetTarget(const std::optional<GridCurve>& target, const std::string& name)
{
    m_bTargetFromFile = target.has_value();
    m_target = target.value_or(GridCurve{});
    m_targetName = target ? name : std::string("flat");
}

void CMeasurementOverlay::SetRange(double lowHz, double highHz)
{
    m_lowHz = lowHz;
    m_highHz = highHz;
}

void CMeasurementOverlay::SetPreview(bool input, int channel, const GridCurve& predicted)
{
    m_preview = Preview{input, channel, predicted};
}

const std::vector<graph::ColumnSpan>& CMeasurementOverlay::Columns(bool input, int channel,
                                                                   int plotWidth) const
{
    // An empty static vector lets callers get a valid reference even when the channel has no
    // measurement.
    static const std::vector<graph::ColumnSpan> kNone;
    const Entry* entry = Slot(input, channel);
    if (!entry) return kNone;
    // Columns are decimated again only when the plot width differs from the width they were made
    // for.
    if (entry->columnsWidth != plotWidth) {
        entry->columns = graph::DecimateToColumns(entry->measurement.freqs,
                                                  entry->measurement.levels, plotWidth);
        entry->columnsWidth = plotWidth;
    }
    return entry->columns;
}

// Draws the unsmoothed measurement with one vertical span per pixel column, from its lowest to its
// highest level. A connector runs from the previous column's last level to this column's first,
// and everything goes out in one drawLines call. This reads entry.columns as they are, so Columns
// must have been called for the current width first.
void CMeasurementOverlay::DrawMeasured(QPainter& p, const PlotRect& plot, const Entry& entry,
                                       int axisTop) const
{
    p.setPen(QPen(m_colours.measured, 1));
    const std::vector<graph::ColumnSpan>& columns = entry.columns;
    QVector<QLine> lines;
    lines.reserve(static_cast<qsizetype>(2 * columns.size()));
    auto y = [&](double level) { return graph::SplToY(level, axisTop, plot); };
    const graph::ColumnSpan* previous = nullptr;
    for (const graph::ColumnSpan& column : columns) {
        const int x = plot.left + column.x;
        if (previous)
            lines.push_back(QLine(plot.left + previous->x, y(previous->last), x, y(column.first)));
        // A column holding a single level gets no span, only its connector.
        if (column.high != column.low) lines.push_back(QLine(x, y(column.high), x, y(column.low)));
        previous = &column;
    }
    p.drawLines(lines);
}

void CMeasurementOverlay::DrawLegend(QPainter& p, const PlotRect& plot,
                                     const std::vector<QString>& texts,
                                     const std::vector<QColor>& colours,
                                     const GraphLook& look) const
{
    const QFontMetrics metrics = p.fontMetrics();
    int widest = 0;
    for (const QString& text : texts)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    constexpr int kSample = 18;
    const int lineHeight = metrics.height();
    const int left = plot.left + 6;
    const int right = left + kSample + 10 + widest;
    const int top = plot.top + 3;
    p.setPen(Qt::NoPen);
    p.setBrush(look.background);
    // The background box hides the grid and curves under the legend and is one line height per
    // entry plus 2 pixels tall.
    p.drawRect(left - 2, top, right - left + 4, lineHeight * static_cast<int>(texts.size()) + 2);
    for (size_t k = 0; k < texts.size(); ++k) {
        const int baseline = top + 1 + lineHeight * static_cast<int>(k);
        const int middle = baseline + lineHeight / 2;
        p.setPen(QPen(colours[k], 1));
        // The sample is drawn two pixels thick, as DrawThick draws the curves.
        p.drawLine(left, middle, left + kSample, middle);
        p.drawLine(left, middle + 1, left + kSample, middle + 1);
        p.setPen(look.handleText);
        p.drawText(QPoint(left + kSample + 6, baseline + metrics.ascent()), texts[k]);
    }
}

void CMeasurementOverlay::Draw(QPainter& p, const PlotRect& plot, bool input, int channel,
                               const CAudio_Channel& record, const GraphLook& look) const
{
    const Entry* entry = Slot(input, channel);
    // Nothing is drawn while the overlay is hidden, when the channel has no measurement, or when
    // the plot is empty.
    if (!m_bShown || !entry || plot.IsEmpty()) return;
    const GridMeasurement* grid = OnGrid(input, channel);
    // The axis follows the unsmoothed levels, so that it stays put while the smoothing changes.
    std::optional<GridMeasurement>& plain = entry->grids[0];
    if (!plain) plain = MeasurementOnGrid(entry->measurement, Smoothing::none);
    const int axisTop = graph::SplAxisTop(plain->levels);
    // The prediction uses the smoothed levels, so it follows the chosen smoothing.
    const GridCurve predicted = PredictedResponse(grid->levels, record);

    p.save();
    // The clip stops one pixel inside the plot so curves never draw over its border.
    p.setClipRect(plot.left + 1, plot.top + 1, plot.Width() - 2, plot.Height() - 2);
    p.setBackgroundMode(Qt::TransparentMode);
    if (m_smoothing == Smoothing::none) {
        Columns(input, channel, plot.Width());
        DrawMeasured(p, plot, *entry, axisTop);
    } else {
        p.setPen(QPen(m_colours.measured, 1));
        p.drawPolyline(GridPolygon(grid->levels, plot, axisTop));
    }
    // The target is shifted by the mean offset from the predicted curve between the low and high
    // limits, so it sits at the prediction's level instead of at absolute values.
    const double offset = graph::MeanOffset(predicted, m_target, m_lowHz, m_highHz);
    GridCurve target = m_target;
    for (double& level : target)
        level += offset;
    p.setPen(QPen(m_colours.target, 1, Qt::DashLine));
    p.drawPolyline(GridPolygon(target, plot, axisTop));
    const bool preview = m_preview && m_preview->input == input && m_preview->channel == channel;
    if (preview) {
        // The preview goes under the predicted curve, which is drawn last and stays on top.
        DrawThick(p, GridPolygon(m_preview->predicted, plot, axisTop), m_colours.preview,
                  Qt::DashLine);
    }
    DrawThick(p, GridPolygon(predicted, plot, axisTop), m_colours.predicted, Qt::SolidLine);

    // The measurement's axis down the right edge, a label on every major line.
    p.setPen(m_colours.measured);
    const int ascent = p.fontMetrics().ascent();
    // Seven labels step 60 dB down from the axis top: with an axis top of 100, "100 dB SPL", then
    // 90 down to 40. The clamp keeps each label inside the plot.
    for (int j = 0; j <= 6; ++j) {
        const int spl = axisTop - 10 * j;
        const int y = graph::SplToY(spl, axisTop, plot);
        const QString text = j == 0 ? QStringLiteral("%1 dB SPL").arg(spl) : QString::number(spl);
        const int width = p.fontMetrics().horizontalAdvance(text);
        const int top = std::clamp(y - ascent / 2, plot.top + 2, plot.bottom - ascent - 2);
        p.drawText(QPoint(plot.right - width - 3, top + ascent), text);
    }

    std::vector<QString> texts{QStringLiteral("measured, ") + SmoothingName(m_smoothing),
                               QStringLiteral("predicted"),
                               QStringLiteral("target: ") + QString::fromStdString(m_targetName)};
    std::vector<QColor> colours{m_colours.measured, m_colours.predicted, m_colours.target};
    // The fourth legend line appears only when the preview belongs to the channel being drawn.
    if (preview) {
        texts.push_back(QStringLiteral("fit, not applied"));
        colours.push_back(m_colours.preview);
    }
    DrawLegend(p, plot, texts, colours, look);
    if (!grid->note.empty()) {
        p.setPen(m_colours.measured);
        p.drawText(QPoint(plot.left + 4, plot.bottom - 4 - p.fontMetrics().descent()),
                   QString::fromStdString(grid->note));
    }
    // Restoring undoes the clip, pens, brush and background mode set above, so the caller's
    // painter comes back as it was.
    p.restore();
}

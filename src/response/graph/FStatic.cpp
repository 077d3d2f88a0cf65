/*
 * A Qt widget that draws the response graph and lets the pointer move filter handles on it. It
 * works in one of four modes: overview, input equaliser, output equaliser or crossover. It keeps
 * pointers into the attached document's selected input and output channels and their equalisers,
 * and one "hot" section whose drag state records hover and drag. The frame and the plot grid are
 * cached as bitmaps per size, and curves are redrawn over the grid on each paint. A drag step that
 * changes a section only sets a pending flag; a timer later passes the hot index to the owner
 * callback, so a burst of steps gives one notification per period.
 */
#include "response/graph/FStatic.h"

#include "model/Audio_Data.h"
#include "response/Filter.h"
#include "response/graph/MeasurementOverlay.h"
#include "response/graph/MemDC.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

namespace {

QRect ToQRect(const PlotRect& r)
{
    // QRect takes a width, and its right() is left + width - 1, so the excluded right and bottom
    // edges of PlotRect carry over unchanged.
    return QRect(r.left, r.top, r.Width(), r.Height());
}

QColor ToQColor(CurveColour c)
{
    return QColor(c.red, c.green, c.blue);
}

PlotPoint Minus(PlotPoint a, PlotPoint b)
{
    return {a.x - b.x, a.y - b.y};
}

// A rectangle outline as the drawing services have it: right and bottom edges excluded.
void Outline(QPainter& p, const PlotRect& r, const QColor& pen, const QBrush& brush, int width = 1)
{
    p.setPen(QPen(pen, width));
    p.setBrush(brush);
    p.drawRect(r.left, r.top, r.Width() - 1, r.Height() - 1);
}

void ClearHovers(CFilter::DragState& d)
{
    d.hoverCentre = d.hoverLow = d.hoverHigh = 0;
}

} // namespace

CFStatic::CFStatic(QWidget* parent)
    : QWidget(parent), m_measurements(std::make_unique<CMeasurementOverlay>())
{
    // Without tracking, move events arrive only while a button is held, and hovering over handles
    // would never be seen.
    setMouseTracking(true);
    // Render covers every pixel (the frame bitmap fills the client area), so Qt need not erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The timer is only configured here; SetupPlot starts it, so no notification fires before the
    // plot exists.
    m_timer.setInterval(kNotifyPeriodMs);
    connect(&m_timer, &QTimer::timeout, this, &CFStatic::OnNotifyTimer);
}

CFStatic::~CFStatic() = default;

// Must run once the widget has its final size. The cached bitmaps are not dropped here; Render
// rebuilds them when their size no longer matches.
void CFStatic::SetupPlot()
{
    m_rcClient = {0, 0, width(), height()};
    m_rcPlot = graph::PlotAreaOf(m_rcClient);
    m_nGridPos = graph::GridPositions(m_rcPlot.Width());
    if (m_pDoc) m_pDoc->SetPlotRect(m_rcPlot);
    m_timer.start();
    update();
}

void CFStatic::AttachDocument(CAudio_Data* set)
{
    // The hot section belongs to the previous document's channels, so it is released before the
    // pointers change.
    ReleaseHot();
    m_pDoc = set;
    m_pInput = nullptr;
    m_pOutput = nullptr;
    m_pInEQ = nullptr;
    m_pOutEQ = nullptr;
    if (!set) return;
    // The selected indices survive a document change; a channel is attached only if the new
    // document still has that index, otherwise its pointers stay null and its views draw only the
    // grid.
    if (m_nInput >= 0 && m_nInput < set->InputCount()) {
        m_pInput = &set->Input(m_nInput);
        m_pInEQ = &m_pInput->Eq();
    }
    if (m_nOutput >= 0 && m_nOutput < set->OutputCount()) {
        m_pOutput = &set->Output(m_nOutput);
        m_pOutEQ = &m_pOutput->Eq();
    }
}

void CFStatic::SelectInput(int i)
{
    // An out-of-range index is ignored and the previous selection stays.
    if (!m_pDoc || i < 0 || i >= m_pDoc->InputCount()) return;
    m_nInput = i;
    m_pInput = &m_pDoc->Input(i);
    m_pInEQ = &m_pInput->Eq();
    ReleaseHot();
    Redraw();
}

void CFStatic::SelectOutput(int i)
{
    if (!m_pDoc || i < 0 || i >= m_pDoc->OutputCount()) return;
    m_nOutput = i;
    m_pOutput = &m_pDoc->Output(i);
    m_pOutEQ = &m_pOutput->Eq();
    // Only an output receives the plot size here, and only once the plot has a size.
    if (!m_rcPlot.IsEmpty()) m_pOutput->SetPlotRect(m_rcPlot);
    ReleaseHot();
    Redraw();
}

void CFStatic::SetMode(int mode)
{
    // A section made hot in one view has no handles in another.
    if (mode != m_nMode) {
        ReleaseHot();
        m_bHandCursor = false;
        UpdateCursor();
    }
    m_nMode = mode;
    Redraw();
}

void CFStatic::SetLook(const GraphLook& look)
{
    m_look = look;
    // The kept bitmaps carry the old colours.
    m_frameImage = QImage();
    m_gridImage = QImage();
    update();
}

void CFStatic::Redraw()
{
    // Unlike update(), this invalidates only the plot area, so the frame bitmap is not copied
    // again.
    ++m_nRedraws;
    update(ToQRect(m_rcPlot));
}

void CFStatic::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Render(painter);
}

void CFStatic::Render(QPainter& painter)
{
    // A printer gets the frame drawn directly each time; the screen reuses the bitmap while the
    // client size stays the same.
    if (CMemDC::IsPrinter(painter)) {
        DrawFrame(painter);
    } else {
        const QRect client = ToQRect(m_rcClient);
        if (m_frameImage.size() != client.size()) {
            m_frameImage = QImage(client.size(), QImage::Format_RGB32);
            m_frameImage.fill(m_look.background);
            QPainter framePainter(&m_frameImage);
            // The bitmap painter has its own default font, so the widget's font is copied for the
            // labels to match.
            framePainter.setFont(painter.font());
            // Moves client coordinates onto the bitmap's origin, so DrawFrame can use m_rcClient
            // as it is.
            framePainter.translate(-client.topLeft());
            DrawFrame(framePainter);
        }
        painter.drawImage(client.topLeft(), m_frameImage);
    }
    RenderPlot(painter);
}

void CFStatic::RenderPlot(QPainter& painter)
{
    const QRect plot = ToQRect(m_rcPlot);
    if (!CMemDC::IsPrinter(painter) && m_gridImage.size() != plot.size() && !plot.isEmpty()) {
        m_gridImage = QImage(plot.size(), QImage::Format_RGB32);
        m_gridImage.fill(m_look.background);
        QPainter gridPainter(&m_gridImage);
        gridPainter.translate(-plot.topLeft());
        DrawPlotGrid(gridPainter);
    }
    CMemDC mem(painter, plot, m_gridImage, &m_plotBuffer);
    QPainter& p = mem.Painter();
    if (CMemDC::IsPrinter(painter) || m_gridImage.size() != plot.size()) DrawPlotGrid(p);
    // With no document, only the empty grid is shown.
    if (!m_pDoc) return;
    switch (m_nMode) {
    case overview:
        DrawOverview(p);
        break;
    case inputEq:
        if (m_pInput) DrawEqualiser(p, *m_pInput, true);
        break;
    case outputEq:
        if (m_pOutput) DrawEqualiser(p, *m_pOutput, false);
        break;
    case crossover:
        if (m_pOutput) DrawCrossover(p);
        break;
    default:
        break;
    }
}

void CFStatic::DrawFrame(QPainter& p)
{
    // The bitmap is black already: the border alone.
    Outline(p, m_rcClient, m_look.axisText, Qt::NoBrush, m_look.lineWidth);
    p.setPen(m_look.axisText);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(m_look.background);
    // drawText with a point places the baseline there, while each label gives its top-left corner,
    // so the ascent is added.
    const int ascent = p.fontMetrics().ascent();
    for (const auto& label : graph::FrameLabels(m_rcClient, m_rcPlot))
        p.drawText(QPoint(label.topLeft.x, label.topLeft.y + ascent),
                   QString::fromStdString(label.text));
}

void CFStatic::DrawPlotGrid(QPainter& p)
{
    if (CMemDC::IsPrinter(p))
        Outline(p, m_rcPlot, m_look.border, m_look.background, m_look.lineWidth);
    else
        Outline(p, m_rcPlot, m_look.border, Qt::NoBrush); // the bitmap is filled already
    // In drawing order, each line in its colour; consecutive lines of one colour go together.
    QVector<QLine> lines;
    QColor colour;
    // Collects lines until the colour changes, so one pen is set per run of lines in the same
    // colour instead of one per line.
    auto flush = [&] {
        if (lines.isEmpty()) return;
        p.setPen(QPen(colour, m_look.lineWidth));
        p.drawLines(lines);
        lines.clear();
    };
    auto add = [&](const QColor& c, QLine line) {
        if (c != colour) flush();
        colour = c;
        lines.push_back(line);
    };
    // Index 0 is skipped; that edge is already drawn by the outline above.
    for (int i = 1; i < graph::kGridLines; ++i) {
        const int x = m_nGridPos[static_cast<size_t>(i)];
        add(graph::IsMajorGridLine(i) ? m_look.majorGrid : m_look.minorGrid,
            QLine(x, m_rcPlot.top, x, m_rcPlot.bottom));
    }
    for (int j = 1; j <= 12; ++j) {
        const int y = graph::HorizontalLineY(m_rcPlot, j);
        add(graph::IsMajorHorizontalLine(j) ? m_look.majorGrid : m_look.minorGrid,
            QLine(m_rcPlot.left, y, m_rcPlot.right, y));
    }
    flush();
}

void CFStatic::DrawCurve(QPainter& p, const CAudio_Channel& channel)
{
    // The points come from the channel's last CalcCurve, so callers run CalcCurve first for the
    // curve to show current values.
    QPolygon line(kGridCount);
    const auto& points = channel.CurvePoints();
    for (int i = 0; i < kGridCount; ++i)
        line.setPoint(i, points[static_cast<size_t>(i)].x, points[static_cast<size_t>(i)].y);
    p.setPen(QPen(ToQColor(channel.CurveColourOf()), m_look.curveWidth));
    p.drawPolyline(line);
}

void CFStatic::DrawOverview(QPainter& p)
{
    // With the tone generator, no input curves are drawn at all.
    if (!InputsOff()) {
        for (int i = 0; i < m_pDoc->InputCount(); ++i) {
            CAudio_InData& input = m_pDoc->Input(i);
            if (!input.Shown()) continue;
            input.CalcCurve();
            DrawCurve(p, input);
        }
    }
    for (int i = 0; i < m_pDoc->OutputCount(); ++i) {
        CAudio_OutData& output = m_pDoc->Output(i);
        if (!output.Shown()) continue;
        output.CalcCurve();
        DrawCurve(p, output);
    }
}

void CFStatic::DrawHandleText(QPainter& p, const PlotRect& rect, graph::Align align,
                              const QString& text)
{
    int flags = Qt::AlignVCenter | Qt::TextDontClip | Qt::TextSingleLine;
    flags |= align == graph::Align::left    ? Qt::AlignLeft
             : align == graph::Align::right ? Qt::AlignRight
                                            : Qt::AlignHCenter;
    p.setPen(m_look.handleText);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(m_look.background);
    p.drawText(ToQRect(rect), flags, text);
}

void CFStatic::DrawBandLabels(QPainter& p, const CEQ& eq)
{
    // At most six bands get numbers, labelled from 1.
    const int bands = std::min(eq.Count(), 6);
    // Band 1 last, so it lies on top.
    for (int j = bands - 1; j >= 0; --j) {
        const CFilter& band = eq.Section(j);
        DrawHandleText(p, band.Handle(), graph::BandLabelAlign(band, m_rcPlot),
                       QString::number(j + 1));
    }
}

void CFStatic::DrawOverlays(QPainter& p, const CAudio_Channel& channel, bool calcInputs,
                            bool drawInputs)
{
    // Overlay flags 0 to 3 select inputs and flags 4 to 11 select outputs, which is why inputs
    // stop at four and outputs at eight.
    for (int e = 0; e < m_pDoc->InputCount() && e < 4; ++e) {
        // With drawInputs false, input overlays are skipped but their flags stay set.
        if (!channel.Overlay(e) || !drawInputs) continue;
        // Only the input equaliser view recalculates inputs; the other views draw them as they
        // were last computed.
        if (calcInputs) m_pDoc->Input(e).CalcCurve();
        DrawCurve(p, m_pDoc->Input(e));
    }
    for (int e = 0; e < m_pDoc->OutputCount() && e < 8; ++e) {
        if (!channel.Overlay(4 + e)) continue;
        // The equaliser views of an input draw the outputs as they were last computed.
        if (calcInputs == false) m_pDoc->Output(e).CalcCurve();
        DrawCurve(p, m_pDoc->Output(e));
    }
}

void CFStatic::DrawEqualiser(QPainter& p, CAudio_Channel& channel, bool inputs)
{
    DrawBandLabels(p, channel.Eq());
    // Bandwidth boxes belong only to a hot peaking section. They are filled with the background
    // and drawn before the curves, so the curves pass over them.
    if (m_pHot && m_pHot->Type() == CFilter::peaking) {
        const QColor colour = ToQColor(channel.CurveColourOf());
        Outline(p, m_pHot->BwLow(), colour, m_look.background);
        Outline(p, m_pHot->BwHigh(), colour, m_look.background);
    }
    // The channel itself is recalculated and drawn last, so its curve lies on top of the overlays.
    channel.CalcCurve();
    if (inputs)
        DrawOverlays(p, channel, true, true);
    else
        DrawOverlays(p, channel, false, !InputsOff());
    DrawCurve(p, channel);
    DrawMeasurement(p, channel, inputs);
}

void CFStatic::DrawMeasurement(QPainter& p, const CAudio_Channel& channel, bool input)
{
    m_measurements->Draw(p, m_rcPlot, input, input ? m_nInput : m_nOutput, channel, m_look);
}

void CFStatic::DrawCrossover(QPainter& p)
{
    const CFilter& high = m_pOutput->HighPass();
    const CFilter& low = m_pOutput->LowPass();
    // The label's alignment depends only on the frequency, so the letter stays inside the plot
    // near either end.
    DrawHandleText(p, high.Handle(), graph::HighPassLabelAlign(high.Freq()), "H");
    DrawHandleText(p, low.Handle(), graph::LowPassLabelAlign(low.Freq()), "L");
    m_pOutput->CalcCurve();
    DrawOverlays(p, *m_pOutput, false, !InputsOff());
    DrawCurve(p, *m_pOutput);
    DrawMeasurement(p, *m_pOutput, false);
}

bool CFStatic::InputsOff() const
{
    // With no document, inputs count as on.
    return m_pDoc && m_pDoc->GenType() == CAudio_Data::kGenTypeTone;
}

CEQ* CFStatic::CurrentEq() const
{
    if (m_nMode == inputEq) return m_pInEQ;
    // The crossover view works on the output's equaliser too.
    if (m_nMode == outputEq || m_nMode == crossover) return m_pOutEQ;
    return nullptr;
}

// ---- mouse

void CFStatic::mousePressEvent(QMouseEvent* event)
{
    // Only the left button starts or ends a drag; moves are handled whatever the buttons.
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    ButtonDown({p.x(), p.y()});
}

void CFStatic::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    MouseMove({p.x(), p.y()});
}

void CFStatic::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    const QPoint p = event->position().toPoint();
    ButtonUp({p.x(), p.y()});
}

void CFStatic::MouseMove(PlotPoint p)
{
    if (m_nMode == inputEq || m_nMode == outputEq)
        BandMove(p);
    else if (m_nMode == crossover)
        CrossoverMove(p);
    UpdateCursor();
}

void CFStatic::ButtonDown(PlotPoint p)
{
    // A press counts only when the pointer is over a handle of the hot section, as the last move
    // recorded.
    if (m_nMode == overview || !m_bHandCursor || !m_pHot) return;
    CFilter::DragState& d = m_pHot->Drag();
    if (m_nMode == crossover || d.hoverCentre) {
        d.dragCentre = 1;
        // The offset lets the handle keep its place under the pointer. For example, a press at
        // (105,52) on a handle centred at (100,50) stores (5,2).
        d.grab = Minus(p, m_pHot->Handle().Center());
        return;
    }
    if (!d.hoverLow && !d.hoverHigh) return;
    // In the output equaliser, a non-peaking section's bandwidth handles cannot be dragged.
    if (m_nMode == outputEq && m_pHot->Type() != CFilter::peaking) return;
    // If both bandwidth handles are hovered, the lower one wins.
    if (d.hoverLow)
        d.dragLow = 1;
    else
        d.dragHigh = 1;
}

void CFStatic::ButtonUp(PlotPoint p)
{
    if (m_nMode == inputEq || m_nMode == outputEq)
        BandUp();
    else if (m_nMode == crossover)
        CrossoverUp(p);
    UpdateCursor();
}

void CFStatic::BandMove(PlotPoint p)
{
    CEQ* eq = CurrentEq();
    if (!eq) return;
    if (m_pHot) {
        CFilter::DragState& d = m_pHot->Drag();
        enum Kind { centre, lower, upper };
        struct HandleRef
        {
            Kind kind;
            int& hover;
            int& drag;
        };
        HandleRef handles[] = {{centre, d.hoverCentre, d.dragCentre},
                               {lower, d.hoverLow, d.dragLow},
                               {upper, d.hoverHigh, d.dragHigh}};
        // Checked in the order centre, lower, upper; the first handle that is dragging or under
        // the pointer handles the event and the method returns.
        for (HandleRef& h : handles) {
            // A lambda, not a reference taken once, because the drag step moves the handle and the
            // hover test below must see the new rectangle.
            auto rect = [&]() -> const PlotRect& {
                return h.kind == centre  ? m_pHot->Handle()
                       : h.kind == lower ? m_pHot->BwLow()
                                         : m_pHot->BwHigh();
            };
            if (!h.drag && !rect().Contains(p)) continue;
            if (h.drag) {
                const bool changed = h.kind == centre
                                         ? graph::DragBandCentre(*m_pHot, p)
                                         : graph::DragBandwidth(*m_pHot, p.x, h.kind == upper);
                AfterDragStep(changed);
            }
            // A drag can leave the pointer outside the moved handle; the cursor turns to an arrow,
            // but the drag continues until the button is released.
            if (rect().Contains(p)) {
                ClearHovers(d);
                h.hover = 1;
                m_bHandCursor = true;
            } else {
                m_bHandCursor = false;
            }
            return;
        }
    }
    // In the output equaliser, the last two sections have no band handles here.
    const int bands = m_nMode == inputEq ? eq->Count() : eq->Count() - 2;
    for (int i = 0; i < bands; ++i) {
        CFilter& band = eq->Section(i);
        // The first band whose handle contains the pointer becomes hot, even if another section is
        // still hot.
        if (!band.Handle().Contains(p)) continue;
        MakeHot(&band, i);
        m_bHandCursor = true;
        return;
    }
    // No handle is under the pointer, but the hot section stays hot and keeps its drawn handles.
    m_bHandCursor = false;
}

void CFStatic::BandUp()
{
    if (!m_pHot) return;
    CFilter::DragState& d = m_pHot->Drag();
    if (d.dragCentre) {
        d.dragCentre = 0;
        d.hoverCentre = 0;
        // In the input equaliser the hand stays after a centre drag; in the output equaliser it is
        // reset to the arrow.
        if (m_nMode == outputEq) m_bHandCursor = false;
        return;
    }
    // Ends any bandwidth drag and its hovers; the section itself stays hot.
    d.hoverLow = d.hoverHigh = d.dragLow = d.dragHigh = 0;
    m_bHandCursor = false;
}

void CFStatic::CrossoverMove(PlotPoint p)
{
    if (!m_pOutput) return;
    if (!m_pHot) {
        CFilter& high = m_pOutput->HighPass();
        CFilter& low = m_pOutput->LowPass();
        // When the two handles overlap, the high-pass wins. Indices 6 and 7 are what the owner
        // callback receives for these sections.
        if (high.Handle().Contains(p))
            MakeHot(&high, 6);
        else if (low.Handle().Contains(p))
            MakeHot(&low, 7);
        m_bHandCursor = m_pHot != nullptr;
        return;
    }
    CFilter::DragState& d = m_pHot->Drag();
    if (d.dragCentre) {
        const bool isHigh = m_pHot == &m_pOutput->HighPass();
        // The other section's frequency goes to the drag step as its limit.
        const int limit = isHigh ? m_pOutput->LowPass().Freq() : m_pOutput->HighPass().Freq();
        AfterDragStep(graph::DragCrossover(*m_pHot, p, limit));
    }
    if (m_pHot->Handle().Contains(p)) {
        m_bHandCursor = true;
    } else if (!d.dragCentre) {
        ReleaseHot();
        m_bHandCursor = false;
    }
}

void CFStatic::CrossoverUp(PlotPoint p)
{
    if (!m_pHot) return;
    if (m_pHot->Handle().Contains(p)) {
        m_pHot->Drag().dragCentre = 0;
        m_bHandCursor = true;
        return;
    }
    // A release outside the handle drops the hot section along with its drag.
    ReleaseHot();
    m_bHandCursor = false;
}

void CFStatic::MakeHot(CFilter* section, int index)
{
    // Only the previous section's hovers are cleared; its drag flags are left as they are.
    if (m_pHot && m_pHot != section) ClearHovers(m_pHot->Drag());
    m_pHot = section;
    m_pHot->Drag().hoverCentre = 1;
    m_nHotIndex = index;
    // Repaints so the bandwidth boxes of the newly hot section appear.
    Redraw();
}

void CFStatic::ReleaseHot()
{
    if (!m_pHot) return;
    CFilter::DragState& d = m_pHot->Drag();
    ClearHovers(d);
    d.dragCentre = d.dragLow = d.dragHigh = 0;
    // No repaint here; callers that need one call Redraw themselves.
    m_pHot = nullptr;
}

void CFStatic::AfterDragStep(bool changed)
{
    m_bLastDragChanged = changed;
    // A step that moved nothing neither repaints nor notifies.
    if (!changed) return;
    m_bNotifyPending = true;
    Redraw();
}

void CFStatic::UpdateCursor()
{
    setCursor(m_bHandCursor ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CFStatic::OnNotifyTimer()
{
    // Without an owner the flag stays set, so the pending change is reported once an owner exists
    // and the next tick comes.
    if (!m_owner || !m_bNotifyPending) return;
    m_bNotifyPending = false;
    // Passes the index of the section that is hot when the timer fires, so a burst of drag steps
    // within one period gives a single call.
    m_owner(m_nHotIndex);
}

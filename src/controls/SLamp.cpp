/*
 * Lights meter segments from a level value, mapped by MeterSegmentsForLevel, and paints each lit
 * segment in its band colour over the dark background.
 */
#include "controls/SLamp.h"

#include "device/MeterSegments.h"

#include <QPainter>

CSLamp::CSLamp(QWidget* parent) : QWidget(parent)
{
    // Dark until the first levels arrive: a lit meter would look like a live, clipping signal.
    m_segments.fill(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CSLamp::Layout()
{
    m_nSegmentWidth = width() / kSegments;
}

void CSLamp::resizeEvent(QResizeEvent*)
{
    Layout();
}

std::optional<CSLamp::Segments> CSLamp::SegmentsForLevel(int value)
{
    return MeterSegmentsForLevel(value);
}

void CSLamp::SetLevel(int value)
{
    const auto lit = SegmentsForLevel(value);
    // No result or an unchanged set skips the drawing; repaint draws at once rather than queueing,
    // and the counter records each one.
    if (!lit || *lit == m_segments) return;
    m_segments = *lit;
    ++m_nRedraws;
    repaint();
}

QColor CSLamp::SegmentColour(int segment)
{
    if (segment <= 8) return QColor(0, 255, 0);
    if (segment <= 11) return QColor(255, 255, 0);
    return QColor(255, 0, 0);
}

void CSLamp::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kBackground);
    const int w = m_nSegmentWidth > 0 ? m_nSegmentWidth : width() / kSegments;
    for (int i = 0; i < kSegments; ++i) {
        if (!m_segments[i]) continue;
        // Each segment is a cell width()/15 pixels wide with a one-pixel gap on each side; any
        // remainder of the width is left empty at the right.
        p.fillRect(QRect(i * w + 1, 1, w - 2, height() - 1), SegmentColour(i));
    }
    m_drawn = m_segments;
}

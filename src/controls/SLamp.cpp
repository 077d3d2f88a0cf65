#include "controls/SLamp.h"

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
    // Number of segments lit from the left for bar values 0 to 8.
    static constexpr int kBar[] = {0, 2, 3, 5, 6, 8, 9, 12, 15};
    const bool alsoYellow = value >= 16 && value <= 24;
    const int bar = alsoYellow ? value - 16 : value;
    if (bar < 0 || bar > 8) return std::nullopt;
    Segments lit{};
    for (int i = 0; i < kBar[bar]; ++i)
        lit[i] = true;
    if (alsoYellow)
        for (int i = 9; i <= 11; ++i)
            lit[i] = true;
    return lit;
}

void CSLamp::SetLevel(int value)
{
    const auto lit = SegmentsForLevel(value);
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
        p.fillRect(QRect(i * w + 1, 1, w - 2, height() - 1), SegmentColour(i));
    }
    m_drawn = m_segments;
}

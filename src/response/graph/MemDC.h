#pragma once
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <optional>

// Draws a rectangle of a target off-screen and copies it to the target in one block when it
// goes out of scope, so a redraw never flickers. Coordinates stay those of the target. A
// printer is drawn on directly.
class CMemDC
{
public:
    CMemDC(QPainter& target, const QRect& rect, const QColor& background);
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    QPainter& Painter() { return m_direct ? m_target : *m_painter; }

private:
    QPainter& m_target;
    QRect m_rect;
    bool m_direct = false;
    QImage m_image;
    std::optional<QPainter> m_painter;
};

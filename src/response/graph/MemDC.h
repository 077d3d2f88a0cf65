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
    // `buffer`, when given, is the off-screen bitmap kept between passes (it is resized when the
    // rectangle's size changes), which spares an allocation per redraw.
    CMemDC(QPainter& target, const QRect& rect, const QColor& background, QImage* buffer = nullptr);
    // The same, starting from a copy of a prepared background of the rectangle's size (what
    // never changes between redraws, drawn once).
    CMemDC(QPainter& target, const QRect& rect, const QImage& background, QImage* buffer);
    static bool IsPrinter(const QPainter& target);
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;

    QPainter& Painter() { return m_direct ? m_target : *m_painter; }

private:
    void Begin(QImage* buffer);

    QPainter& m_target;
    QRect m_rect;
    bool m_direct = false;
    QImage m_own;
    QImage* m_image = nullptr;
    std::optional<QPainter> m_painter;
};

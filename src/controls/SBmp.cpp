/*
 * Shows a bitmap resource at its own size and emits clicked when the left button is pressed and
 * then released over it.
 */
#include "controls/SBmp.h"

#include "platform/Bitmaps.h"

#include <QMouseEvent>
#include <QPainter>

CSBmp::CSBmp(QWidget* parent) : QWidget(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void CSBmp::SetBitmap(int resource)
{
    m_pixmap = BitmapResource(resource);
    if (!m_pixmap.isNull()) resize(m_pixmap.size());
    update();
}

void CSBmp::paintEvent(QPaintEvent*)
{
    if (m_pixmap.isNull()) return;
    QPainter(this).drawPixmap(0, 0, m_pixmap);
}

void CSBmp::mousePressEvent(QMouseEvent* event)
{
    m_bPressed = event->button() == Qt::LeftButton;
}

void CSBmp::mouseReleaseEvent(QMouseEvent* event)
{
    // A right-button press, or a left press released outside the widget, gives no click.
    const bool click = m_bPressed && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_bPressed = false;
    if (click) emit clicked();
}

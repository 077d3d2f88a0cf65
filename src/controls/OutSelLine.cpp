/*
 * Draws a 2-pixel line from each input to each output it is routed to, in that input's colour, on
 * a flat background, painting the whole widget each time. The owner first gives the anchors from
 * the screen rectangles of the strips' row controls; they become points in this widget's
 * coordinates, inputs on the left edge and outputs on the right. Routes are then set by mask or
 * one at a time, and each change asks for a repaint.
 */
#include "controls/OutSelLine.h"

#include <QPainter>
#include <QPixmap>

COutSelLine::COutSelLine(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Vertical centre of a screen rectangle in this widget's coordinates: a rectangle at screen y 300,
// 20 high, with this widget's top at screen y 250, gives 300 + 10 - 250 = 60.
int COutSelLine::AnchorY(const QRect& screenRect) const
{
    return screenRect.top() + screenRect.height() / 2 - mapToGlobal(QPoint(0, 0)).y();
}

void COutSelLine::SetInputAnchor(const QRect& screenRect, int input)
{
    if (input < 0 || input >= kInputs) return;
    // The anchor is computed once here and is not recomputed when the widget moves or resizes.
    m_inputAnchor[input] = QPoint(0, AnchorY(screenRect));
}

void COutSelLine::SetOutputAnchor(const QRect& screenRect, int output)
{
    if (output < 0 || output >= kOutputs) return;
    m_outputAnchor[output] = QPoint(width(), AnchorY(screenRect));
}

void COutSelLine::SetRouting(int mask, int output)
{
    if (output < 0 || output >= kOutputs) return;
    // Bit i of the mask routes input i to this output, and bits 4 and up are ignored: mask 0b0101
    // routes inputs 0 and 2 and clears 1 and 3.
    for (int i = 0; i < kInputs; ++i)
        m_bRoute[output][i] = (mask >> i) & 1;
    update();
}

void COutSelLine::SetRoute(bool flag, int input, int output)
{
    if (output < 0 || output >= kOutputs || input < 0 || input >= kInputs) return;
    m_bRoute[output][input] = flag;
    update();
}

QColor COutSelLine::InputColour(int input)
{
    static const QColor colours[kInputs] = {QColor(255, 0, 0), QColor(255, 255, 0),
                                            QColor(0, 255, 0), QColor(34, 188, 211)};
    return colours[input];
}

void COutSelLine::paintEvent(QPaintEvent*)
{
    // Drawn off screen first and copied in one go, so the lines never flicker.
    QPixmap buffer(size());
    buffer.fill(kBackground);
    {
        QPainter p(&buffer);
        for (int out = 0; out < kOutputs; ++out) {
            for (int in = 0; in < kInputs; ++in) {
                if (!m_bRoute[out][in]) continue;
                p.setPen(QPen(InputColour(in), 2));
                p.drawLine(m_inputAnchor[in], m_outputAnchor[out]);
            }
        }
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}

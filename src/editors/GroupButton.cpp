#include "editors/GroupButton.h"

#include "controls/ReadableColour.h"

#include <QPainter>
#include <QPainterPath>

#include <vector>

CGroupButton::CGroupButton(const QString& caption, const QColor& colour, QWidget* parent)
    : CXPStyleButton(caption, parent), m_crGroup(colour)
{
    SetFlat(false);
    SetTextColor(colour);
    QFont small = font();
    small.setPixelSize(12);
    setFont(small);
    setFocusPolicy(Qt::NoFocus);
}

void CGroupButton::SetPressed(bool pressed)
{
    if (pressed == m_bPressed) return;
    m_bPressed = pressed;
    update();
}

void CGroupButton::paintEvent(QPaintEvent* event)
{
    if (!m_bPressed) {
        CXPStyleButton::paintEvent(event);
        return;
    }
    // Held down: the face darker at the top than at the bottom, a shadow along the top and left
    // edges, the caption one pixel right and down, and a frame in the group's colour.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, 2.5, 2.5);
    p.save();
    p.setClipPath(outline);
    const int h = height();
    for (int y = 0; y < h + 2; ++y)
        p.fillRect(QRect(0, y, width(), 1), RowColour(h - y, h, false, true));
    QColor tint = m_crGroup;
    tint.setAlpha(60);
    p.fillRect(rect(), tint);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(1, 1, width() - 2, 2), QColor(0, 0, 0, 70));
    p.fillRect(QRect(1, 1, 2, height() - 2), QColor(0, 0, 0, 50));
    p.restore();
    p.setPen(QPen(m_crGroup, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);

    // The caption in the group's colour where that reads on the tinted face, else a shade of it.
    std::vector<QColor> rows;
    for (int y = 0; y < h; ++y) {
        const QColor face = RowColour(h - y, h, false, true);
        rows.push_back(
            QColor::fromRgbF(face.redF() + (m_crGroup.redF() - face.redF()) * tint.alphaF(),
                             face.greenF() + (m_crGroup.greenF() - face.greenF()) * tint.alphaF(),
                             face.blueF() + (m_crGroup.blueF() - face.blueF()) * tint.alphaF()));
    }
    p.setPen(isEnabled() ? ReadableShade(TextColor(), rows)
                         : palette().color(QPalette::Disabled, QPalette::ButtonText));
    p.drawText(rect().translated(1, 1), Qt::AlignCenter | Qt::TextSingleLine, text());
}

/*
 * Paints a button either as a rounded face with a vertical gradient from white to pale blue, or,
 * in flat mode, as a lamp filled with its lamp colour when lit. The face gets orange edge bars
 * when hovered, and black bars plus a focus rectangle when focused. Hover comes from the hover
 * events, and emphasis from focus, press or being a default push button; both change the gradient.
 * The caption colour is chosen at paint time against the colours actually under it.
 */
#include "controls/XPStyleButton.h"

#include "controls/ReadableColour.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionFocusRect>

#include <vector>

CXPStyleButton::CXPStyleButton(const QString& caption, QWidget* parent) : QAbstractButton(parent)
{
    setText(caption);
    setAttribute(Qt::WA_Hover);
    QFont font;
    // The first installed family in this list is used.
    font.setFamilies({QStringLiteral("Microsoft Verdana"), QStringLiteral("Verdana"),
                      QStringLiteral("DejaVu Sans")});
    font.setPixelSize(14);
    font.setWeight(QFont::Black);
    setFont(font);
}

void CXPStyleButton::SetTextColor(const QColor& colour)
{
    m_crText = colour;
    update();
}

void CXPStyleButton::SetLampColor(const QColor& colour)
{
    m_crLamp = colour;
    update();
}

void CXPStyleButton::SetLit(bool lit)
{
    m_bLit = lit;
    update();
}

void CXPStyleButton::SetFlat(bool flat)
{
    m_bFlat = flat;
    // Flat mode resets the caption to white, so a text colour set earlier must be set again after
    // this call.
    m_crText = Qt::white;
    update();
}

QColor CXPStyleButton::GradientColour(int a, bool hover, bool emphasised)
{
    // a runs 0 to 63 down the face. Red and green fall by a/3 (a/4 hovered), and blue by a/5, or
    // when emphasised by a/4 (a/3 hovered). For example, a = 63 with no hover and no emphasis
    // gives (234, 234, 243).
    const int redGreen = 255 - (hover ? a / 4 : a / 3);
    int blue;
    if (!hover)
        blue = 255 - (emphasised ? a / 4 : a / 5);
    else
        blue = 255 - (emphasised ? a / 3 : a / 5);
    return QColor(redGreen, redGreen, blue);
}

QColor CXPStyleButton::RowColour(int y, int height, bool hover, bool emphasised)
{
    // Row y maps onto 0..63 across the height, capped at 63: y 10 of 20 gives 31, and rows past
    // the bottom keep the last colour.
    const int a = height > 0 ? std::min(63, y * 63 / height) : 0;
    return GradientColour(a, hover, emphasised);
}

QColor CXPStyleButton::CaptionColour(bool emphasised) const
{
    // A lamp's caption is black or white where its own colour does not read on the lamp; a
    // face's caption is the nearest shade of its colour that reads on every row of the face.
    if (m_bFlat) return PlainTextOn(m_crText, m_bLit ? m_crLamp : kUnlit);
    std::vector<QColor> rows;
    // Every row of the face counts as a background, so the shade found reads on the lightest and
    // the darkest row alike.
    for (int y = 0; y < height(); ++y)
        rows.push_back(RowColour(y, height(), m_bHover, emphasised));
    return ReadableShade(m_crText, rows);
}

bool CXPStyleButton::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::HoverEnter:
        m_bHover = true;
        update();
        break;
    case QEvent::HoverLeave:
        m_bHover = false;
        update();
        break;
    default:
        break;
    }
    return QAbstractButton::event(e);
}

void CXPStyleButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel antialiased outline on whole pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(box, 2.5, 2.5);

    const auto* push = qobject_cast<const QPushButton*>(this);
    const bool emphasised = hasFocus() || isDown() || (push && push->isDefault());
    if (m_bFlat) {
        p.fillPath(outline, m_bLit ? m_crLamp : kUnlit);
    } else {
        p.save();
        p.setClipPath(outline);
        const int h = height();
        for (int y = 0; y < h + 2; ++y)
            p.fillRect(QRect(0, y, width(), 1), RowColour(y, h, m_bHover, emphasised));
        p.restore();
        if (m_bHover || hasFocus()) {
            const bool warm = m_bHover;
            const QRect r = rect().adjusted(1, 1, -1, -1);
            // The bars are drawn without antialiasing so their edges stay sharp; it is turned back
            // on for the outline.
            p.setRenderHint(QPainter::Antialiasing, false);
            p.fillRect(QRect(r.left(), r.top(), 3, r.height()),
                       warm ? QColor(250, 196, 88) : Qt::black);
            p.fillRect(QRect(r.right() - 2, r.top(), 3, r.height()),
                       warm ? QColor(251, 202, 106) : Qt::black);
            p.fillRect(QRect(r.left(), r.top(), r.width(), 2),
                       warm ? QColor(252, 210, 121) : Qt::black);
            p.fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2),
                       warm ? QColor(229, 151, 0) : Qt::black);
            if (!warm) {
                QStyleOptionFocusRect focus;
                focus.initFrom(this);
                focus.rect = rect().adjusted(4, 4, -4, -4);
                style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
            }
            p.setRenderHint(QPainter::Antialiasing);
        }
    }
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(outline);

    QRect textRect = rect();
    // A pressed caption shifts one pixel down and right.
    if (isDown()) textRect.translate(1, 1);
    p.setPen(isEnabled() ? CaptionColour(emphasised)
                         : palette().color(QPalette::Disabled, QPalette::ButtonText));
    p.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, text());
}

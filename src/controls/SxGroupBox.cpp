/*
 * Paints a group frame whose top edge breaks for a caption, in one of three styles, each drawn as
 * a dark line and a light line one pixel apart. Colours default to the palette's Dark and Light,
 * and the caption font to 8 pt bold Arial. Setters only store and ask for a repaint; paintEvent
 * works out all geometry from the current size, and shades the caption colour so it reads on the
 * window colour.
 */
#include "controls/SxGroupBox.h"

#include "controls/ReadableColour.h"
#include "platform/FontFamily.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

QFont PointFont(const char* face, int points, bool bold)
{
    QFont font(InstalledFamily(QString::fromLatin1(face)));
    // Points to pixels at 96 per inch, rounded up: 8 pt gives 768 / 72 = 10 remainder 48, so 11
    // px.
    font.setPixelSize(points * 96 / 72 + (points * 96 % 72 ? 1 : 0));
    font.setBold(bold);
    return font;
}

} // namespace

CSxGroupBox::CSxGroupBox(const QString& caption, QWidget* parent)
    : QWidget(parent), m_strText(caption), m_font(PointFont("Arial", 8, true))
{
    // An invalid colour takes the palette pair, and no repaint is asked while constructing.
    SetColors({}, {}, false);
}

void CSxGroupBox::SetColors(const QColor& dark, const QColor& light, bool redraw)
{
    if (!dark.isValid()) {
        m_crDark = palette().color(QPalette::Dark);
        m_crLight = palette().color(QPalette::Light);
    } else {
        m_crDark = dark;
        m_crLight = light;
    }
    if (redraw) update();
}

void CSxGroupBox::GetColors(QColor& dark, QColor& light) const
{
    dark = m_crDark;
    light = m_crLight;
}

void CSxGroupBox::SetTextColor(const QColor& colour, bool redraw)
{
    m_crText = colour;
    if (redraw) update();
}

void CSxGroupBox::SetFont(const QFont* font)
{
    m_font = font ? *font : PointFont("MS Sans Serif", 8, false);
    update();
}

void CSxGroupBox::SetText(const QString& text, bool redraw)
{
    m_strText = text;
    if (redraw) update();
}

void CSxGroupBox::SetAlignment(Qt::Alignment alignment)
{
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    // Only the horizontal bits count: AlignRight | AlignVCenter keeps right, while AlignJustify
    // falls to left.
    m_alignment = (horizontal == Qt::AlignRight || horizontal == Qt::AlignHCenter) ? horizontal
                                                                                   : Qt::AlignLeft;
    update();
}

void CSxGroupBox::SetMargins(int x, int y)
{
    m_nMarginX = x;
    m_nMarginY = y;
    update();
}

void CSxGroupBox::SetStyle(int style)
{
    m_nStyle = (style == Sunken || style == TopLine) ? style : Etched;
    update();
}

void CSxGroupBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(m_font);
    const QFontMetrics metrics(m_font);
    // A space pads each side of the caption, so the gap in the line leaves room around the text;
    // empty text leaves no gap at all.
    const QString caption = m_strText.isEmpty() ? QString() : QStringLiteral(" %1 ").arg(m_strText);
    const int captionWidth = metrics.horizontalAdvance(caption);
    const int captionHeight = metrics.height();

    const QRect frame = rect();
    // The top line runs through the middle of the caption's height: a height of 13 gives y = 6 - 1
    // = 5.
    const int lineY = frame.top() + captionHeight / 2 - 1;
    int captionX = frame.left() + m_nMarginX;
    if (m_alignment == Qt::AlignRight)
        captionX = frame.right() - m_nMarginX - captionWidth;
    else if (m_alignment == Qt::AlignHCenter)
        captionX = frame.left() + (frame.width() - captionWidth) / 2;
    const int gapLeft = caption.isEmpty() ? 0 : captionX;
    const int gapRight = caption.isEmpty() ? 0 : captionX + captionWidth;

    // Draws the top edge at `offset`, either whole or as two pieces on either side of the
    // caption's gap.
    auto drawTop = [&](const QColor& colour, int offset, int right) {
        p.setPen(QPen(colour, m_nLineWidth));
        if (caption.isEmpty()) {
            p.drawLine(frame.left() + offset, lineY + offset, right, lineY + offset);
            return;
        }
        p.drawLine(frame.left() + offset, lineY + offset, gapLeft, lineY + offset);
        p.drawLine(gapRight, lineY + offset, right, lineY + offset);
    };
    auto drawBox = [&](const QColor& colour, int offset) {
        const int left = frame.left() + offset;
        const int right = frame.right() - 1 + offset;
        const int bottom = frame.bottom() - 1 + offset;
        drawTop(colour, offset, right);
        p.drawLine(left, lineY + offset, left, bottom);
        p.drawLine(left, bottom, right, bottom);
        p.drawLine(right, lineY + offset, right, bottom);
    };

    // TopLine draws only the top edge; Sunken draws light first and dark one pixel down-right,
    // Etched the reverse.
    if (m_nStyle == TopLine) {
        drawTop(m_crDark, 0, frame.right());
        drawTop(m_crLight, 1, frame.right());
    } else if (m_nStyle == Sunken) {
        drawBox(m_crLight, 0);
        drawBox(m_crDark, 1);
    } else {
        drawBox(m_crDark, 0);
        drawBox(m_crLight, 1);
    }

    if (caption.isEmpty()) return;
    // A caption in a channel's colour reads on the dialog's face in a shade of that colour.
    const QColor face = palette().color(QPalette::Window);
    p.setPen(isEnabled() ? ReadableShade(m_crText, std::span<const QColor>(&face, 1))
                         : palette().color(QPalette::Disabled, QPalette::WindowText));
    // The caption rectangle is exactly as wide as the padded text and one line high, placed
    // m_nMarginY below the top.
    p.drawText(QRect(captionX, frame.top() + m_nMarginY, captionWidth, captionHeight),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, caption);
}

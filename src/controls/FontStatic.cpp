/*
 * Paints a label whose font, colour, fill and alignment come from the setters; each setter stores
 * its value and queues a repaint. When painting, the widget builds a font from the face name and
 * pixel height, fills the background if filling is on, and draws word-wrapped text from the top.
 * If no font can be made, a message box is shown once, after the paint pass.
 */
#include "controls/FontStatic.h"

#include "controls/ReadableColour.h"
#include "platform/MessageBox.h"

#include <QPainter>
#include <QTimer>

CFontStatic::CFontStatic(const QString& text, QWidget* parent) : QWidget(parent), m_strText(text) {}

void CFontStatic::SetFontStyle(int flags)
{
    // Flags are ORed in and never cleared. For alignment, Centre beats Right: flags 0xA0 give
    // centred text.
    m_bBold |= (flags & Bold) != 0;
    m_bItalic |= (flags & Italic) != 0;
    m_bUnderline |= (flags & Underline) != 0;
    m_bStrikeOut |= (flags & StrikeOut) != 0;
    m_bSmooth |= (flags & Smooth) != 0;
    m_alignment = (flags & Centre)  ? Qt::AlignHCenter
                  : (flags & Right) ? Qt::AlignRight
                                    : Qt::AlignLeft;
    update();
}

void CFontStatic::SetBackground(const QColor& colour)
{
    m_crBack = colour;
    m_bFill = true;
    update();
}

void CFontStatic::SetTextColor(const QColor& colour)
{
    m_crText = colour;
    update();
}

void CFontStatic::SetText(const QString& text)
{
    m_strText = text;
    update();
}

void CFontStatic::SetTextStyle(const QString& text, int height, const QColor& colour, int flags)
{
    m_strText = text;
    m_nHeight = height;
    m_crText = colour;
    SetFontStyle(flags);
    // Paints at once; SetFontStyle has only queued an update.
    repaint();
}

std::optional<QFont> CFontStatic::DrawingFont() const
{
    // An empty face or a height of zero or less gives no font.
    if (m_strFace.isEmpty() || m_nHeight <= 0) return std::nullopt;
    QFont font(m_strFace);
    font.setPixelSize(m_nHeight);
    font.setWeight(m_bBold ? QFont::Black : QFont::Normal);
    font.setItalic(m_bItalic);
    font.setUnderline(m_bUnderline);
    font.setStrikeOut(m_bStrikeOut);
    font.setStyleStrategy(m_bSmooth ? QFont::PreferAntialias : QFont::PreferDefault);
    return font;
}

void CFontStatic::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // An invalid background colour falls back to the palette's window colour. This colour is also
    // what the pen is shaded against, even when no fill is drawn.
    const QColor back =
        m_bFill && m_crBack.isValid() ? m_crBack : palette().color(QPalette::Window);
    if (m_bFill) p.fillRect(rect(), back);
    const auto font = DrawingFont();
    if (!font) {
        // Said once, after painting, never from inside a paint pass.
        if (!m_bFontFailureShown) {
            m_bFontFailureShown = true;
            QTimer::singleShot(0, this, [] { ShowMessageBox("Font could not be created!"); });
        }
        return;
    }
    p.setFont(*font);
    p.setPen(ReadableShade(m_crText, std::span<const QColor>(&back, 1)));
    p.drawText(rect(), int(m_alignment | Qt::AlignTop | Qt::TextWordWrap), m_strText);
}

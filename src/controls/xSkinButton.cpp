/*
 * Paints a button from a set of face images chosen by its state, clips it to a shape taken from a
 * mask image, and adds push, check-box or radio behaviour on top of QAbstractButton's clicks.
 * SetSkin loads the images, the draw mode, the border and the focus margin. paintEvent picks a
 * face with FaceFor, renders it into an offscreen image, adds the border and focus frame, then
 * draws the caption in a colour derived from the face pixels under it. Hover is tracked by the
 * enter and leave events, and the check state lives in m_nChecked, which radio buttons of one
 * parent and group number clear in one another.
 */
#include "controls/xSkinButton.h"

#include "controls/ReadableColour.h"
#include "platform/Bitmaps.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QPainter>
#include <QRegion>
#include <QSet>
#include <QStyleOption>
#include <qdrawutil.h>

#include <algorithm>
#include <vector>

// The text colour is read from the palette once here, so later palette changes do not alter it.
CxSkinButton::CxSkinButton(const QString& caption, QWidget* parent)
    : QAbstractButton(parent), m_crText(palette().color(QPalette::ButtonText))
{
    setText(caption);
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Every click passes through OnClicked, which ignores it for push buttons.
    connect(this, &QAbstractButton::clicked, this, &CxSkinButton::OnClicked);
}

void CxSkinButton::SetSkin(int normal, int down, int over, int disabled, int focus, int mask,
                           int drawMode, int border, int focusMargin)
{
    // The order matches the Face enum, so m_bitmaps[face] picks the image for a face directly.
    m_bitmaps = {BitmapImage(normal), BitmapImage(down), BitmapImage(over), BitmapImage(disabled),
                 BitmapImage(focus)};
    // A missing disabled image borrows the normal face, so a disabled button still shows a bitmap
    // under its engraved caption.
    if (m_bitmaps[FaceDisabled].isNull()) m_bitmaps[FaceDisabled] = m_bitmaps[FaceNormal];
    // Modes 0 and 1 are kept as given, anything above 1 tiles, and any value with bit 0x8000 set
    // falls back to DrawNormal; for example 5 becomes DrawTile.
    m_nDrawMode = (drawMode & 0x8000) ? DrawNormal : drawMode > 1 ? DrawTile : drawMode;
    m_nBorder = border;
    // The same bit zeroes the margin, and paintEvent draws the focus frame only for margins above
    // 0.
    m_nFocusMargin = (focusMargin & 0x8000) ? 0 : focusMargin;

    m_mask = BitmapImage(mask);
    // The previous skin's region is dropped first, so a skin without a mask leaves the whole
    // rectangle as the button.
    clearMask();
    if (!m_mask.isNull()) {
        // Only DrawNormal sizes the widget to the mask, because that mode draws the face at its
        // natural size; stretch and tile keep the current size.
        if (m_nDrawMode == DrawNormal) resize(m_mask.size());
        // Every pixel of the mask that is not white belongs to the button.
        const QImage outside = m_mask.convertToFormat(QImage::Format_RGB32)
                                   .createMaskFromColor(qRgb(255, 255, 255), Qt::MaskInColor);
        const QRegion region(QBitmap::fromImage(outside));
        // When the computed region is empty, no mask is set and the button keeps the full
        // rectangle cleared above.
        if (!region.isEmpty()) setMask(region);
    }
    update();
}

QColor CxSkinButton::SetTextColor(const QColor& colour)
{
    // No repaint is requested here, so the new colour appears at the next paint.
    return std::exchange(m_crText, colour);
}

void CxSkinButton::SetToolTipText(const QString& text)
{
    setToolTip(text);
}

void CxSkinButton::SetToolTipColor(const QColor& text, const QColor& background)
{
    m_crTipText = text;
    m_crTipBack = background;
    // QColor::name() gives the #rrggbb form, so any alpha in either colour is dropped from the
    // style sheet.
    setStyleSheet(QStringLiteral("QToolTip { color: %1; background-color: %2; }")
                      .arg(text.name(), background.name()));
}

void CxSkinButton::Reset()
{
    // Only this button's check and hover are cleared; other members of a radio group are left as
    // they are.
    m_nChecked = 0;
    m_bHover = false;
    update();
}

void CxSkinButton::SetCheck(int checked)
{
    // Any nonzero argument counts as checked and is stored as 1.
    m_nChecked = checked ? 1 : 0;
    // Checking a radio button unchecks every other radio button among the parent's direct children
    // that has the same group number. Buttons placed in a nested child widget therefore form a
    // separate group, and unchecking never touches the others.
    if (m_nChecked && m_nBehaviour == RadioButton && parentWidget()) {
        for (auto* other : parentWidget()->findChildren<CxSkinButton*>(Qt::FindDirectChildrenOnly))
            if (other != this && other->m_nBehaviour == RadioButton && other->m_nGroup == m_nGroup)
                other->Uncheck();
    }
    update();
}

void CxSkinButton::Uncheck()
{
    // Clears the state directly rather than through SetCheck, so it cannot start another pass over
    // the group.
    m_nChecked = 0;
    update();
}

void CxSkinButton::OnClicked()
{
    // A check box flips its state, while a radio button only ever sets it, so clicking a checked
    // radio button leaves it checked.
    if (m_nBehaviour == CheckBox)
        SetCheck(!m_nChecked);
    else if (m_nBehaviour == RadioButton)
        SetCheck(1);
}

CxSkinButton::Face CxSkinButton::FaceFor(const State& s)
{
    // The order sets the priority. For example, enabled, checked and hovered gives FaceDown.
    // Hovered without an over bitmap but focused with a focus bitmap gives FaceFocus.
    if (!s.enabled) return FaceDisabled;
    if (s.pressed || s.checked) return FaceDown;
    if (s.hover && s.haveOver) return FaceOver;
    if (s.focused && s.haveFocus) return FaceFocus;
    return FaceNormal;
}

void CxSkinButton::DrawBitmap(QPainter& p, const QImage& image) const
{
    // With no image for the face, only the button colour is shown.
    if (image.isNull()) {
        p.fillRect(rect(), palette().color(QPalette::Button));
        return;
    }
    switch (m_nDrawMode) {
    case DrawNormal:
        // The image keeps its natural size at the top left, so the background is filled first in
        // case the image is smaller than the widget.
        p.fillRect(rect(), palette().color(QPalette::Button));
        p.drawImage(0, 0, image);
        break;
    case DrawStretch:
        p.drawImage(rect(), image);
        break;
    default:
        // Covers DrawTile and any other stored mode value.
        p.drawTiledPixmap(rect(), QPixmap::fromImage(image));
        break;
    }
}

void CxSkinButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const State state{isEnabled(),
                      isDown(),
                      m_nChecked != 0,
                      m_bHover,
                      hasFocus(),
                      !m_bitmaps[FaceOver].isNull(),
                      !m_bitmaps[FaceFocus].isNull()};
    const Face face = FaceFor(state);
    // The face is drawn through an image, so that the caption can be given a colour that reads
    // on the pixels under it.
    QImage faceImage(size(), QImage::Format_ARGB32_Premultiplied);
    // Pixels the face leaves uncovered stay at alpha 0, so CaptionColour does not count them.
    faceImage.fill(Qt::transparent);
    {
        QPainter facePainter(&faceImage);
        DrawBitmap(facePainter, m_bitmaps[face]);
    }
    p.drawImage(0, 0, faceImage);

    const bool sunken = face == FaceDown;
    if (m_nBorder) {
        // The one-pixel shaded panel is sunken exactly when the down face shows.
        qDrawShadePanel(&p, rect(), palette(), sunken, 1);
    }
    // The focus frame is kept off the disabled and down faces. It is inset by the margin on every
    // side.
    if (face != FaceDisabled && face != FaceDown && hasFocus() && m_nFocusMargin > 0) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect =
            rect().adjusted(m_nFocusMargin, m_nFocusMargin, -m_nFocusMargin, -m_nFocusMargin);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }

    // The caption area is inset horizontally by the border width plus 2 pixels and keeps the full
    // height. With a border of 1, that is 3 pixels on each side.
    const int inset = m_nBorder + 2;
    QRect textRect = rect().adjusted(inset, 0, -inset, 0);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    if (face == FaceDisabled) {
        // Engraved: highlight one pixel down and right, grey text on top.
        p.setPen(palette().color(QPalette::Light));
        p.drawText(textRect.translated(1, 1), flags, text());
        p.setPen(palette().color(QPalette::Disabled, QPalette::ButtonText));
        p.drawText(textRect, flags, text());
        return;
    }
    // A sunken caption moves one pixel right and down, and its colour is sampled at the moved
    // position.
    if (sunken) textRect.translate(1, 1);
    p.setPen(CaptionColour(faceImage, textRect));
    p.drawText(textRect, flags, text());
}

QColor CxSkinButton::CaptionColour(const QImage& face, const QRect& textRect) const
{
    // The face's colours where the caption stands: its width of the text rectangle, one line
    // high, centred as the caption is.
    const QFontMetrics metrics(font());
    // The strip is as wide as the text but never wider than the rectangle. A 120-pixel caption in
    // an 80-pixel rectangle samples 80 pixels, one font line high, clipped to the image.
    const int width = std::min(metrics.horizontalAdvance(text()), textRect.width());
    QRect under(0, 0, width, metrics.height());
    under.moveCenter(textRect.center());
    under &= face.rect();
    QSet<QRgb> seen;
    std::vector<QColor> colours;
    // Only fully opaque pixels are taken, and each distinct colour once, so a flat face yields a
    // single colour.
    for (int y = under.top(); y <= under.bottom(); ++y)
        for (int x = under.left(); x <= under.right(); ++x)
            if (const QRgb pixel = face.pixel(x, y);
                qAlpha(pixel) == 255 && !seen.contains(pixel)) {
                seen.insert(pixel);
                colours.emplace_back(pixel);
            }
    return ReadableShade(m_crText, colours);
}

void CxSkinButton::enterEvent(QEnterEvent* event)
{
    // Hover is set before the base handler runs, so the repaint queued here shows the over face.
    m_bHover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CxSkinButton::leaveEvent(QEvent* event)
{
    m_bHover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CxSkinButton::focusOutEvent(QFocusEvent* event)
{
    // Losing the focus gives up a press in progress.
    if (isDown()) setDown(false);
    QAbstractButton::focusOutEvent(event);
}

/*
 * Paints the program's bitmap resources and icon with QPainter, from code alone. Each resource is
 * a row of kDrawings pairing a number with a function that draws it. DrawBitmap finds the row and
 * draws a new image on every call, and DrawnBitmapIds lists the numbers in table order. The
 * helpers share sizes and shapes, so the skinned buttons and their mask are cut from the same
 * outline.
 */
#include "platform/art/BitmapArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

namespace {

// The skinned buttons of the panels' bottom row are 54 x 15 dialog units in "Arial" 9.
constexpr QSize kButtonSize(81, 26);

// Premultiplied ARGB32 so the painter draws straight into it; the fill shows wherever nothing is
// painted.
QImage NewImage(QSize size, QColor fill)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

QFont Face(const char* family, int pixels, int weight = QFont::Bold)
{
    QFont font(QString::fromLatin1(family));
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

QPainterPath ButtonShape()
{
    QPainterPath path;
    // Inset by half a pixel so a one-pixel pen falls on pixel centres: for 81 x 26 the outline
    // runs from 0.5 to 80.5 across and 0.5 to 25.5 down, with radius 8.
    path.addRoundedRect(QRectF(0.5, 0.5, kButtonSize.width() - 1, kButtonSize.height() - 1), 8, 8);
    return path;
}

QImage SkinButton(QColor top, QColor bottom, bool pressed)
{
    // White, not transparent, so the corners outside the rounded outline match the white of
    // SkinMask.
    QImage image = NewImage(kButtonSize, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient face(0, 0, 0, kButtonSize.height());
    face.setColorAt(0, top);
    // The colour steps sharply between 48% and 52% of the height; a pressed button darkens its top
    // half less (110 against 125) and lightens its lower half less, for a flatter face.
    face.setColorAt(0.48, top.darker(pressed ? 110 : 125));
    face.setColorAt(0.52, bottom.lighter(pressed ? 105 : 115));
    face.setColorAt(1, bottom);
    p.setPen(QPen(QColor(20, 30, 50), 1));
    p.setBrush(face);
    p.drawPath(ButtonShape());
    // A soft highlight along the top edge gives the steel face its sheen.
    p.setPen(QPen(QColor(255, 255, 255, pressed ? 40 : 90), 1));
    p.drawLine(QPointF(7, 2), QPointF(kButtonSize.width() - 7, 2));
    return image;
}

QImage SkinMask()
{
    QImage image = NewImage(kButtonSize, Qt::white);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(ButtonShape());
    // The painter must end before the pixels are read and written one by one.
    p.end();
    // A mask has two colours only: anything not pure white belongs to the button.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255)) image.setPixel(x, y, qRgb(0, 0, 0));
    return image;
}

// Five lamps from red at the top to green at the bottom, 9 pixels apart. Lamp i is on when 4 - i <
// lit, so lit counts from the bottom: lit 3 lights the three greens and leaves yellow and red
// dark, lit 5 lights all, lit 0 none.
void DrawLedColumn(QPainter& p, QPointF origin, const char* label, int lit)
{
    static const QColor colours[] = {QColor(255, 40, 40), QColor(255, 220, 0), QColor(60, 230, 60),
                                     QColor(60, 230, 60), QColor(60, 230, 60)};
    for (int i = 0; i < 5; ++i) {
        const bool on = (4 - i) < lit;
        QColor c = colours[i];
        if (!on) c = c.darker(380);
        p.setPen(QPen(QColor(10, 10, 10), 1));
        p.setBrush(c);
        p.drawRoundedRect(QRectF(origin.x(), origin.y() + i * 9, 12, 6), 1.5, 1.5);
    }
    p.setPen(QColor(200, 205, 215));
    p.setFont(Face("Liberation Sans", 9));
    p.drawText(QRectF(origin.x() - 4, origin.y() + 45, 20, 12), Qt::AlignCenter,
               QString::fromLatin1(label));
}

// A one-unit rack processor seen from the front.
QImage Processor(QSize size, const char* model, int inputs, int outputs)
{
    QImage image = NewImage(size, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const qreal w = size.width(), h = size.height();

    // Rack ears with their slots.
    QLinearGradient ear(0, 0, 0, h);
    ear.setColorAt(0, QColor(170, 175, 185));
    ear.setColorAt(1, QColor(95, 100, 110));
    p.setPen(QPen(QColor(40, 40, 45), 1));
    p.setBrush(ear);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 6, 6);
    p.setBrush(QColor(35, 35, 40));
    for (qreal x : {12.0, w - 22.0}) {
        p.drawRoundedRect(QRectF(x, h * 0.2, 10, 7), 3.5, 3.5);
        p.drawRoundedRect(QRectF(x, h * 0.8 - 7, 10, 7), 3.5, 3.5);
    }

    // The front plate.
    const QRectF plate(36, 3, w - 72, h - 6);
    QLinearGradient face(0, plate.top(), 0, plate.bottom());
    face.setColorAt(0, QColor(72, 78, 90));
    face.setColorAt(0.5, QColor(40, 44, 52));
    face.setColorAt(1, QColor(26, 28, 34));
    p.setBrush(face);
    p.drawRoundedRect(plate, 3, 3);

    // Maker's mark and model.
    p.setPen(QColor(235, 238, 245));
    p.setFont(Face("Liberation Sans", int(h * 0.36), QFont::Black));
    const QRectF brand(plate.left() + 14, plate.top() + 4, 150, h * 0.5);
    p.drawText(brand, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VRK"));
    p.setPen(QColor(120, 170, 255));
    p.setFont(Face("Liberation Sans", int(h * 0.17)));
    p.drawText(QRectF(plate.left() + 14, plate.top() + h * 0.5, 200, h * 0.22),
               Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(model));
    p.setPen(QColor(150, 155, 165));
    p.setFont(Face("Liberation Sans", int(h * 0.11), QFont::Normal));
    p.drawText(QRectF(plate.left() + 14, plate.top() + h * 0.72, 220, h * 0.18),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("DIGITAL LOUDSPEAKER MANAGEMENT"));

    // The display.
    const QRectF lcd(plate.left() + plate.width() * 0.36, plate.top() + h * 0.2, 118, h * 0.5);
    QLinearGradient glass(0, lcd.top(), 0, lcd.bottom());
    glass.setColorAt(0, QColor(70, 120, 230));
    glass.setColorAt(1, QColor(25, 55, 150));
    p.setPen(QPen(QColor(10, 10, 10), 2));
    p.setBrush(glass);
    p.drawRoundedRect(lcd, 3, 3);
    p.setPen(QColor(225, 235, 255));
    p.setFont(Face("Liberation Mono", int(h * 0.15)));
    // The display's upper half holds the status line, the lower half the unit number and channel
    // counts.
    p.drawText(lcd.adjusted(6, 2, -4, -lcd.height() / 2), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("P01 WORKING"));
    p.drawText(lcd.adjusted(6, lcd.height() / 2, -4, -2), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("ID 001  %1x%2").arg(inputs).arg(outputs));

    // Level meters: inputs A.., then outputs 1...
    static const char* inputNames[] = {"A", "B", "C", "D"};
    // inputs may be at most 4 and outputs at most 8, and levels is read at inputs + i, so the two
    // together may not pass 12.
    static const char* outputNames[] = {"1", "2", "3", "4", "5", "6", "7", "8"};
    static const int levels[] = {4, 3, 5, 2, 3, 4, 2, 3, 4, 1, 3, 2};
    qreal x = lcd.right() + 30;
    // Centres the meter columns, 57 pixels tall with their labels, on the plate: for h = 88 the
    // top is 3 + 12 = 15.
    const qreal top = plate.top() + (h - 64) / 2;
    for (int i = 0; i < inputs; ++i, x += 20)
        DrawLedColumn(p, {x, top}, inputNames[i], levels[i]);
    x += 14;
    for (int i = 0; i < outputs; ++i, x += 20)
        DrawLedColumn(p, {x, top}, outputNames[i], levels[inputs + i]);

    // Edit keys and the power lamp at the right end.
    x += 10;
    p.setFont(Face("Liberation Sans", 8));
    for (const char* key : {"MENU", "ESC", "ENTER"}) {
        // A key is drawn only while it ends clear of the lamp's last 30 pixels. In the 760-wide
        // picture the meters end at x = 575.68 and all three keys fit; in the 800-wide one, x
        // reaches 710.08, 744.08 passes 734, and no key is drawn.
        if (x + 34 > plate.right() - 30) break;
        p.setPen(QPen(QColor(10, 10, 10), 1));
        p.setBrush(QColor(85, 90, 100));
        p.drawRoundedRect(QRectF(x, h / 2 - 8, 30, 16), 3, 3);
        p.setPen(QColor(210, 215, 225));
        p.drawText(QRectF(x, h / 2 + 9, 30, 11), Qt::AlignCenter, QString::fromLatin1(key));
        x += 36;
    }
    QRadialGradient lamp(QPointF(plate.right() - 16, h / 2), 7);
    lamp.setColorAt(0, QColor(180, 255, 180));
    lamp.setColorAt(1, QColor(0, 150, 40));
    p.setPen(QPen(QColor(10, 10, 10), 1));
    p.setBrush(lamp);
    p.drawEllipse(QPointF(plate.right() - 16, h / 2), 5, 5);
    return image;
}

// Outlined gradient lettering centred in the picture. The type shrinks a pixel at a time, with
// letter spacing kept at a twelfth of the size, until the text leaves 4 pixels free on each side
// or the size reaches 8, where the loop stops whatever the width.
QImage TextPicture(QSize size, const QString& text, int pixels, QColor top, QColor bottom)
{
    QImage image = NewImage(size, Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = Face("Liberation Sans", pixels, QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, pixels / 12.0);
    // Smaller type until the text fits the picture with a little room on each side.
    while (pixels > 8 && QFontMetricsF(font).horizontalAdvance(text) > size.width() - 8) {
        font.setPixelSize(--pixels);
        font.setLetterSpacing(QFont::AbsoluteSpacing, pixels / 12.0);
    }
    QPainterPath path;
    const QFontMetricsF metrics(font);
    // The baseline at (height + ascent - descent) / 2 centres the ascent-to-descent box
    // vertically; the left edge centres the advance across.
    const qreal width = metrics.horizontalAdvance(text);
    path.addText(QPointF((size.width() - width) / 2,
                         (size.height() + metrics.ascent() - metrics.descent()) / 2),
                 font, text);
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(QPen(QColor(255, 255, 255, 160), 1));
    p.setBrush(fill);
    // A copy one pixel down and right, edged in half-transparent white, is painted first; the
    // unoutlined text on top leaves it showing as a light rim on the lower right.
    p.drawPath(path.translated(1, 1));
    p.setPen(Qt::NoPen);
    p.drawPath(path);
    return image;
}

QImage Title()
{
    constexpr int kWidth = 700;
    // The 700 x 70 title holds the lettering in its top 46 rows, a 2-pixel rule at row 50 fading
    // out at both ends, and the subtitle in rows 54 to 70.
    QImage image = NewImage(QSize(kWidth, 70), Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QImage words =
        TextPicture(QSize(kWidth, 46), QStringLiteral("LOUDSPEAKER MANAGEMENT SYSTEM"), 30,
                    QColor(40, 80, 150), QColor(10, 30, 80));
    p.drawImage(0, 0, words);
    QLinearGradient rule(0, 0, kWidth, 0);
    rule.setColorAt(0, QColor(10, 30, 80, 0));
    rule.setColorAt(0.5, QColor(10, 30, 80));
    rule.setColorAt(1, QColor(10, 30, 80, 0));
    p.fillRect(QRectF(40, 50, kWidth - 80, 2), rule);
    p.setPen(QColor(50, 60, 80));
    p.setFont(Face("Liberation Sans", 13, QFont::Normal));
    p.drawText(QRectF(0, 54, kWidth, 16), Qt::AlignCenter,
               QStringLiteral("Choose the processor to work with"));
    return image;
}

QImage Arrow()
{
    QImage image = NewImage(QSize(28, 16), Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // A shaft 6 pixels thick from x 1 to 16, then a head to the tip at (27, 8), the middle of the
    // 16-pixel height.
    path.moveTo(1, 5);
    path.lineTo(16, 5);
    path.lineTo(16, 1);
    path.lineTo(27, 8);
    path.lineTo(16, 15);
    path.lineTo(16, 11);
    path.lineTo(1, 11);
    path.closeSubpath();
    p.setPen(QPen(QColor(10, 30, 80), 1));
    p.setBrush(QColor(40, 90, 190));
    p.drawPath(path);
    return image;
}

struct Drawing
{
    int id;
    QImage (*draw)();
};

constexpr Drawing kDrawings[] = {
    {.id = 206, .draw = [] { return SkinButton(QColor(40, 62, 100), QColor(62, 92, 140), true); }},
    {.id = 207,
     .draw = [] { return SkinButton(QColor(104, 134, 184), QColor(36, 60, 104), false); }},
    {.id = 208, .draw = SkinMask},
    {.id = 209, .draw = [] { return Processor(QSize(760, 88), "VRK240  2 IN / 4 OUT", 2, 4); }},
    {.id = 210, .draw = [] { return Processor(QSize(800, 100), "VRK480  4 IN / 8 OUT", 4, 8); }},
    {.id = 211, .draw = Arrow},
    {.id = 212,
     .draw =
         [] {
             return TextPicture(QSize(122, 28), QStringLiteral("VRK240"), 20, QColor(60, 110, 190),
                                QColor(15, 40, 100));
         }},
    {.id = 213,
     .draw =
         [] {
             return TextPicture(QSize(132, 26), QStringLiteral("VRK480"), 20, QColor(60, 110, 190),
                                QColor(15, 40, 100));
         }},
    {.id = 214, .draw = Title},
};

} // namespace

std::vector<int> DrawnBitmapIds()
{
    std::vector<int> ids;
    for (const Drawing& drawing : kDrawings)
        ids.push_back(drawing.id);
    return ids;
}

QImage DrawBitmap(int id)
{
    const auto found = std::find_if(std::begin(kDrawings), std::end(kDrawings),
                                    [id](const Drawing& drawing) { return drawing.id == id; });
    // An unknown number gives a null image rather than an error.
    return found == std::end(kDrawings) ? QImage() : found->draw();
}

QImage AppIconImage(int size)
{
    QImage image = NewImage(QSize(size, size), Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The cabinet is designed on a 64-unit square and scaled to the size asked: at 32 every
    // coordinate is halved.
    p.scale(size / 64.0, size / 64.0);
    // A loudspeaker cabinet with two drivers.
    QLinearGradient box(0, 0, 0, 64);
    box.setColorAt(0, QColor(80, 90, 110));
    box.setColorAt(1, QColor(25, 30, 40));
    p.setPen(QPen(QColor(10, 10, 15), 1.5));
    p.setBrush(box);
    p.drawRoundedRect(QRectF(12, 2, 40, 60), 5, 5);
    // Two drivers on the cabinet's centre line, a small one at height 18 with radius 8 and a large
    // one at 42 with radius 13.
    for (auto [cy, r] : {std::pair{18.0, 8.0}, std::pair{42.0, 13.0}}) {
        QRadialGradient cone(QPointF(32, cy), r);
        cone.setColorAt(0, QColor(150, 190, 255));
        cone.setColorAt(0.35, QColor(40, 70, 140));
        cone.setColorAt(1, QColor(15, 20, 35));
        p.setBrush(cone);
        p.drawEllipse(QPointF(32, cy), r, r);
    }
    return image;
}

// Captions in the program's colours read on what lies under them: every pair of a caption colour
// from the program's tables (channel colours on the lamps and the editors' channel boxes, group
// colours on the group buttons, the connection button's and the transfer box's colours) and the
// face it is drawn on reaches a contrast of 3:1. Measured on the controls as they draw: the
// caption drawn twice in two colours tells its glyphs; the pixels around them are its face.
#include "controls/FontStatic.h"
#include "controls/ReadableColour.h"
#include "controls/SxGroupBox.h"
#include "controls/XPStyleButton.h"
#include "controls/xSkinButton.h"
#include "editors/EditorTable.h"
#include "editors/GroupButton.h"
#include "model/Audio_Data.h"
#include "platform/Skin.h"

#include <QSet>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

struct Caption
{
    QColor drawn;     // the colour of its glyphs where they cover their pixels wholly
    double least = 0; // its least contrast with the face around its glyphs
    int glyphPixels = 0;
};

int Difference(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

// `setColour` gives the control its caption colour. The control is drawn with `wanted` and
// with other colours; the pixels that change with the colour are the caption's glyphs, and the
// one that changes most is wholly covered by a glyph.
Caption Measure(QWidget& control, const QColor& wanted,
                const std::function<void(const QColor&)>& setColour)
{
    control.ensurePolished();
    setColour(wanted);
    const QImage drawn = control.grab().toImage();
    // A control may draw several colours alike (black or white where neither reads): the
    // other colour is the one that changes most pixels.
    QImage elsewise;
    int changed = -1;
    for (const QColor& other : {QColor(Qt::black), QColor(Qt::white), QColor(Qt::yellow),
                                QColor(0, 0, 128), QColor(0, 128, 0)}) {
        setColour(other);
        const QImage image = control.grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) != drawn.pixel(x, y);
        if (count > changed) {
            changed = count;
            elsewise = image;
        }
    }
    setColour(wanted);

    Caption caption;
    QRect glyphs;
    int most = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const int difference = Difference(drawn.pixel(x, y), elsewise.pixel(x, y));
            if (difference == 0) continue;
            glyphs |= QRect(x, y, 1, 1);
            ++caption.glyphPixels;
            if (difference > most) {
                most = difference;
                caption.drawn = drawn.pixelColor(x, y);
            }
        }
    QSet<QRgb> face;
    for (int y = glyphs.top(); y <= glyphs.bottom(); ++y)
        for (int x = glyphs.left(); x <= glyphs.right(); ++x)
            if (drawn.pixel(x, y) == elsewise.pixel(x, y)) face.insert(drawn.pixel(x, y));
    std::vector<QColor> faceColours(face.cbegin(), face.cend());
    caption.least = LeastContrast(caption.drawn, faceColours);
    return caption;
}

std::string Name(const QColor& colour)
{
    return colour.name().toStdString();
}

// The program's look: the steel palette of its dialogs.
class CaptionContrast : public ::testing::Test
{
protected:
    CaptionContrast()
    {
        SkinStart();
        SkinDialogs("Dialog");
    }
    ~CaptionContrast() override { SkinStop(); }

    std::vector<QColor> ChannelColours() const
    {
        const CAudio_Data data;
        std::vector<QColor> colours;
        for (int k = 0; k < 4; ++k) {
            const CurveColour c = data.Input(k).CurveColourOf();
            colours.emplace_back(c.red, c.green, c.blue);
        }
        for (int k = 0; k < 8; ++k) {
            const CurveColour c = data.Output(k).CurveColourOf();
            colours.emplace_back(c.red, c.green, c.blue);
        }
        return colours;
    }
};

TEST(ContrastRatio, AsTheGuidelinesMeasureIt)
{
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(QColor(119, 119, 119), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(ContrastRatio(Qt::black, QColor(0, 0, 255)), 2.44, 0.01);
    EXPECT_NEAR(ContrastRatio(Qt::yellow, QColor(212, 216, 224)), 1.3, 0.05);
    EXPECT_NEAR(ContrastRatio(QColor(90, 90, 90), QColor(90, 90, 90)), 1.0, 1e-9);

    // A colour that reads stays; one that does not becomes the nearest shade that does.
    const QColor face(212, 216, 224);
    EXPECT_EQ(ReadableShade(QColor(0, 0, 255), {&face, 1}), QColor(0, 0, 255));
    const QColor yellow = ReadableShade(Qt::yellow, {&face, 1});
    EXPECT_GE(ContrastRatio(yellow, face), kCaptionContrast);
    EXPECT_LT(ContrastRatio(yellow, face), kCaptionContrast + 0.25) << Name(yellow);
    EXPECT_GT(yellow.red(), yellow.blue() + 60) << Name(yellow); // still a yellow, darker
    EXPECT_EQ(PlainTextOn(Qt::black, QColor(0, 0, 255)), QColor(Qt::white));
    EXPECT_EQ(PlainTextOn(Qt::black, QColor(255, 0, 0)), QColor(Qt::black));
}

TEST_F(CaptionContrast, LampsInEveryChannelColourLitAndDark)
{
    const std::vector<QColor> colours = ChannelColours();
    for (size_t k = 0; k < colours.size(); ++k) {
        for (const QColor& text : {QColor(Qt::black), QColor(Qt::white)}) {
            for (bool lit : {true, false}) {
                CXPStyleButton lamp(k < 4 ? QString("CH%1").arg(QChar('A' + int(k)))
                                          : QString("CH%1").arg(k - 3));
                lamp.resize(70, 20);
                lamp.SetLampColor(colours[k]);
                lamp.SetLit(lit);
                const Caption caption =
                    Measure(lamp, text, [&](const QColor& c) { lamp.SetTextColor(c); });
                EXPECT_GT(caption.glyphPixels, 20);
                EXPECT_GE(caption.least, kCaptionContrast)
                    << lamp.text().toStdString() << " " << Name(caption.drawn) << " on "
                    << Name(colours[k]) << (lit ? " lit" : " dark");
            }
        }
    }
}

TEST_F(CaptionContrast, ChannelBoxesHighlightedInTheirChannelsColour)
{
    for (const QColor& colour : ChannelColours()) {
        QWidget page;
        page.resize(120, 80);
        auto* box = new CSxGroupBox(QStringLiteral("CH_B"), &page);
        box->setGeometry(5, 5, 100, 60);
        const Caption caption =
            Measure(page, colour, [&](const QColor& c) { box->SetTextColor(c); });
        EXPECT_GT(caption.glyphPixels, 10);
        EXPECT_GE(caption.least, kCaptionContrast) << Name(colour) << " as " << Name(caption.drawn);
    }
}

TEST_F(CaptionContrast, GroupButtonsInEveryGroupColourPressedOrNot)
{
    QSet<QRgb> seen;
    for (int model = 0; model < 4; ++model)
        for (int slot = 0; slot < kEditorSlots; ++slot) {
            const EditorWindowRow& window = EditorWindowOf(model, static_cast<EditorSlot>(slot));
            for (int p = 0; p < window.pageCount; ++p) {
                const EditorPageRow& page = *window.pages[size_t(p)];
                for (int g = 0; g < page.groupButtons; ++g) {
                    const GroupColour& c = page.groupColours[size_t(g)];
                    seen.insert(qRgb(c.red, c.green, c.blue));
                }
            }
        }
    ASSERT_GE(seen.size(), 4);
    for (const QRgb rgb : seen) {
        for (bool pressed : {false, true}) {
            CGroupButton button(QStringLiteral("Group4"), QColor(rgb));
            button.resize(60, 20);
            button.SetPressed(pressed);
            const Caption caption =
                Measure(button, QColor(rgb), [&](const QColor& c) { button.SetTextColor(c); });
            EXPECT_GT(caption.glyphPixels, 20);
            EXPECT_GE(caption.least, kCaptionContrast)
                << Name(QColor(rgb)) << (pressed ? " pressed" : "") << " as "
                << Name(caption.drawn);
        }
    }
}

TEST_F(CaptionContrast, TheConnectionButtonInEachOfItsLooksAndTheTransferBox)
{
    // White from the start, red once connected, black once disconnected; pressed on the
    // 4 in/8 out panel, whose button is checked while connected.
    for (const QColor& text : {QColor(255, 255, 255), QColor(255, 0, 0), QColor(0, 0, 0)}) {
        for (int checked : {0, 1}) {
            CxSkinButton button(QStringLiteral("UnConnect"));
            button.SetSkin(207, 206, 206, 0, 0, 208, 0, 0, 0);
            button.SetBehaviour(CxSkinButton::CheckBox);
            button.SetCheck(checked);
            const Caption caption =
                Measure(button, text, [&](const QColor& c) { button.SetTextColor(c); });
            EXPECT_GT(caption.glyphPixels, 20);
            EXPECT_GE(caption.least, kCaptionContrast)
                << Name(text) << (checked ? " checked" : "") << " as " << Name(caption.drawn);
        }
    }
    // "transmitting Data" blinks red and navy.
    for (const QColor& text : {QColor(255, 0, 0), QColor(0, 0, 128)}) {
        CFontStatic label(QStringLiteral("transmitting Data"));
        label.resize(260, 40);
        label.SetFontStyle(0x21);
        const Caption caption = Measure(label, text, [&](const QColor& c) {
            label.SetTextStyle(QStringLiteral("transmitting Data"), 20, c, 0x21);
        });
        EXPECT_GT(caption.glyphPixels, 20);
        EXPECT_GE(caption.least, kCaptionContrast) << Name(text) << " as " << Name(caption.drawn);
    }
}

} // namespace

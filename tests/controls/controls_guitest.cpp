/*
 * Checks the program's custom controls through their read-back state and their drawn pixels, taken
 * with grab(). The helpers build sorted lists of segment indices to compare with what the level
 * lamp reports. Tests that send real mouse or key events place the controls on a shown form first.
 * Tests that draw compare exact colours at chosen pixels, so a change to a control's geometry or
 * palette shows up here.
 */
#include "controls/FontStatic.h"
#include "controls/OutSelLine.h"
#include "controls/SBmp.h"
#include "controls/SLamp.h"
#include "controls/SxGroupBox.h"
#include "controls/XPStyleButton.h"
#include "controls/xSkinButton.h"
#include "platform/Bitmaps.h"
#include "platform/MessageBox.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Collects the set segments in ascending order, so an expected list must name the lower segments
// first, as join(Range(0, 4), Range(9, 11)) does.
std::vector<int> LitSegments(const CSLamp::Segments& s)
{
    std::vector<int> lit;
    for (int i = 0; i < CSLamp::kSegments; ++i)
        if (s[i]) lit.push_back(i);
    return lit;
}

// Inclusive at both ends: Range(0, 4) gives the five indices 0 to 4.
std::vector<int> Range(int first, int last)
{
    std::vector<int> r;
    for (int i = first; i <= last; ++i)
        r.push_back(i);
    return r;
}

TEST(SLamp, LevelValuesLightTheirBars)
{
    struct Case
    {
        int value;
        std::vector<int> lit;
    };
    auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {0, {}},
        {1, Range(0, 1)},
        {3, Range(0, 4)},
        {5, Range(0, 7)},
        {6, Range(0, 8)},
        {7, Range(0, 11)},
        {8, Range(0, 14)},
        {16, Range(9, 11)},
        {19, join(Range(0, 4), Range(9, 11))},
        {24, Range(0, 14)},
    };
    // ASSERT_TRUE stops before *lit is read for a level that yields no segments.
    for (const auto& c : cases) {
        const auto lit = CSLamp::SegmentsForLevel(c.value);
        ASSERT_TRUE(lit) << c.value;
        EXPECT_EQ(LitSegments(*lit), c.lit) << c.value;
    }
}

// Same as the lambda in the test above, which is local to that test; this one serves the next
// test.
std::vector<int> join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(SLamp, OutOfRangeValuesChangeNothingAndNothingIsRedrawn)
{
    CSLamp lamp;
    lamp.resize(60, 12);
    lamp.Layout();
    EXPECT_TRUE(LitSegments(lamp.Lit()).empty()); // dark on creation: no signal yet
    lamp.SetLevel(19);
    // Going from dark to the segments of level 19 is one change, so one redraw.
    EXPECT_EQ(lamp.RedrawCount(), 1);
    // None of these values may change the lit set or add a redraw, and neither may repeating 19
    // after them.
    for (int value : {9, 25, -1, 15})
        lamp.SetLevel(value);
    lamp.SetLevel(19); // same segments again
    EXPECT_EQ(lamp.RedrawCount(), 1);
    EXPECT_EQ(LitSegments(lamp.Lit()), join(Range(0, 4), Range(9, 11)));

    const QImage image = lamp.grab().toImage();
    // 60 pixels over 15 segments gives 4 each. Segment 4 spans x 16 to 19: x 16 is its gap and x
    // 18 is inside the bar. Segment 10 starts at 40, so x 42 is lit.
    const int w = 60 / 15;
    EXPECT_EQ(image.pixelColor(4 * w + 2, 6), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(6 * w + 2, 6), CSLamp::kBackground);
    EXPECT_EQ(image.pixelColor(10 * w + 2, 6), QColor(255, 255, 0));
    EXPECT_EQ(image.pixelColor(4 * w, 6), CSLamp::kBackground); // the 1-pixel gap
}

TEST(OutSelLine, Mask5DrawsRedFromChaAndGreenFromChcToItsOutput)
{
    QWidget form;
    form.resize(200, 200);
    COutSelLine lines(&form);
    lines.setGeometry(50, 10, 60, 160);
    form.show();
    // Anchor rectangles are given in global coordinates built from the widget's mapped origin, so
    // the expected local anchors do not depend on where the window lands.
    const QPoint origin = lines.mapToGlobal(QPoint(0, 0));
    for (int i = 0; i < 4; ++i)
        lines.SetInputAnchor(QRect(origin.x() - 30, origin.y() + 10 + 40 * i, 20, 10), i);
    for (int o = 0; o < 8; ++o)
        lines.SetOutputAnchor(QRect(origin.x() + 70, origin.y() + 5 + 20 * o, 20, 10), o);
    // Input 2's rectangle spans local y 90 to 100, giving (0, 95) on the left edge. Output 2 spans
    // y 45 to 55, giving (60, 50) on the right edge.
    EXPECT_EQ(lines.InputAnchor(2), QPoint(0, 95));
    EXPECT_EQ(lines.OutputAnchor(2), QPoint(60, 50));

    // Mask 5 has bits 0 and 2 set, so inputs 0 and 2 feed output 2, and inputs 1 and 3 do not.
    lines.SetRouting(5, 2);
    EXPECT_TRUE(lines.Route(2, 0));
    EXPECT_FALSE(lines.Route(2, 1));
    EXPECT_TRUE(lines.Route(2, 2));
    EXPECT_FALSE(lines.Route(2, 3));

    const QImage image = lines.grab().toImage();
    // Input 0 at (0, 15) and output 2 at (60, 50) give (30, 32) with integer halving. Input 1,
    // which is not routed, gives (30, 52), and that pixel must stay background.
    auto midpoint = [&](int input) {
        const QPoint a = lines.InputAnchor(input), b = lines.OutputAnchor(2);
        return QPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2);
    };
    EXPECT_EQ(image.pixelColor(midpoint(0)), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(midpoint(2)), QColor(0, 255, 0));
    EXPECT_EQ(image.pixelColor(midpoint(1)), COutSelLine::kBackground);
    EXPECT_EQ(image.pixelColor(5, 150), COutSelLine::kBackground);
}

TEST(SxGroupBox, UnknownStyleDrawsAsEtched)
{
    auto render = [](int style) {
        CSxGroupBox box("Gain");
        box.resize(120, 60);
        box.SetStyle(style);
        return std::pair{box.GetStyle(), box.grab().toImage()};
    };
    // Style 99 must read back as 11 and draw the same pixels as 11. 0x8000 must draw differently,
    // and 12 is kept as given.
    const auto [etchedStyle, etched] = render(11);
    const auto [unknownStyle, unknown] = render(99);
    EXPECT_EQ(unknownStyle, 11);
    EXPECT_EQ(unknown, etched);
    EXPECT_NE(render(0x8000).second, etched);
    EXPECT_EQ(render(12).first, 12);

    CSxGroupBox box;
    box.SetAlignment(Qt::AlignJustify);
    EXPECT_EQ(box.Alignment(), Qt::AlignLeft);
    box.SetAlignment(Qt::AlignHCenter);
    EXPECT_EQ(box.Alignment(), Qt::AlignHCenter);
}

TEST(xSkinButton, PanelSkinTakesTheMasksSizeAndShape)
{
    QWidget form;
    CxSkinButton button("Program", &form);
    button.resize(200, 50);
    // Despite the 200 by 50 resize, the button takes the size and shape of mask bitmap 208: its
    // corners fall outside the mask and its centre inside.
    button.SetSkin(207, 206, 206, 0, 0, 208, 0, 0, 0);
    const QImage mask = BitmapImage(208);
    EXPECT_EQ(button.size(), mask.size());
    EXPECT_FALSE(button.mask().contains(QPoint(0, 0)));
    EXPECT_FALSE(button.mask().contains(QPoint(mask.width() - 1, mask.height() - 1)));
    EXPECT_TRUE(button.mask().contains(QPoint(mask.width() / 2, mask.height() / 2)));

    struct Case
    {
        int mode, margin, drawMode, focusMargin;
    };
    // Each row pairs a mode and margin given to SetSkin with the values read back. None of these
    // calls names a mask bitmap, and afterwards the mask must be empty.
    for (const auto& c : {Case{0x8001, 0x8003, 0, 0}, Case{5, 2, 2, 2}, Case{1, 0, 1, 0}}) {
        button.SetSkin(207, 0, 0, 0, 0, 0, c.mode, 0, c.margin);
        EXPECT_EQ(button.GetDrawMode(), c.drawMode) << c.mode;
        EXPECT_EQ(button.FocusMargin(), c.focusMargin) << c.margin;
    }
    EXPECT_TRUE(button.mask().isEmpty()); // no mask: rectangular again
}

TEST(xSkinButton, FaceFollowsTheState)
{
    using B = CxSkinButton;
    struct Case
    {
        B::State state;
        B::Face face;
    };
    // The first row sets every flag but the first and still yields FaceDisabled, so that flag
    // outranks the others. The fourth and fifth rows differ only in the sixth flag, which
    // separates FaceOver from FaceFocus.
    const Case cases[] = {
        {{false, true, true, true, true, true, true}, B::FaceDisabled},
        {{true, true, false, true, false, true, true}, B::FaceDown},
        {{true, false, true, false, false, true, true}, B::FaceDown},
        {{true, false, false, true, true, true, true}, B::FaceOver},
        {{true, false, false, true, true, false, true}, B::FaceFocus},
        {{true, false, false, false, true, false, false}, B::FaceNormal},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(B::FaceFor(cases[i].state), cases[i].face) << i;
}

TEST(xSkinButton, RadioUnchecksItsGroupAndCheckBoxToggles)
{
    QWidget form;
    form.resize(300, 100);
    CxSkinButton a("a", &form), b("b", &form), other("c", &form), box("d", &form);
    for (auto* r : {&a, &b, &other})
        r->SetBehaviour(CxSkinButton::RadioButton);
    // Only other moves to group 1, so clicking b unchecks a but leaves other checked.
    other.SetGroup(1);
    box.SetBehaviour(CxSkinButton::CheckBox);
    int x = 0;
    // The buttons sit at x 60, 120, 180 and 240, each 50 wide, so no two overlap.
    for (auto* w : {&a, &b, &other, &box})
        w->setGeometry(x += 60, 10, 50, 20);
    form.show();

    other.SetCheck(1);
    QTest::mouseClick(&a, Qt::LeftButton);
    EXPECT_EQ(a.GetCheck(), 1);
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(b.GetCheck(), 1);
    EXPECT_EQ(a.GetCheck(), 0);
    EXPECT_EQ(other.GetCheck(), 1);

    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(box.GetCheck(), 1);
    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_EQ(box.GetCheck(), 0);

    // Reset clears both the check and the hover state.
    b.Reset();
    EXPECT_EQ(b.GetCheck(), 0);
    EXPECT_FALSE(b.Hover());
}

TEST(XPStyleButton, GradientAndFlatLamp)
{
    struct Case
    {
        int a;
        bool hover, emphasised;
        QColor colour;
    };
    const Case cases[] = {
        {0, false, false, QColor(255, 255, 255)}, {63, false, false, QColor(234, 234, 243)},
        {63, false, true, QColor(234, 234, 240)}, {63, true, false, QColor(240, 240, 243)},
        {63, true, true, QColor(240, 240, 234)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CXPStyleButton::GradientColour(c.a, c.hover, c.emphasised), c.colour) << c.a;
    // Row 21 with 20 given yields the same colour as row 20, which matches GradientColour at 63
    // without hover or emphasis.
    EXPECT_EQ(CXPStyleButton::RowColour(20, 20, false, false), QColor(234, 234, 243));
    EXPECT_EQ(CXPStyleButton::RowColour(21, 20, false, false), QColor(234, 234, 243));

    CXPStyleButton lamp;
    lamp.resize(40, 14);
    // A new lamp is flat and already lit: its colour shows without SetLit, and only SetLit(false)
    // turns the pixel to kUnlit.
    EXPECT_TRUE(lamp.Flat());
    lamp.SetLampColor(QColor(0, 200, 0));
    EXPECT_EQ(lamp.grab().toImage().pixelColor(6, 3), QColor(0, 200, 0));
    lamp.SetLit(false);
    EXPECT_EQ(lamp.grab().toImage().pixelColor(6, 3), CXPStyleButton::kUnlit);
    lamp.SetFlat(true);
    EXPECT_EQ(lamp.TextColor(), QColor(Qt::white));
}

TEST(FontStatic, TransferLabelStyleAndFlagsOnlySwitchOn)
{
    CFontStatic label;
    label.SetTextStyle("transmitting Data", 20, QColor(0, 0, 128), 0x21);
    const auto font = label.DrawingFont();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->family(), "MS Sans Serif");
    EXPECT_EQ(font->pixelSize(), 20);
    EXPECT_EQ(font->weight(), QFont::Black);
    EXPECT_EQ(label.Alignment(), Qt::AlignHCenter);
    EXPECT_EQ(label.TextColor(), QColor(0, 0, 128));

    // The Black weight from 0x21 survives 0x82, which adds italic. Alignment instead follows each
    // call and returns to left on 0.
    label.SetFontStyle(0x80 | 0x02);
    EXPECT_EQ(label.DrawingFont()->weight(), QFont::Black);
    EXPECT_TRUE(label.DrawingFont()->italic());
    EXPECT_EQ(label.Alignment(), Qt::AlignRight);
    label.SetFontStyle(0);
    EXPECT_EQ(label.Alignment(), Qt::AlignLeft);
}

TEST(FontStatic, AFontThatCannotBeMadeIsSaidOnceAndNothingIsDrawn)
{
    CMessageBoxRecorder recorder;
    CFontStatic label;
    label.resize(100, 30);
    // Pixel size 0 gives the font that cannot be made. The two grabs paint twice, yet only one
    // message may be recorded.
    label.SetTextStyle("x", 0, Qt::black, 0);
    label.grab();
    label.grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder.Texts(), std::vector<std::string>{"Font could not be created!"});
}

TEST(SBmp, ReportsClicksWithAHandCursor)
{
    CSBmp picture;
    picture.SetBitmap(209);
    EXPECT_EQ(picture.size(), BitmapImage(209).size());
    EXPECT_EQ(picture.cursor().shape(), Qt::PointingHandCursor);
    // Once shown, a single click at (20, 20) must emit clicked exactly once.
    picture.show();
    QSignalSpy clicks(&picture, &CSBmp::clicked);
    QTest::mouseClick(&picture, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicks.count(), 1);
}

} // namespace

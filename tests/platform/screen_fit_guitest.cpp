// Windows open within their screen's available area: a form larger than the screen keeps its
// controls at full size inside a scroll area, a laid-out window shrinks, a window lying over an
// edge moves in, and a window that fits is left as its code made it. The screen is the
// offscreen platform's own.
#include "platform/DialogTemplate.h"
#include "platform/ScreenFit.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Controls in the far corners of a form far larger than any screen here.
constexpr ControlSpec kLargeControls[] = {
    {1001, ControlKind::Label, "Top left", 5, 5, 60, 10},
    {IDOK, ControlKind::DefPushButton, "OK", 900, 700, 50, 14},
};
constexpr DialogTemplate kLargeForm{901, "Large", 960, 720, "Arial", 9, kLargeControls};

QRect Available(const QWidget& window)
{
    return window.screen()->availableGeometry();
}

bool Inside(const QWidget& window)
{
    return Available(window).contains(window.frameGeometry());
}

class ScreenFit : public ::testing::Test
{
protected:
    ScreenFit() { InstallScreenFit(); }
    ~ScreenFit() override { RemoveScreenFit(); }
};

TEST(FittedGeometry, KeepsWhatFitsShrinksWhatDoesNotAndMovesInOverTheEdges)
{
    const QRect available(0, 0, 1366, 728); // a panel of 40 pixels along the bottom
    const QMargins frame(4, 30, 4, 4);      // a title bar and thin borders
    struct Case
    {
        QRect geometry;
        QRect fitted;
    };
    const Case cases[] = {
        {{100, 100, 400, 300}, {100, 100, 400, 300}},
        // Larger than the screen: as large as it may be, its title bar on the screen.
        {{2, 5, 1514, 1080}, {4, 30, 1358, 694}},
        {{1200, 600, 400, 300}, {962, 424, 400, 300}},
        {{-50, -20, 400, 300}, {4, 30, 400, 300}},
        // Exactly as large as the room inside the frame.
        {{4, 30, 1358, 694}, {4, 30, 1358, 694}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FittedGeometry(c.geometry, frame, available), c.fitted) << c.geometry.x();
    // A second screen to the right of the first.
    EXPECT_EQ(FittedGeometry({1300, 10, 500, 300}, frame, {1366, 0, 1920, 1040}),
              QRect(1370, 30, 500, 300));
}

TEST_F(ScreenFit, AFormLargerThanTheScreenScrollsInsideAtFullSize)
{
    CDialogBase dialog(kLargeForm);
    const QSize natural = dialog.size();
    ASSERT_FALSE(Available(dialog).contains(QRect(QPoint(0, 0), natural)));
    QWidget* ok = dialog.Control(IDOK);
    QWidget* label = dialog.Control(1001);
    const QRect okPlace = ok->geometry();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Inside(dialog); })) << dialog.frameGeometry().x();
    ASSERT_TRUE(ScrollsInside(&dialog));

    // The controls keep their numbers, places and sizes on a content of the form's full size.
    QWidget* content = ok->parentWidget();
    EXPECT_EQ(content->size(), natural);
    EXPECT_EQ(label->parentWidget(), content);
    EXPECT_EQ(dialog.Control(IDOK), ok);
    EXPECT_EQ(ok->geometry(), okPlace);
    EXPECT_TRUE(ok->isVisible());

    // The far corner is reached by scrolling, and its button still closes the dialog.
    auto* scroll = dialog.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    scroll->ensureWidgetVisible(ok);
    const QRect okInView(ok->mapTo(scroll->viewport(), QPoint(0, 0)), ok->size());
    EXPECT_TRUE(scroll->viewport()->rect().contains(okInView));

    // The dialog shows more of itself (its code fixes a larger size): the content follows and
    // the window stays on the screen.
    const QSize larger = natural + QSize(0, 40);
    dialog.setFixedSize(larger);
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->size() == larger && Inside(dialog); }));
    EXPECT_EQ(dialog.findChildren<QScrollArea*>().size(), 1);

    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(ScreenFit, ALaidOutWindowShrinksAndAWindowOverTheEdgeMovesIn)
{
    QMainWindow frame;
    frame.setCentralWidget(new QLabel(QStringLiteral("start page")));
    frame.setGeometry(2, 5, 3000, 2000);
    frame.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Inside(frame); })) << frame.width();
    EXPECT_FALSE(ScrollsInside(&frame));
    EXPECT_GT(frame.width(), Available(frame).width() / 2);

    QWidget tool;
    tool.resize(200, 100);
    const QRect available = Available(tool);
    tool.move(available.right() - 50, available.bottom() - 50);
    tool.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Inside(tool); })) << tool.x();
    EXPECT_EQ(tool.size(), QSize(200, 100));
    EXPECT_FALSE(ScrollsInside(&tool));
}

TEST_F(ScreenFit, AWindowThatFitsKeepsItsPlaceAndSize)
{
    CDialogBase dialog(DialogTemplate{902, "Small", 150, 60, "Arial", 9, {}});
    const QPoint placed = Available(dialog).topLeft() + QPoint(40, 60);
    const QSize size = dialog.size();
    dialog.move(placed);
    dialog.show();
    // The fitting's second look comes with the next turn of the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.pos(), placed);
    EXPECT_EQ(dialog.size(), size);
    EXPECT_FALSE(ScrollsInside(&dialog));
    EXPECT_EQ(dialog.findChildren<QScrollArea*>().size(), 0);
}

} // namespace

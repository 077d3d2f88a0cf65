/*
 * Opens editor windows through CDevicePanel and checks them offscreen. The tests cover each
 * model's tabbed windows with their pages and channel boxes, and the reuse of an open window when
 * another page or channel is asked for. They also cover selection by a press in a channel box,
 * which keys may close a window, and CFader's pause after a line step. The panel holds the
 * windows, so each test reaches them only through panel.Editor, cast to the class it expects.
 */
#include "app/DevicePanel.h"
#include "app/EditorRequest.h"
#include "app/PanelHooks.h"
#include "controls/SxGroupBox.h"
#include "editors/EditorPage.h"
#include "editors/EditorWindows.h"
#include "editors/Fader.h"
#include "editors/TabbedEditorWindow.h"
#include "model/Audio_Data.h"
#include "support/qt/FaderArrows.h"
#include "support/qt/PanelTestDir.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

// The editor windows as the panel opens them, offscreen: what every window shares.
namespace {

class EditorFrameTest : public ::testing::Test
{
protected:
    // InstallEditorWindows runs in the constructor, before any test body makes a panel or opens an
    // editor.
    EditorFrameTest() { InstallEditorWindows(); }

    // Gives null both when the slot has no editor and when it holds another class, since
    // dynamic_cast on a pointer yields null on a mismatch.
    static CEditorWindow* WindowOf(CDevicePanel& panel, EditorSlot slot)
    {
        return dynamic_cast<CEditorWindow*>(panel.Editor(slot));
    }
    static CTabbedEditorWindow* TabbedOf(CDevicePanel& panel, EditorSlot slot)
    {
        return dynamic_cast<CTabbedEditorWindow*>(panel.Editor(slot));
    }

private:
    PanelTestDir m_dir; // last: set up after the other members, undone before they go
};

TEST_F(EditorFrameTest, EveryModelOpensItsTabbedWindowsWithAChannelBoxPerChannel)
{
    struct Case
    {
        int model;
        EditorSlot slot;
        bool input;
        int channels;
        int pages;
        QPoint place;
        const char* firstCaption;
    };
    // Input windows open at (200, 450) and output windows at (10, 450). Input slots have two pages
    // and output slots four, whatever the channel count. Captions start at CH_A for inputs and at
    // CH_1 for outputs.
    const Case cases[] = {
        {0, EditorSlot::inputGain, true, 2, 2, {200, 450}, "CH_A"},
        {0, EditorSlot::output, false, 4, 4, {10, 450}, "CH_1"},
        {1, EditorSlot::output, false, 6, 4, {10, 450}, "CH_1"},
        {2, EditorSlot::inputGain, true, 3, 2, {200, 450}, "CH_A"},
        {3, EditorSlot::inputGain, true, 4, 2, {200, 450}, "CH_A"},
        {3, EditorSlot::output, false, 8, 4, {10, 450}, "CH_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " slot " << int(c.slot));
        CDevicePanel panel(c.model);
        // The last channel is asked for on page 0, so the highlight check at the end expects
        // channels - 1.
        panel.OpenEditor(c.slot, c.input, c.channels - 1, 0);
        CTabbedEditorWindow* window = TabbedOf(panel, c.slot);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->pos(), c.place);
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Device:0"));
        ASSERT_EQ(window->Row().pageCount, c.pages);
        for (int p = 0; p < c.pages; ++p) {
            CEditorPage* page = window->Page(p);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->Row().channels, c.channels);
            ASSERT_NE(page->ChannelBox(0), nullptr);
            EXPECT_EQ(page->ChannelBox(0)->Text(), QString(c.firstCaption));
            EXPECT_NE(page->ChannelBox(c.channels - 1), nullptr);
            // One past the last channel gives null rather than a box, marking where a page's boxes
            // end.
            EXPECT_EQ(page->ChannelBox(c.channels), nullptr);
            // Each page's geometry must lie wholly inside the window's rectangle.
            EXPECT_TRUE(window->rect().contains(page->geometry())) << "page " << p;
        }
        EXPECT_EQ(window->Page(0)->HighlightedChannel(), c.channels - 1);
    }
}

TEST_F(EditorFrameTest, GainButtonWhileDelayIsShownSwitchesToGainWithThatChannel)
{
    CDevicePanel panel(0);
    // Channel 0 on page 1 opens the window showing its second page.
    panel.OpenEditor(EditorSlot::inputGain, true, 0, 1); // "Delay" of CHA
    CTabbedEditorWindow* window = TabbedOf(panel, EditorSlot::inputGain);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ShownPage(), 1);
    EXPECT_TRUE(window->Page(1)->isVisible());

    // A second request for the same slot reuses the open window and switches its shown page and
    // highlighted channel. Only the highlighted box takes that channel's curve colour; the others
    // stay black.
    panel.OpenEditor(EditorSlot::inputGain, true, 1, 0); // "Gain" of CHB
    EXPECT_EQ(TabbedOf(panel, EditorSlot::inputGain), window) << "the window is kept";
    EXPECT_EQ(window->ShownPage(), 0);
    EXPECT_TRUE(window->Page(0)->isVisible());
    EXPECT_FALSE(window->Page(1)->isVisible());
    EXPECT_EQ(window->Page(0)->HighlightedChannel(), 1);
    const CurveColour colour = panel.Data().Input(1).CurveColourOf();
    EXPECT_EQ(window->Page(0)->ChannelBox(1)->TextColor(),
              QColor(colour.red, colour.green, colour.blue));
    EXPECT_EQ(window->Page(0)->ChannelBox(0)->TextColor(), QColor(Qt::black));

    // The operator's tab change writes the page back into the request.
    window->Tabs()->setCurrentIndex(1);
    EXPECT_EQ(panel.Context(EditorSlot::inputGain).m_nPage, 1);
    EXPECT_TRUE(window->Page(1)->isVisible());
}

TEST_F(EditorFrameTest, APressInsideAChannelBoxSelectsThatChannel)
{
    CDevicePanel panel(3);
    panel.OpenEditor(EditorSlot::output, false, 0, 1);
    CEditorPage* page = TabbedOf(panel, EditorSlot::output)->Page(1);
    // A press at (10, 40) inside box 5, on page 1 of model 3's output window, records channel 5 in
    // the slot's context and moves the highlight there.
    QTest::mousePress(page->ChannelBox(5), Qt::LeftButton, {}, QPoint(10, 40));
    EXPECT_EQ(panel.Context(EditorSlot::output).m_nChannel, 5);
    EXPECT_EQ(page->HighlightedChannel(), 5);
    EXPECT_EQ(page->ChannelBox(0)->TextColor(), QColor(Qt::black));
    const CurveColour colour = panel.Data().Output(5).CurveColourOf();
    EXPECT_EQ(page->ChannelBox(5)->TextColor(), QColor(colour.red, colour.green, colour.blue));
}

TEST_F(EditorFrameTest, EscapeAndEnterNeverCloseTheCloseBoxDestroysAndTheNextPressMakesItAgain)
{
    CDevicePanel panel(0);
    panel.OpenEditor(EditorSlot::output, false, 2, 3);
    CEditorWindow* window = WindowOf(panel, EditorSlot::output);
    ASSERT_NE(window, nullptr);
    // Each key is sent in turn, and after each one the same window must still be the slot's
    // editor.
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(window, key);
        // Lets any handling the key posted run before the window is checked.
        QApplication::processEvents();
        EXPECT_TRUE(window->isVisible()) << "key " << key;
        EXPECT_EQ(WindowOf(panel, EditorSlot::output), window);
    }

    window->close(); // the close box
    // Once the events have run, the slot holds no window, so the next OpenEditor must build a new
    // one.
    QApplication::processEvents();
    EXPECT_EQ(panel.Editor(EditorSlot::output), nullptr);

    panel.OpenEditor(EditorSlot::output, false, 2, 3);
    CEditorWindow* again = WindowOf(panel, EditorSlot::output);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
}

TEST(FaderTest, LineStepsPauseThumbTrackFollowsOtherScrollsAreIgnored)
{
    // The fader's value is 520 minus the step, so SetStep(400) gives 120. Each StepChanged carries
    // the new step and its change.
    CFader fader(520);
    fader.SetStep(400);
    EXPECT_EQ(fader.value(), 120);
    std::vector<std::pair<int, int>> moves;
    QObject::connect(&fader, &CFader::StepChanged,
                     [&moves](int step, int delta) { moves.emplace_back(step, delta); });

    fader.OnAction(QAbstractSlider::SliderSingleStepSub); // line up
    fader.OnAction(QAbstractSlider::SliderSingleStepSub); // within the pause: dropped
    EXPECT_TRUE(fader.Pausing());
    fader.EndLinePause();
    fader.OnAction(QAbstractSlider::SliderSingleStepAdd); // line down
    fader.EndLinePause();
    fader.OnAction(QAbstractSlider::SliderPageStepAdd); // ignored
    EXPECT_EQ(fader.Step(), 400);

    fader.setSliderPosition(0); // thumb to the top
    fader.OnAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(fader.Step(), 520);
    fader.EndLinePause();
    fader.OnAction(QAbstractSlider::SliderSingleStepSub); // already at the top
    // The three moves are 400 to 401 on line up (+1), back to 400 on line down (-1), and 400 to
    // 520 when the thumb reaches position 0 (+120). The dropped step, the page step and the step
    // at the top emit nothing.
    const std::vector<std::pair<int, int>> expected{{401, 1}, {400, -1}, {520, 120}};
    EXPECT_EQ(moves, expected);

    // With this filter returning true only for position 520, moving the thumb there changes no
    // step and emits nothing.
    fader.SetThumbFilter([](int position) { return position == 520; });
    fader.setSliderPosition(520);
    fader.OnAction(QAbstractSlider::SliderMove);
    EXPECT_EQ(fader.Step(), 520) << "a refused thumb position leaves the step";
    EXPECT_EQ(moves.size(), 3u);
}

// Clicks on a fader's arrows faster than the pause after a line step wait for it: one step per
// pause, in the order clicked. A held arrow's own repeats and a held key's repeats are dropped
// instead, so nothing steps on after the release.
TEST(FaderTest, ClicksWithinThePauseAreTakenOnePerPause)
{
    QWidget form;
    // Parenting the fader to a shown form puts the clicks on real arrow rectangles and lets hiding
    // the form reach the fader.
    auto* fader = new CFader(520, &form);
    fader->setGeometry(0, 0, 18, 210);
    form.show();
    fader->SetStep(400);
    std::vector<int> steps;
    QObject::connect(fader, &CFader::StepChanged,
                     [&steps](int step, int) { steps.push_back(step); });
    // The arrow centres come from the style's own sub-line and add-line rectangles for this 18 by
    // 210 fader.
    const QPoint up = FaderArrowRect(*fader, QStyle::SC_ScrollBarSubLine).center();
    const QPoint down = FaderArrowRect(*fader, QStyle::SC_ScrollBarAddLine).center();

    // Three clicks 30 ms apart: the first steps at once, two wait.
    QTest::mouseClick(fader, Qt::LeftButton, {}, up);
    QTest::mouseClick(fader, Qt::LeftButton, {}, up, 30);
    QTest::mouseClick(fader, Qt::LeftButton, {}, down, 30);
    // Only the first click has stepped; the later up and down clicks are held while the pause
    // timer runs.
    EXPECT_EQ(steps, std::vector<int>{401});
    EXPECT_EQ(fader->WaitingSteps(), 2);
    EXPECT_TRUE(fader->PauseTimer().isActive());
    fader->OnAction(QAbstractSlider::SliderSingleStepSub); // a held arrow's repeat: dropped
    EXPECT_EQ(fader->WaitingSteps(), 2);

    fader->EndLinePause(); // the pause's tick
    // Each tick takes one waiting click in order: 402 for the held up, then 401 for the down. The
    // pause goes on while clicks remain, and the tick that finds none ends it.
    EXPECT_EQ(steps, (std::vector<int>{401, 402}));
    EXPECT_TRUE(fader->Pausing());
    EXPECT_TRUE(fader->PauseTimer().isActive());
    fader->EndLinePause();
    EXPECT_EQ(steps, (std::vector<int>{401, 402, 401}));
    fader->EndLinePause();
    EXPECT_FALSE(fader->Pausing());
    EXPECT_EQ(steps.size(), 3u);
    EXPECT_EQ(fader->Step(), 401);
    // Once the waiting steps are taken, the thumb position matches the value.
    EXPECT_EQ(fader->sliderPosition(), fader->value());

    // A key pressed twice waits like a click; its auto-repeat does not.
    QTest::keyClick(fader, Qt::Key_Up);
    QTest::keyClick(fader, Qt::Key_Up);
    // The last argument marks the event as an auto-repeat, which is dropped. Of the two real
    // presses, the first steps at once and the second waits.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier, QString(), true);
    QApplication::sendEvent(fader, &repeat);
    EXPECT_EQ(fader->WaitingSteps(), 1);
    fader->EndLinePause();
    fader->EndLinePause();
    // The first tick takes the waiting key press and the second ends the pause, giving five steps.
    EXPECT_EQ(steps.size(), 5u);

    // Clicks still waiting when the fader is hidden are not taken unseen.
    QTest::mouseClick(fader, Qt::LeftButton, {}, up);
    QTest::mouseClick(fader, Qt::LeftButton, {}, up);
    // Hiding the form drops the one click still waiting behind the first, so the later tick adds
    // no step: six in all.
    form.hide();
    EXPECT_EQ(fader->WaitingSteps(), 0);
    fader->EndLinePause();
    EXPECT_EQ(steps.size(), 6u);
}

} // namespace

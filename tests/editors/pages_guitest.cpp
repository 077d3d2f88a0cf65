/*
 * Exercises the gain, delay, limiter and mixer pages through their widgets, opened the way a
 * panel's editor buttons open them. Tests check the panel's data records, group membership and
 * routing lines. Operator actions are simulated: typing followed by a focus-out, arrow clicks near
 * a spin's edges, and fader line steps with their pause ended. PagesTest uses a disconnected
 * panel. PagesLinkTest connects the panel to a simulated processor through the port-choice hook
 * and checks the processor's program and frame log. The fixture constructor runs
 * InstallEditorWindows before any panel opens an editor.
 */
#include "app/DevicePanel.h"
#include "app/EditorRequest.h"
#include "app/PanelHooks.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/OutSelLine.h"
#include "editors/DelayPage.h"
#include "editors/EditorWindows.h"
#include "editors/Fader.h"
#include "editors/GainPage.h"
#include "editors/GroupButton.h"
#include "editors/LevelPageClasses.h"
#include "editors/LimiterPage.h"
#include "editors/MixerPage.h"
#include "editors/TabbedEditorWindow.h"
#include "link/Frame.h"
#include "model/Audio_Data.h"
#include "platform/MessageBox.h"
#include "sim/SimProcessor.h"
#include "support/qt/PanelTestDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>

// The gain, delay, limiter and mixer pages through their real widgets, opened by a panel as its
// editor buttons open them; the simulated processor where the wire shows the effect.
namespace {

// Upper bound for each qWaitFor on the link; a passing test returns as soon as its condition
// holds.
constexpr int kWaitMs = 20000; // a safety net only; nothing here is timed

// Output window pages, in tab order; the input window has gain (0) and delay (1).
constexpr int kMixerTab = 0;
constexpr int kOutGainTab = 1;
constexpr int kOutDelayTab = 2;
constexpr int kLimitTab = 3;

// Panel tests without a processor; boxes records every message box, so a test can require that
// none was shown.
class PagesTest : public ::testing::Test
{
protected:
    // Registers the editor windows so OpenEditor can build them; every test in both fixtures
    // relies on it.
    PagesTest() { InstallEditorWindows(); }

    // The page a panel's editor button shows (the window is opened on that page).
    template <class Page> static Page* Open(CDevicePanel& panel, bool input, int channel, int tab)
    {
        // Inputs use the inputGain slot and outputs the output slot. The window opens on tab, and
        // the page is cast to Page, giving nullptr if the window or the page's type does not
        // match.
        const EditorSlot slot = input ? EditorSlot::inputGain : EditorSlot::output;
        panel.OpenEditor(slot, input, channel, tab);
        auto* window = dynamic_cast<CTabbedEditorWindow*>(panel.Editor(slot));
        return window ? dynamic_cast<Page*>(window->Page(tab)) : nullptr;
    }

    // Typing into a field and leaving it, as the operator does.
    static void Type(CNumEdit* edit, const char* text)
    {
        // selectAll makes the keys replace the old text. The focus-out is sent straight to the
        // edit, so it commits without another widget taking focus.
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }

    // One click on a spin's upper or lower arrow.
    static void ClickArrow(CNumSpin* spin, int delta)
    {
        // Three pixels in from the top for up and from the bottom for down, so the click lands on
        // that arrow.
        const QPoint at(spin->width() / 2, delta > 0 ? 3 : spin->height() - 3);
        QTest::mouseClick(spin, Qt::LeftButton, {}, at);
    }

    // Line steps of a fader's arrows (up raises the step), each after the pause of the last.
    static void LineSteps(CFader* fader, int steps)
    {
        // The fader runs inverted (value = 520 - step on the gain page), so a positive count uses
        // SingleStepSub, lowering the value and raising the step. Ending the pause before each
        // action keeps every step from falling inside the previous one's pause.
        for (int i = 0; i < std::abs(steps); ++i) {
            fader->EndLinePause();
            fader->triggerAction(steps > 0 ? QAbstractSlider::SliderSingleStepSub
                                           : QAbstractSlider::SliderSingleStepAdd);
        }
        fader->EndLinePause();
    }

    static void ClickGroup(CGainPage* page, int channel, int group)
    {
        // Clicks the button of the given group on the channel's row; a pressed button means
        // membership.
        QTest::mouseClick(page->GroupButton(channel, group), Qt::LeftButton);
    }

    CMessageBoxRecorder boxes;

private:
    PanelTestDir m_dir; // last: set up after the other members, undone before they go
};

TEST_F(PagesTest, GainFaderEndsReadPlusTwelveAndMinusFortyAndTheCurveFollows)
{
    CDevicePanel panel(0);
    auto* page = Open<CGainPage>(panel, true, 0, 0);
    ASSERT_NE(page, nullptr);
    CAudio_InData& cha = panel.Data().Input(0);
    EXPECT_EQ(page->GainEdit(0)->text(), "0.0");
    // Gain step 400 is 0.0 dB and the fader value is 520 minus the step, so a flat input sits at
    // 120.
    EXPECT_EQ(page->Fader(0)->value(), 520 - 400);
    const int flat = cha.CurveBase();

    // Position 0 gives step 520, shown as +12.0 dB: one step is 0.1 dB. A smaller CurveBase draws
    // the curve higher.
    page->Fader(0)->setSliderPosition(0); // thumb to the top
    EXPECT_EQ(cha.Gain(), 520);
    EXPECT_EQ(page->GainEdit(0)->text(), "12.0");
    EXPECT_TRUE(cha.ParamsChanged());
    const int top = cha.CurveBase();
    EXPECT_LT(top, flat) << "a higher gain draws the curve higher";

    page->Fader(0)->setSliderPosition(260);
    // Position 520 gives step 0, shown as -40.0 dB, the other end of the range.
    page->Fader(0)->setSliderPosition(520); // thumb to the bottom
    EXPECT_EQ(cha.Gain(), 0);
    EXPECT_EQ(page->GainEdit(0)->text(), "-40.0");
    EXPECT_GT(cha.CurveBase(), flat);
    EXPECT_EQ(panel.Data().Input(1).Gain(), 400) << "CHB is in no group";

    // -6.0 dB is step 400 - 60 = 340, which puts CHB's fader at 180; CHA is untouched.
    Type(page->GainEdit(1), "-6.0");
    EXPECT_EQ(panel.Data().Input(1).Gain(), 340);
    EXPECT_EQ(page->Fader(1)->value(), 520 - 340);
    EXPECT_EQ(cha.Gain(), 0);
}

TEST_F(PagesTest, GroupButtonsJoinMoveAndLeaveAndShowPressedWhileAMember)
{
    CDevicePanel panel(0);
    auto* page = Open<CGainPage>(panel, false, 0, kOutGainTab);
    ASSERT_NE(page, nullptr);
    // This model has groups 0 and 1 only, so there is no third button.
    ASSERT_EQ(page->GroupButton(0, 2), nullptr) << "the 2 in/4 out page offers two groups";
    EXPECT_EQ(page->GroupButton(0, 0)->TextColor(), QColor(215, 20, 20));
    EXPECT_EQ(page->GroupButton(0, 1)->TextColor(), QColor(20, 215, 20));

    // Joining also highlights the clicked channel's row.
    ClickGroup(page, 0, 0);
    EXPECT_TRUE(ChannelGroups::IsMember(panel.Groups(), false, 0, 0));
    EXPECT_TRUE(page->GroupButton(0, 0)->Pressed());
    EXPECT_EQ(page->HighlightedChannel(), 0);

    ClickGroup(page, 0, 1); // "Group2" while in Group1 moves it
    EXPECT_FALSE(ChannelGroups::IsMember(panel.Groups(), false, 0, 0));
    EXPECT_TRUE(ChannelGroups::IsMember(panel.Groups(), false, 1, 0));
    EXPECT_FALSE(page->GroupButton(0, 0)->Pressed());
    EXPECT_TRUE(page->GroupButton(0, 1)->Pressed());

    ClickGroup(page, 0, 1); // again: leaves it
    EXPECT_EQ(ChannelGroups::GroupOf(panel.Groups(), false, 0), -1);
    EXPECT_FALSE(page->GroupButton(0, 1)->Pressed());

    // The groups belong to the panel: a window made anew shows them.
    ClickGroup(page, 2, 1);
    // A new window still shows channel 2 in group 1, because membership lives in panel.Groups()
    // and not in the window.
    panel.Editor(EditorSlot::output)->Window()->close();
    QApplication::processEvents();
    page = Open<CGainPage>(panel, false, 0, kOutGainTab);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->GroupButton(2, 1)->Pressed());
    EXPECT_FALSE(page->GroupButton(0, 1)->Pressed());
}

TEST_F(PagesTest, InputGainGroupOfTwoInputModelsMovesByTheSameStepsOthersTakeTheSameValue)
{
    {
        SCOPED_TRACE("2 in/4 out input gain: the same fader movement");
        CDevicePanel panel(0);
        auto* page = Open<CGainPage>(panel, true, 0, 0);
        ASSERT_NE(page, nullptr);
        // -10.0 dB is step 300; CHA stays at 400.
        Type(page->GainEdit(1), "-10.0"); // CHB at step 300, alone
        EXPECT_EQ(panel.Data().Input(0).Gain(), 400);
        ClickGroup(page, 0, 0);
        ClickGroup(page, 1, 0);
        // Under the input rule, three steps on CHA move CHB by three as well, giving 403 and 303.
        // CHB's text then reads (303 - 400) / 10 = -9.7.
        LineSteps(page->Fader(0), 3);
        EXPECT_EQ(panel.Data().Input(0).Gain(), 403);
        EXPECT_EQ(panel.Data().Input(1).Gain(), 303);
        EXPECT_EQ(page->GainEdit(1)->text(), "-9.7");
        EXPECT_EQ(page->Fader(1)->value(), 520 - 303);
        // Held within the range: CHA to the top moves CHB by as much as CHA could move.
        Type(page->GainEdit(0), "12.0");
        // CHA typed to 12.0 goes from 403 to 520, a move of 117, so CHB goes from 303 to 420.
        EXPECT_EQ(panel.Data().Input(1).Gain(), 303 + 117);
        // At its top CHA cannot move, so its group member gets no movement either.
        LineSteps(page->Fader(0), 5);
        EXPECT_EQ(panel.Data().Input(1).Gain(), 420) << "CHA at its top moved no further";
    }
    {
        SCOPED_TRACE("2 in/4 out output gain: the same value");
        CDevicePanel panel(0);
        auto* page = Open<CGainPage>(panel, false, 0, kOutGainTab);
        ASSERT_NE(page, nullptr);
        // Output gain copies the value: CH2's +3.0 dB is overwritten with CH1's -6.0 (340) once
        // both are in group 1, and CH3 keeps 400.
        Type(page->GainEdit(1), "3.0");
        ClickGroup(page, 0, 1);
        ClickGroup(page, 1, 1);
        Type(page->GainEdit(0), "-6.0");
        EXPECT_EQ(panel.Data().Output(0).Gain(), 340);
        EXPECT_EQ(panel.Data().Output(1).Gain(), 340);
        EXPECT_EQ(page->GainEdit(1)->text(), "-6.0");
        EXPECT_EQ(panel.Data().Output(2).Gain(), 400);
    }
}

// A channel in no group changes alone; two channels in group 1 of the output side change
// together on every page that applies groups (group 1 joined on the gain page).
TEST_F(PagesTest, OneEditReachesTheGroupOnEveryPageThatAppliesGroups)
{
    // Both models run the same edits; only the layout of the release text differs between them.
    for (int model : {0, 3}) {
        SCOPED_TRACE(testing::Message() << "model " << model);
        CDevicePanel panel(model);
        CAudio_OutData& ch1 = panel.Data().Output(0);
        CAudio_OutData& ch2 = panel.Data().Output(1);
        CAudio_OutData& ch3 = panel.Data().Output(2);
        auto* gain = Open<CGainPage>(panel, false, 0, kOutGainTab);
        ASSERT_NE(gain, nullptr);
        ClickGroup(gain, 0, 0);
        ClickGroup(gain, 1, 0);

        // CH3 is outside the group: -3.0 dB is step 370, and CH1 keeps 400.
        Type(gain->GainEdit(2), "-3.0");
        EXPECT_EQ(ch3.Gain(), 370);
        EXPECT_EQ(ch1.Gain(), 400);
        Type(gain->GainEdit(1), "-1.0");
        EXPECT_EQ(ch1.Gain(), 390);
        EXPECT_EQ(ch2.Gain(), 390);
        EXPECT_EQ(ch3.Gain(), 370);

        auto* delay = Open<CDelayPage>(panel, false, 0, kOutDelayTab);
        ASSERT_NE(delay, nullptr);
        // 20 ms is delay step 486 and 10 ms is 476. The group copies CH1's step and ms text to
        // CH2, while CH3 keeps its own.
        Type(delay->DelayEdit(2, CDelayPage::ms), "20");
        EXPECT_EQ(ch3.Delay(), 486);
        EXPECT_EQ(ch1.Delay(), 0);
        Type(delay->DelayEdit(0, CDelayPage::ms), "10");
        EXPECT_EQ(ch1.Delay(), 476);
        EXPECT_EQ(ch2.Delay(), 476);
        EXPECT_EQ(delay->DelayEdit(1, CDelayPage::ms)->text(), "10.0");
        EXPECT_EQ(ch3.Delay(), 486);

        auto* limiter = Open<CLimiterPage>(panel, false, 0, kLimitTab);
        ASSERT_NE(limiter, nullptr);
        const int threshold = ch1.LimThreshold();
        // One down arrow lowers only CH3's threshold, by one step.
        ClickArrow(limiter->Spin(2, CLimiterPage::threshold), -1);
        EXPECT_EQ(ch3.LimThreshold(), threshold - 1);
        EXPECT_EQ(ch1.LimThreshold(), threshold);
        // Two up arrows take attack from 0 to 2, shown as 0.5. CH2 follows, and its release text
        // is rebuilt from the new attack.
        ClickArrow(limiter->Spin(0, CLimiterPage::attack), +1);
        ClickArrow(limiter->Spin(0, CLimiterPage::attack), +1);
        EXPECT_EQ(ch1.LimAttack(), 2);
        EXPECT_EQ(ch2.LimAttack(), 2);
        EXPECT_EQ(limiter->Edit(1, CLimiterPage::attack)->text(), "0.5");
        EXPECT_EQ(limiter->Edit(1, CLimiterPage::release)->text(),
                  model == 3 ? "2X(1.0ms)" : "2X (1.0ms)")
            << "the member's release text is rewritten";
        EXPECT_EQ(ch3.LimAttack(), 0);
    }
}

TEST_F(PagesTest, TheTwoInFourOutOutputDelayMovesTheGroupByTheSameSteps)
{
    CDevicePanel panel(0);
    auto* gain = Open<CGainPage>(panel, false, 0, kOutGainTab);
    ASSERT_NE(gain, nullptr);
    ClickGroup(gain, 2, 0);
    ClickGroup(gain, 3, 0);
    auto* delay = Open<CDelayPage>(panel, false, 2, kOutDelayTab);
    ASSERT_NE(delay, nullptr);
    Type(delay->DelayEdit(3, CDelayPage::ms), "10"); // CH4 to 476, CH3 moves as far: 0 + 476
    EXPECT_EQ(panel.Data().Output(2).Delay(), 476);
    // CH3 typed from 476 to 0 moves CH4 by the same -476, to 0.
    Type(delay->DelayEdit(2, CDelayPage::ms), "0");
    EXPECT_EQ(panel.Data().Output(3).Delay(), 0);
    // Two line steps from 0 raise both channels by two, to 2.
    LineSteps(delay->Fader(2), 2);
    EXPECT_EQ(panel.Data().Output(2).Delay(), 2);
    EXPECT_EQ(panel.Data().Output(3).Delay(), 2);
}

TEST_F(PagesTest, TypingFeetUpdatesMillisecondsCentimetresAndTheFader)
{
    CDevicePanel panel(3);
    auto* page = Open<CDelayPage>(panel, true, 1, 1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->TemperatureEdit()->text(), "21C(70F)");
    // 11.3 ft lands on step 476, which the other fields show as 10.0 ms and 344.0 cm; the fader
    // value is 1466 minus the step.
    Type(page->DelayEdit(1, CDelayPage::ft), "11.3");
    EXPECT_EQ(panel.Data().Input(1).Delay(), 476);
    EXPECT_EQ(page->DelayEdit(1, CDelayPage::ms)->text(), "10.0");
    EXPECT_EQ(page->DelayEdit(1, CDelayPage::cm)->text(), "344.0");
    EXPECT_EQ(page->DelayEdit(1, CDelayPage::ft)->text(), "11.3");
    EXPECT_EQ(page->Fader(1)->value(), 1466 - 476);
    EXPECT_EQ(panel.Data().Input(0).Delay(), 0);

    // The fader's thumb: the three edits follow.
    page->Fader(1)->setSliderPosition(0);
    // The thumb at the top gives the highest step, 1466, shown as 1000.0 ms and 34400.0 cm.
    EXPECT_EQ(panel.Data().Input(1).Delay(), 1466);
    EXPECT_EQ(page->DelayEdit(1, CDelayPage::ms)->text(), "1000.0");
    EXPECT_EQ(page->DelayEdit(1, CDelayPage::cm)->text(), "34400.0");
}

TEST_F(PagesTest, TemperatureWhileDisconnectedIsOnlyStoredAndShown)
{
    CDevicePanel panel(0);
    auto* page = Open<CDelayPage>(panel, false, 0, kOutDelayTab);
    ASSERT_NE(page, nullptr);
    Type(page->DelayEdit(0, CDelayPage::ms), "10");
    EXPECT_EQ(page->DelayEdit(0, CDelayPage::cm)->text(), "344.0");
    // The change mark before the temperature edit, kept so the test can show the edit leaves it
    // alone.
    const int marked = panel.Data().Output(0).ParamsChanged();

    // One up arrow goes from 70 F to 72 F (22 C). The cm field is recomputed at the new speed of
    // sound while the delay step stays 476.
    ClickArrow(page->TemperatureSpin(), +1);
    EXPECT_EQ(panel.Data().Temperature(), 72);
    EXPECT_EQ(page->TemperatureEdit()->text(), "22C(72F)");
    EXPECT_EQ(page->DelayEdit(0, CDelayPage::cm)->text(), "344.6"); // 344.6 m/s at 22 C
    // Every delay edit on the page carries the new temperature, not only the channel shown.
    EXPECT_EQ(page->DelayEdit(3, CDelayPage::cm)->Temperature(), 72);
    EXPECT_EQ(panel.Data().Output(0).Delay(), 476) << "the step stays";
    EXPECT_EQ(panel.Data().Output(0).ParamsChanged(), marked);
    // While disconnected, the change queues nothing.
    EXPECT_EQ(panel.Logic().Link().QueueCount(), 0);
    EXPECT_TRUE(boxes.Messages().empty());

    // The input window's delay page shows the same temperature when it opens.
    auto* input = Open<CDelayPage>(panel, true, 0, 1);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->TemperatureEdit()->text(), "22C(72F)");
}

TEST_F(PagesTest, ReleaseTextIsAMultipleOfTheAttackAsTheEditShowsIt)
{
    struct Case
    {
        int model, attack, release;
        const char* text;
    };
    // Release code r shows a multiple of 2^(r + 1) of the attack. Code 5 with attack 0.5 ms gives
    // 32X and 16.0 ms; code 1 with 10 ms gives 4X and 40 ms. The decimals follow the attack's own
    // text, so an attack of 10 gives 40 with none.
    const Case cases[] = {
        {0, 2, 5, "32X (16.0ms)"}, // attack "0.5"
        {0, 16, 1, "4X (40ms)"},   // attack "10"
        {1, 6, 0, "2X (1.8ms)"},   // attack "0.9", the last with a decimal
        {3, 16, 1, "4X(40ms)"},    // the 8-output page writes no blank
        {3, 106, 5, "32X(3200ms)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CDevicePanel panel(c.model);
        panel.Data().Output(1).SetLimAttack(c.attack);
        panel.Data().Output(1).SetLimRelease(c.release);
        auto* page = Open<CLimiterPage>(panel, false, 1, kLimitTab);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->Edit(1, CLimiterPage::release)->text(), c.text) << "on load";
    }

    // After a release arrow and an attack typed in.
    CDevicePanel panel(0);
    auto* page = Open<CLimiterPage>(panel, false, 0, kLimitTab);
    ASSERT_NE(page, nullptr);
    // Attack 10 ms is code 16, and with release code 0 the text becomes 2X (20ms). One up arrow
    // then takes release to code 1, shown as 4X (40ms).
    Type(page->Edit(0, CLimiterPage::attack), "10");
    EXPECT_EQ(panel.Data().Output(0).LimAttack(), 16);
    EXPECT_EQ(page->Edit(0, CLimiterPage::release)->text(), "2X (20ms)");
    ClickArrow(page->Spin(0, CLimiterPage::release), +1);
    EXPECT_EQ(panel.Data().Output(0).LimRelease(), 1);
    EXPECT_EQ(page->Edit(0, CLimiterPage::release)->text(), "4X (40ms)");
    // -20 dB is threshold code 0, the bottom of its range.
    Type(page->Edit(0, CLimiterPage::threshold), "-20");
    EXPECT_EQ(panel.Data().Output(0).LimThreshold(), 0);
    EXPECT_EQ(page->Edit(0, CLimiterPage::threshold)->text(), "-20.0");
}

// Limiter values the spins cannot hold (from a file or a processor) show held to the range and
// marked; the record keeps them and nothing is marked for sending until the operator edits.
TEST_F(PagesTest, LimiterValuesOutsideTheRangeShowHeldAndMarkedAndAreNotSent)
{
    CDevicePanel panel(0);
    CAudio_OutData& record = panel.Data().Output(1);
    // These codes are beyond what the spins hold. SetLimiterChanged(0) clears the mark, so the
    // test can show that loading alone sets none.
    record.SetLimThreshold(500);
    record.SetLimAttack(200);
    record.SetLimRelease(9);
    record.SetLimiterChanged(0);
    auto* page = Open<CLimiterPage>(panel, false, 1, kLimitTab);
    ASSERT_NE(page, nullptr);
    struct Shown
    {
        CLimiterPage::Field field;
        const char* text;
        int stored;
    };
    // Each field shows its top value (20.0 dB, 100 ms, and 32X of that attack), marked, with the
    // stored step in its tooltip; row 0 serves as the in-range comparison.
    const Shown shown[] = {{CLimiterPage::threshold, "20.0", 500},
                           {CLimiterPage::attack, "100", 200},
                           {CLimiterPage::release, "32X (3200ms)", 9}};
    const QColor plain = page->Edit(0, CLimiterPage::threshold)->palette().color(QPalette::Text);
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.text);
        CNumEdit* edit = page->Edit(1, s.field);
        EXPECT_EQ(edit->text(), s.text);
        EXPECT_TRUE(edit->ShowsHeldValue());
        EXPECT_TRUE(edit->toolTip().contains(QStringLiteral("step %1").arg(s.stored)));
        EXPECT_NE(edit->palette().color(QPalette::Text), plain);
        EXPECT_FALSE(page->Edit(0, s.field)->ShowsHeldValue());
        EXPECT_TRUE(page->Edit(0, s.field)->toolTip().isEmpty());
    }
    EXPECT_EQ(record.LimThreshold(), 500);
    EXPECT_EQ(record.LimAttack(), 200);
    EXPECT_EQ(record.LimRelease(), 9);
    EXPECT_EQ(record.LimiterChanged(), 0);
    EXPECT_TRUE(boxes.Messages().empty());

    // The operator's arrow goes on from what the field shows, and the mark goes.
    ClickArrow(page->Spin(1, CLimiterPage::threshold), -1);
    // The arrow steps down from the shown 20.0 (code 400) to 399, shown as 19.9, and not from the
    // stored 500. Only the threshold loses its mark, and the limiter becomes marked changed.
    EXPECT_EQ(record.LimThreshold(), 399);
    EXPECT_EQ(page->Edit(1, CLimiterPage::threshold)->text(), "19.9");
    EXPECT_FALSE(page->Edit(1, CLimiterPage::threshold)->ShowsHeldValue());
    EXPECT_EQ(page->Edit(1, CLimiterPage::threshold)->palette().color(QPalette::Text), plain);
    EXPECT_EQ(record.LimiterChanged(), 1);
    EXPECT_TRUE(page->Edit(1, CLimiterPage::attack)->ShowsHeldValue());

    // A page's fields read their first step on their own scale before any load.
    EditorRequest request;
    // A page built directly, before any load, shows the first step of each scale: -20.0 dB and 0.3
    // ms.
    CLimiterPage fresh(panel, request, page->Row());
    EXPECT_EQ(fresh.Edit(0, CLimiterPage::threshold)->text(), "-20.0");
    EXPECT_EQ(fresh.Edit(0, CLimiterPage::attack)->text(), "0.3");
}

TEST_F(PagesTest, MixerBoxesSetSourceBitsAndDrawTheRoutingLinesAtOnce)
{
    {
        SCOPED_TRACE("2 in/4 out");
        CDevicePanel panel(0);
        auto* lines = panel.findChild<COutSelLine*>();
        ASSERT_NE(lines, nullptr);
        auto* page = Open<CMixerPage>(panel, false, 2, kMixerTab);
        ASSERT_NE(page, nullptr);
        // Model 0 offers two inputs per output, so there is no third box.
        EXPECT_EQ(page->SourceBox(2, 2), nullptr) << "two inputs offered";
        EXPECT_TRUE(page->SourceBox(2, 0)->isChecked());
        const int before = panel.Data().Output(2).Sources();

        // Sources is a bit mask with bit k for input k, so CH_B adds 2. The routing line appears
        // on the same click, and a second click removes both.
        page->SourceBox(2, 1)->click(); // CH_B on CH3
        EXPECT_EQ(panel.Data().Output(2).Sources(), before | 2);
        EXPECT_TRUE(lines->Route(2, 1));
        EXPECT_TRUE(panel.Data().Output(2).ParamsChanged());
        page->SourceBox(2, 1)->click();
        EXPECT_EQ(panel.Data().Output(2).Sources(), before);
        EXPECT_FALSE(lines->Route(2, 1));

        // Unchecking the only source leaves CH1 with mask 0 and no line.
        page->SourceBox(0, 0)->click(); // CH1 left with no input
        EXPECT_EQ(panel.Data().Output(0).Sources(), 0);
        EXPECT_FALSE(lines->Route(0, 0));
        EXPECT_FALSE(lines->Route(0, 1));
    }
    {
        SCOPED_TRACE("4 in/8 out: four independent bits");
        CDevicePanel panel(3);
        auto* lines = panel.findChild<COutSelLine*>();
        ASSERT_NE(lines, nullptr);
        auto* page = Open<CMixerPage>(panel, false, 7, kMixerTab);
        ASSERT_NE(page, nullptr);
        // Clicked in the order 2, 0, 3, 1, the mask grows to 4, 5, 13 and 15. Clearing input 2
        // then leaves 0xB, with its line gone and the others kept.
        page->SourceBox(7, 0)->click(); // CH8 starts with CH_A: now none
        EXPECT_EQ(panel.Data().Output(7).Sources(), 0);
        int expected = 0;
        for (int k : {2, 0, 3, 1}) {
            page->SourceBox(7, k)->click();
            expected |= 1 << k;
            EXPECT_EQ(panel.Data().Output(7).Sources(), expected) << "input " << k;
            EXPECT_TRUE(lines->Route(7, k));
        }
        page->SourceBox(7, 2)->click();
        EXPECT_EQ(panel.Data().Output(7).Sources(), 0xB);
        EXPECT_FALSE(lines->Route(7, 2));
        EXPECT_TRUE(lines->Route(7, 3));
        EXPECT_EQ(panel.Data().Output(6).Sources(), 1) << "the other outputs keep theirs";
    }
}

TEST_F(PagesTest, NamedPageClassesPickTheirRows)
{
    // Each named class maps to a page row whose className is that same name.
    for (const char* name :
         {"CDsp24GainDlg", "CDsp36InGainDlg", "C48InGainDlg", "CDsp24OutGainDlg",
          "CDsp26OutGainDlg", "CDsp48OutGainDlg", "CDsp24DelayDlg", "CDsp36InDelayDlg",
          "CDsp48InDelayDlg", "CDsp24OutDelayDlg", "CDsp26OutDelayDlg", "CDsp48OutDelayDlg",
          "CDsp24LimitDlg", "CDsp26OutLimitDlg", "CDsp48OutLimtDlg", "CDsp24MixerDlg",
          "CDsp26MixerDlg", "CDsp36MixerDlg", "CDsp48OutMixerDlg"})
        EXPECT_EQ(PageRowNamed(name).className, name);

    CDevicePanel panel(3);
    EditorRequest request;
    // The model 3 limiter row writes its release without a blank and has an eighth channel.
    CDsp48OutLimtDlg limiter(panel, request);
    EXPECT_TRUE(limiter.Row().releaseWithoutBlank);
    EXPECT_NE(limiter.Edit(7, CLimiterPage::release), nullptr);
    // This gain page uses the sameMovement rule and has two faders, so index 2 is absent.
    CDsp24GainDlg gain(panel, request);
    EXPECT_EQ(gain.Row().groupRule, GroupRule::sameMovement);
    EXPECT_EQ(gain.Fader(2), nullptr);
    // This mixer offers inputs 0 to 2 on output 5, and none at index 3.
    CDsp36MixerDlg mixer(panel, request);
    EXPECT_NE(mixer.SourceBox(5, 2), nullptr);
    EXPECT_EQ(mixer.SourceBox(5, 3), nullptr);
}

// ---- with the simulated processor ------------------------------------------------------------

class PagesLinkTest : public PagesTest
{
protected:
    // Starts the simulator and points the port-choice hook at its slave path. It then presses the
    // connection button and waits until the panel has recalled from the processor.
    void Connect(CDevicePanel& panel, CSimProcessor& sim)
    {
        ASSERT_TRUE(sim.Start());
        Hooks().choosePort = [path = sim.SlavePath()](CDevicePanel&, const std::string&) {
            return std::optional<PortChoice>(PortChoice{path, 1});
        };
        panel.Logic().OnConnectionButton();
        ASSERT_TRUE(panel.Logic().IsConnected());
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel.Logic().RecalledCount() > 0; }, kWaitMs));
    }

    // Writes of system item 20 the processor received from frame `from` on.
    static int DelayUnitWrites(const CSimProcessor& sim, size_t from)
    {
        // Scans the log from index from, skipping frames ParseFrame cannot read. A write of system
        // item 20 is the delay unit message that a temperature change sends.
        const auto log = sim.FrameLog();
        int writes = 0;
        for (size_t i = from; i < log.size(); ++i) {
            const auto frame = ParseFrame(log[i].bytes);
            if (frame && frame->header.type == kTypeWrite && frame->header.kind == kKindSystem &&
                frame->header.item == 20)
                ++writes;
        }
        return writes;
    }
};

TEST_F(PagesLinkTest, TemperatureWhileConnectedQueuesOneDelayUnitMessageAtOnce)
{
    CSimProcessor sim(0);
    CDevicePanel panel(0);
    Connect(panel, sim);
    // Waits until the start-up traffic is done, so the queue count and the log mark cover only
    // what the arrow adds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.Logic().IsSettled(); }, kWaitMs));
    auto* page = Open<CDelayPage>(panel, true, 0, 1);
    ASSERT_NE(page, nullptr);
    const size_t logged = sim.FrameLog().size();
    const int queued = panel.Logic().Link().QueueCount();

    // The arrow queues one message at once, checked before the link's pump has run. The processor
    // then shows 70, with exactly one item 20 write since the mark.
    ClickArrow(page->TemperatureSpin(), -1);
    EXPECT_EQ(panel.Logic().Link().QueueCount(), queued + 1) << "queued before any pump tick";
    EXPECT_EQ(panel.Data().Temperature(), 70);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.Settings().temperature == 70; }, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.Logic().IsSettled(); }, kWaitMs));
    EXPECT_EQ(DelayUnitWrites(sim, logged), 1);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(PagesLinkTest, EveryPageReachesTheProcessorThroughTheChangeMarks)
{
    CSimProcessor sim(0);
    CDevicePanel panel(0);
    Connect(panel, sim);

    auto* inGain = Open<CGainPage>(panel, true, 0, 0);
    ASSERT_NE(inGain, nullptr);
    // The top of the input fader, step 520.
    inGain->Fader(0)->setSliderPosition(0);
    auto* outDelay = Open<CDelayPage>(panel, false, 1, kOutDelayTab);
    ASSERT_NE(outDelay, nullptr);
    // 344 cm is step 476 at the panel's temperature.
    Type(outDelay->DelayEdit(1, CDelayPage::cm), "344");
    auto* limiter = Open<CLimiterPage>(panel, false, 3, kLimitTab);
    ASSERT_NE(limiter, nullptr);
    ClickArrow(limiter->Spin(3, CLimiterPage::release), +1);
    auto* mixer = Open<CMixerPage>(panel, false, 2, kMixerTab);
    ASSERT_NE(mixer, nullptr);
    // Taken before the click: CH3's current mask with CH_B's bit, 2, added.
    const int sources = panel.Data().Output(2).Sources() | 2;
    mixer->SourceBox(2, 1)->click();

    // All four edits appear in program 0 once the change marks have been sent.
    auto reached = [&] {
        const PackedProgram state = sim.Program(0);
        return state.m_inputs[0].m_nGain == 520 && state.m_outputs[1].m_nDelay == 476 &&
               state.m_outputs[3].m_nLimRelease == 1 && state.m_outputs[2].m_nSources == sources;
    };
    EXPECT_TRUE(QTest::qWaitFor(reached, kWaitMs));
    // The temperature was not changed, so the whole log holds no item 20 write.
    EXPECT_EQ(DelayUnitWrites(sim, 0), 0);
}

} // namespace

#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "model/DataDefine.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

constexpr int kEditId = 1001;
constexpr int kSpinId = 1002;

// A gain field (-40 to +12 dB in 0.1 dB steps) with its arrows, as the editors make it.
class NumEditTest : public testing::Test
{
protected:
    NumEditTest()
    {
        SetControlId(edit, kEditId);
        SetControlId(spin, kSpinId);
        spin->setGeometry(60, 0, CNumSpin::kWidth, 22);
        edit->setGeometry(0, 0, 60, 22);
        spin->SetBuddy(edit);
        edit->SetKind(kNumLinear);
        edit->SetStepSize(0.1);
        edit->SetOffset(40);
        spin->SetRange(0, kGainStepMax);
        spin->SetPos(kGainStepZeroDb);
        QObject::connect(edit, &CNumEdit::Notified, [this](int id) { notified.push_back(id); });
        QObject::connect(spin, &CNumSpin::Notified, [this](int id) { notified.push_back(id); });
        form.show();
    }

    void Type(const char* text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    void LeaveField(Qt::FocusReason reason = Qt::TabFocusReason)
    {
        QFocusEvent event(QEvent::FocusOut, reason);
        QApplication::sendEvent(edit, &event);
    }

    void UseKind(int kind, int minimum, int maximum, int step)
    {
        spin->SetRange(minimum, maximum);
        edit->SetKind(kind);
        spin->SetPos(step);
    }

    CMessageBoxRecorder boxes;
    QWidget form;
    CNumEdit* edit = new CNumEdit(&form);
    CNumSpin* spin = new CNumSpin(&form);
    std::vector<int> notified;
};

TEST_F(NumEditTest, OnlyTheOperatorsTypingMarksTheField)
{
    EXPECT_EQ(edit->text(), "0.0");
    edit->setText("3.0");
    EXPECT_EQ(edit->GetModified(), 0);
    edit->SetValue(410);
    EXPECT_EQ(edit->GetModified(), 0);
    Type("5");
    EXPECT_EQ(edit->GetModified(), 1);
    EXPECT_EQ(spin->IsBuddyModified(), 1);
}

TEST_F(NumEditTest, SetValueOutsideTheRangeIsIgnored)
{
    edit->SetValue(kGainStepMax + 1);
    edit->SetValue(-1);
    EXPECT_EQ(edit->Value(), kGainStepZeroDb);
    EXPECT_EQ(edit->text(), "0.0");
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(NumEditTest, LeavingTheFieldTakesTheTypedValueAndTellsTheOwner)
{
    Type("-6");
    LeaveField();
    EXPECT_EQ(edit->Value(), 340);
    EXPECT_EQ(edit->text(), "-6.0");
    EXPECT_EQ(notified, std::vector<int>{kEditId});
    EXPECT_TRUE(boxes.Messages().empty());
    // The gain field stays marked until its owner reads it.
    EXPECT_EQ(edit->GetModified(), 1);
    EXPECT_EQ(edit->GetValue(), 340);
    EXPECT_EQ(edit->GetModified(), 0);
}

TEST_F(NumEditTest, ARefusedValueIsToldAndTheNearestEndTaken)
{
    Type("13");
    LeaveField();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Out of Range: -40.0 to 12.0 dB"});
    EXPECT_EQ(edit->Value(), kGainStepMax);
    EXPECT_EQ(edit->text(), "12.0");
    EXPECT_EQ(notified, std::vector<int>{kEditId});

    boxes.Clear();
    Type("nonsense");
    LeaveField();
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_EQ(edit->text(), "0.0"); // no number reads as 0 dB
}

TEST_F(NumEditTest, DistanceFieldAtTheTemperature)
{
    UseKind(kNumDelayCm, 0, kDelayStepMax, 476);
    EXPECT_EQ(edit->text(), "344.0");
    edit->SetTemperature(50);
    EXPECT_EQ(edit->text(), "331.4");
    edit->SetTemperature(kTemperatureDefault);

    // An untouched delay field does nothing when left.
    LeaveField();
    EXPECT_TRUE(notified.empty());

    Type("40000");
    LeaveField();
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Out of Range: 0.000 to 34400.0 cm"});
    EXPECT_EQ(edit->text(), "34400.0");
    EXPECT_EQ(edit->Value(), kDelayStepMax);
    EXPECT_EQ(edit->GetModified(), 0);
    EXPECT_EQ(notified, std::vector<int>{kEditId});
}

TEST_F(NumEditTest, OffLeavesAFrequencyField)
{
    UseKind(kNumHighPass, kFreqMin, kFreqMax, 1000);
    Type("OFF");
    LeaveField();
    EXPECT_EQ(edit->Value(), 1000);
    EXPECT_EQ(edit->text(), "OFF");
    EXPECT_TRUE(notified.empty());
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(NumEditTest, MovingTheFocusAwayCommits)
{
    auto* other = new QLineEdit(&form);
    other->show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    edit->setFocus();
    Type("-6");
    other->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(edit->text(), "-6.0");
    EXPECT_EQ(notified, std::vector<int>{kEditId});
}

// The text a commit writes is the step's own: it is never converted again, neither by the
// owner's reading nor by leaving the field once more (a Q equal to a table entry would select
// the next step).
TEST_F(NumEditTest, ATypedValueIsConvertedOnce)
{
    UseKind(kNumQ, 0, kBandwidthStepMax, 10);
    Type("1.0");
    LeaveField();
    EXPECT_EQ(edit->Value(), 134);
    EXPECT_EQ(edit->text(), "0.999");
    EXPECT_EQ(edit->GetModified(), 1); // still marked until the owner reads it
    EXPECT_EQ(spin->GetPos(), 134);
    LeaveField();
    EXPECT_EQ(edit->Value(), 134);
    EXPECT_EQ(notified, std::vector<int>{kEditId});

    // Leaving first, then the owner's reading: the same.
    Type("5");
    LeaveField();
    LeaveField();
    EXPECT_EQ(edit->GetValue(), 24);
    EXPECT_EQ(edit->text().toStdString(), QText(24));

    // The rewritten text typed on again is the operator's once more.
    Type("2.5");
    EXPECT_EQ(edit->GetValue(), 53);
}

TEST_F(NumEditTest, TheContextMenuDoesNotCommit)
{
    Type("-6");
    LeaveField(Qt::PopupFocusReason);
    EXPECT_TRUE(notified.empty());
    EXPECT_EQ(edit->text(), "-6");
}

TEST_F(NumEditTest, QuietReading)
{
    Type("-6");
    EXPECT_EQ(edit->GetValue(), 340);
    EXPECT_EQ(edit->text(), "-6"); // not rewritten
    EXPECT_TRUE(notified.empty());

    Type("13");
    EXPECT_EQ(edit->GetValue(), 340); // refused quietly
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_EQ(edit->GetModified(), 0);

    // A refused Q is told even here.
    UseKind(kNumQ, 0, kBandwidthStepMax, 10);
    Type("30");
    EXPECT_EQ(edit->GetValue(), 10);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Out of Range: 0.404 to 28.852"});
    // ... and then shows the step it kept, so that leaving the field tells nothing more.
    EXPECT_EQ(edit->text().toStdString(), QText(10));
    LeaveField();
    EXPECT_EQ(boxes.Messages().size(), 1u);
    EXPECT_TRUE(notified.empty());
}

TEST_F(NumEditTest, SetPosOutsideTheRangeIsTold)
{
    spin->SetPos(kGainStepMax + 1);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Pos设定错误"});
    EXPECT_EQ(spin->Position(), kGainStepZeroDb);
    EXPECT_EQ(edit->Value(), kGainStepZeroDb);
    int minimum = -1, maximum = -1;
    spin->GetRange(minimum, maximum);
    EXPECT_EQ(minimum, 0);
    EXPECT_EQ(maximum, kGainStepMax);
    EXPECT_EQ(edit->Maximum(), kGainStepMax);
}

TEST_F(NumEditTest, ArrowsContinueFromATypedValue)
{
    Type("-6");
    spin->StepBy(+1);
    EXPECT_EQ(spin->Position(), 341);
    EXPECT_EQ(edit->text(), "-5.9");
    EXPECT_EQ(edit->GetModified(), 0);
    EXPECT_TRUE(spin->Pending());
}

TEST_F(NumEditTest, ArrowsStopAtTheEnds)
{
    spin->SetPos(kGainStepMax);
    spin->StepBy(+1);
    EXPECT_EQ(spin->Position(), kGainStepMax);
    EXPECT_FALSE(spin->Pending());
    spin->SetPos(0);
    spin->StepBy(-1);
    EXPECT_EQ(edit->text(), "-40.0");
    EXPECT_FALSE(spin->Pending());
}

// Every repeat period reports a pending step; the release reports the last one.
TEST_F(NumEditTest, AHeldArrowReportsEveryPeriodAndOnRelease)
{
    spin->ButtonPressed();
    EXPECT_TRUE(spin->ButtonDown());
    for (int period = 0; period < 5; ++period) {
        spin->StepBy(+1);
        spin->StepBy(+1);
        spin->OnRepeatTimer();
    }
    EXPECT_EQ(notified.size(), 5u);
    spin->OnRepeatTimer(); // nothing new
    EXPECT_EQ(notified.size(), 5u);
    spin->StepBy(+1);
    spin->ButtonReleased();
    EXPECT_FALSE(spin->ButtonDown());
    EXPECT_EQ(notified, std::vector<int>(6, kSpinId));
    EXPECT_EQ(spin->Position(), kGainStepZeroDb + 11);

    // Nothing pending: the release says nothing more.
    spin->ButtonPressed();
    spin->ButtonReleased();
    EXPECT_EQ(notified.size(), 6u);
}

TEST_F(NumEditTest, AHeldArrowSpeedsUp)
{
    UseKind(kNumHighPass, kFreqMin, kFreqMax, 1000);
    QTest::mousePress(spin, Qt::LeftButton, {}, QPoint(8, 3));
    // Six seconds held: 2 s in steps of 1, 3 s in steps of 5, 1 s in steps of 20.
    for (int repeat = 0; repeat < 60; ++repeat)
        spin->OnArrowRepeat();
    const int expected = 1001 + 20 * 1 + 30 * 5 + 10 * 20;
    EXPECT_EQ(spin->Position(), expected);
    EXPECT_EQ(edit->Value(), expected);
    QTest::mouseRelease(spin, Qt::LeftButton, {}, QPoint(8, 3));

    // A new press starts slowly again.
    QTest::mousePress(spin, Qt::LeftButton, {}, QPoint(8, 18));
    spin->OnArrowRepeat();
    EXPECT_EQ(spin->Position(), expected - 2);
    QTest::mouseRelease(spin, Qt::LeftButton, {}, QPoint(8, 18));
}

TEST_F(NumEditTest, MouseOnTheArrows)
{
    QTest::mousePress(spin, Qt::LeftButton, {}, QPoint(8, 3));
    EXPECT_EQ(spin->HeldArrow(), +1);
    EXPECT_TRUE(spin->ButtonDown());
    EXPECT_EQ(spin->Position(), kGainStepZeroDb + 1);
    spin->OnArrowRepeat();
    EXPECT_EQ(edit->text(), "0.2");
    EXPECT_TRUE(notified.empty());
    QTest::mouseRelease(spin, Qt::LeftButton, {}, QPoint(8, 3));
    EXPECT_FALSE(spin->ButtonDown());
    EXPECT_EQ(notified, std::vector<int>{kSpinId});

    QTest::mousePress(spin, Qt::LeftButton, {}, QPoint(8, 18));
    EXPECT_EQ(spin->HeldArrow(), -1);
    EXPECT_EQ(spin->Position(), kGainStepZeroDb + 1);
    // Hidden while held: the hold ends and the step is reported.
    spin->hide();
    EXPECT_FALSE(spin->ButtonDown());
    spin->OnArrowRepeat();
    EXPECT_EQ(spin->Position(), kGainStepZeroDb + 1);
    EXPECT_EQ(notified.size(), 2u);
}

// However the spin loses the mouse while an arrow is held, the hold ends: the release goes
// elsewhere, and the arrow must not step on by itself until the next click.
TEST_F(NumEditTest, AHoldEndsWhenTheSpinLosesTheMouse)
{
    QWidget other;
    QLabel popup(QStringLiteral("menu"), nullptr, Qt::Popup);
    struct Loss
    {
        const char* what;
        std::function<void()> lose;
        std::function<void()> restore;
    };
    const std::vector<Loss> losses = {
        {"a modal window opens and closes",
         [this] {
             QDialog dialog(&form);
             QTimer::singleShot(0, &dialog, [&dialog] {
                 QTest::mouseRelease(&dialog, Qt::LeftButton);
                 dialog.accept();
             });
             dialog.exec();
         },
         [] {}},
        {"another window takes the focus",
         [&other] {
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         },
         [&other] { other.hide(); }},
        {"another widget grabs the mouse", [&other] { other.grabMouse(); },
         [&other] { other.releaseMouse(); }},
        {"a popup opens", [&popup] { popup.show(); }, [&popup] { popup.hide(); }},
    };
    for (const Loss& loss : losses) {
        SCOPED_TRACE(loss.what);
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        notified.clear();
        QTest::mousePress(spin, Qt::LeftButton, {}, QPoint(8, 3));
        spin->OnArrowRepeat();
        ASSERT_TRUE(spin->ArrowRepeating());
        const int held = spin->Position();
        loss.lose();
        spin->OnArrowRepeat(); // a repeat that was already due
        EXPECT_EQ(spin->HeldArrow(), 0);
        EXPECT_FALSE(spin->ButtonDown());
        EXPECT_FALSE(spin->ArrowRepeating());
        EXPECT_EQ(spin->Position(), held);
        EXPECT_EQ(notified, std::vector<int>{kSpinId}); // the last step, reported once
        loss.restore();
        QTest::mouseRelease(spin, Qt::LeftButton, {}, QPoint(8, 3)); // a late release: nothing
        EXPECT_EQ(notified.size(), 1u);
    }
}

} // namespace

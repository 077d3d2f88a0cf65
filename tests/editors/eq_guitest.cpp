#include "EditorSimFixture.h"

#include "controls/XPStyleButton.h"
#include "device/ChannelGroups.h"
#include "device/ParameterNames.h"
#include "editors/EQDlg.h"
#include "editors/EqualiserWindow.h"
#include "model/Audio_Data.h"
#include "model/DataDefine.h"
#include "response/Filter.h"
#include "response/graph/FStatic.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTabBar>
#include <QTimer>

#include <algorithm>

// The equaliser window of a panel connected to the simulated processor: what the operator does
// to a band, what the processor then holds, and what the other channels of a group get.
namespace {

class EqualiserTest : public EditorSimFixture
{
protected:
    // The output equaliser window of the 2 in/4 out panel on an output.
    CEQDlg* OpenOutputEq(int channel)
    {
        CDevicePanel& panel = Connect(0);
        m_pPanel = &panel;
        panel.OpenEditor(EditorSlot::outputEq, false, channel, channel);
        m_window = dynamic_cast<CEqualiserWindow*>(panel.Editor(EditorSlot::outputEq));
        EXPECT_NE(m_window, nullptr);
        return m_window ? m_window->Page() : nullptr;
    }
    template <class T> T* Band(int first, int band) const
    {
        T* control = ControlAs<T>(m_window->Page(), first + band);
        EXPECT_NE(control, nullptr) << "control " << first + band;
        return control;
    }
    CFilter& Section(int output, int band) const
    {
        return m_pPanel->Data().Output(output).Band(band);
    }
    PackedBand WireBand(int output, int band) const
    {
        return State().m_outputs[static_cast<size_t>(output)].m_bands[static_cast<size_t>(band)];
    }
    void JoinOutputGroup(int group, int output)
    {
        ChannelGroups::Toggle(m_pPanel->Groups(), false, group, output,
                              m_pPanel->Data().Output(output));
    }

    CDevicePanel* m_pPanel = nullptr;
    CEqualiserWindow* m_window = nullptr;
};

bool Flat(const CFilter& section)
{
    const auto& response = section.ResponseDb();
    return std::all_of(response.begin(), response.end(), [](double db) { return db == 0.0; });
}

TEST_F(EqualiserTest, GainAtZeroBypassesTheBandAndTheOnBoxOnlyActsOffZero)
{
    ASSERT_NE(OpenOutputEq(0), nullptr);
    CNumEdit* gain = Band<CNumEdit>(CEQDlg::IDC_GAIN, 0);
    QCheckBox* on = Band<QCheckBox>(CEQDlg::IDC_ON, 0);
    CFilter& band = Section(0, 0);
    // A flat band as loaded.
    EXPECT_TRUE(on->isChecked());
    EXPECT_EQ(on->text(), "Bypass");
    EXPECT_EQ(gain->text(), "0.0");

    Type(gain, "6");
    EXPECT_FALSE(on->isChecked());
    EXPECT_EQ(on->text(), "On");
    EXPECT_FALSE(Flat(band));
    EXPECT_TRUE(WaitFor([&] { return WireBand(0, 0).m_nGain == 360; }));

    Type(gain, "0.0");
    EXPECT_TRUE(on->isChecked());
    EXPECT_EQ(on->text(), "ByPass");
    EXPECT_TRUE(band.Bypass());
    EXPECT_TRUE(Flat(band));
    EXPECT_TRUE(WaitFor([&] { return WireBand(0, 0).m_nGain == 300; }));

    Type(gain, "0.1");
    EXPECT_FALSE(on->isChecked());
    EXPECT_EQ(on->text(), "On");
    EXPECT_TRUE(WaitFor([&] { return WireBand(0, 0).m_nGain == 301; }));

    // At 0 dB the box stays checked and nothing is marked for sending.
    Type(gain, "0");
    EXPECT_TRUE(WaitFor([&] { return WireBand(0, 0).m_nGain == 300 && !band.Changed(); }));
    on->click();
    EXPECT_TRUE(on->isChecked());
    EXPECT_EQ(on->text(), "ByPass");
    EXPECT_TRUE(band.Bypass());
    EXPECT_FALSE(band.Changed());

    // Off zero the box bypasses the band (the processor gets it flat) and brings it back.
    Type(gain, "6.0");
    on->click();
    EXPECT_TRUE(on->isChecked());
    EXPECT_EQ(on->text(), "ByPass");
    EXPECT_EQ(gain->text(), "0.0");
    EXPECT_TRUE(Flat(band));
    EXPECT_TRUE(WaitFor([&] { return WireBand(0, 0).m_nGain == 300 && !band.Changed(); }));
    on->click();
    EXPECT_FALSE(on->isChecked());
    EXPECT_EQ(on->text(), "On");
    EXPECT_EQ(gain->text(), "6.0");
    EXPECT_TRUE(WaitFor([&] { return WireBand(0, 0).m_nGain == 360; }));
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(EqualiserTest, AShelfShowsItsSlopeInPlaceOfTheBandwidthAndBothBandwidthSpinsMoveTogether)
{
    ASSERT_NE(OpenOutputEq(1), nullptr);
    const int b = 2;
    QComboBox* type = Band<QComboBox>(CEQDlg::IDC_TYPE, b);
    CNumEdit* bandwidth = Band<CNumEdit>(CEQDlg::IDC_BW, b);
    CNumSpin* bandwidthSpin = Band<CNumSpin>(CEQDlg::IDC_BW_SPIN, b);
    CNumEdit* q = Band<CNumEdit>(CEQDlg::IDC_Q, b);
    CNumSpin* qSpin = Band<CNumSpin>(CEQDlg::IDC_Q_SPIN, b);
    QComboBox* slope = Band<QComboBox>(CEQDlg::IDC_SLOPE, b);
    QLabel* label = Band<QLabel>(CEQDlg::IDC_BW_LABEL, b);
    EXPECT_EQ(type->currentText(), "PEQ");
    EXPECT_TRUE(bandwidth->isVisible());
    EXPECT_FALSE(slope->isVisible());
    EXPECT_EQ(label->text(), "Oct");

    // Bandwidth and Q are one step shown twice.
    ClickArrow(bandwidthSpin, +1);
    ClickArrow(bandwidthSpin, +1);
    EXPECT_EQ(qSpin->Position(), 2);
    EXPECT_EQ(q->text().toStdString(), QText(2));
    ClickArrow(qSpin, -1);
    EXPECT_EQ(bandwidthSpin->Position(), 1);
    EXPECT_EQ(bandwidth->text(), "0.06");
    EXPECT_EQ(Section(1, b).BandwidthCode(), 1);
    EXPECT_TRUE(WaitFor([&] { return WireBand(1, b).m_nBandwidth == 1; }));

    type->setCurrentIndex(1); // "Lo -- Shf"
    EXPECT_FALSE(bandwidth->isVisible());
    EXPECT_FALSE(bandwidthSpin->isVisible());
    EXPECT_TRUE(slope->isVisible());
    EXPECT_EQ(slope->geometry().topLeft(), bandwidth->geometry().topLeft());
    EXPECT_FALSE(q->isEnabled());
    EXPECT_FALSE(qSpin->isEnabled());
    EXPECT_EQ(label->text(), "dB");
    EXPECT_TRUE(WaitFor([&] { return WireBand(1, b).m_nType == CFilter::lowShelf; }));

    slope->setCurrentIndex(1); // "12"
    type->setCurrentIndex(2);  // shelf to shelf: the controls stay
    EXPECT_TRUE(slope->isVisible());
    EXPECT_EQ(label->text(), "dB");
    EXPECT_TRUE(WaitFor([&] {
        return WireBand(1, b).m_nType == CFilter::highShelf && WireBand(1, b).m_nSlope == 1;
    }));

    type->setCurrentIndex(0);
    EXPECT_TRUE(bandwidth->isVisible());
    EXPECT_FALSE(slope->isVisible());
    EXPECT_TRUE(q->isEnabled());
    EXPECT_EQ(label->text(), "Oct");
}

TEST_F(EqualiserTest, AnEditReachesTheSameBandOfTheGroupOnly)
{
    ASSERT_NE(OpenOutputEq(0), nullptr);
    JoinOutputGroup(1, 0); // group 2: CH1 and CH3
    JoinOutputGroup(1, 2);
    Type(Band<CNumEdit>(CEQDlg::IDC_FREQ, 3), "250");
    Type(Band<CNumEdit>(CEQDlg::IDC_GAIN, 3), "-4.5");
    EXPECT_EQ(Section(2, 3).Freq(), 250);
    EXPECT_EQ(Section(2, 3).GainCode(), 255);
    EXPECT_TRUE(WaitFor([&] {
        return WireBand(0, 3).m_nFreq == 250 && WireBand(2, 3).m_nFreq == 250 &&
               WireBand(2, 3).m_nGain == 255;
    }));
    EXPECT_EQ(WireBand(1, 3).m_nFreq, 1000);
    EXPECT_EQ(WireBand(2, 2).m_nFreq, 1000);
    EXPECT_EQ(Section(1, 3).Freq(), 1000);
}

// A drag of band 1 of CH1 on the graph: the controls follow at the graph's next notice and the
// group gets the same values.
TEST_F(EqualiserTest, ADragOnTheGraphReloadsTheBandAndReachesTheGroup)
{
    ASSERT_NE(OpenOutputEq(0), nullptr);
    JoinOutputGroup(0, 0);
    JoinOutputGroup(0, 1);
    CFStatic* graph = m_pPanel->Graph();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GraphMode(), CFStatic::outputEq);

    auto send = [graph](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), graph->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(graph, &event);
    };
    const PlotPoint centre = Section(0, 0).Handle().Center();
    const QPoint from(centre.x, centre.y);
    const QPoint to = from + QPoint(80, -30);
    send(QEvent::MouseMove, from, Qt::NoButton);
    send(QEvent::MouseMove, from, Qt::NoButton);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    const CFilter& band = Section(0, 0);
    ASSERT_NE(band.Freq(), 1000) << "the drag moved the band";
    ASSERT_TRUE(graph->NotifyPending());

    graph->OnNotifyTimer(); // the graph's 300 ms notice
    EXPECT_EQ(Band<CNumEdit>(CEQDlg::IDC_FREQ, 0)->text(), QString::number(band.Freq()));
    EXPECT_EQ(Band<CNumSpin>(CEQDlg::IDC_GAIN_SPIN, 0)->Position(), band.GainCode());
    EXPECT_EQ(Band<CNumEdit>(CEQDlg::IDC_GAIN, 0)->text(),
              QString::asprintf("%0.1f", band.GainCode() * 0.1 - 30));
    EXPECT_EQ(Band<QCheckBox>(CEQDlg::IDC_ON, 0)->text(), "On");
    EXPECT_EQ(Section(1, 0).Freq(), band.Freq());
    EXPECT_EQ(Section(1, 0).GainCode(), band.GainCode());
    const int freq = band.Freq();
    const int gain = band.GainCode();
    EXPECT_TRUE(WaitFor([&] {
        return WireBand(1, 0).m_nFreq == freq && WireBand(1, 0).m_nGain == gain &&
               WireBand(0, 0).m_nFreq == freq;
    }));
}

TEST_F(EqualiserTest, ATabShowsItsChannelOnTheGraphAndTheLampsFollow)
{
    ASSERT_NE(OpenOutputEq(0), nullptr);
    Section(3, 5).SetFreq(4321);
    m_window->Tabs()->setCurrentIndex(3); // "CH_4"
    EXPECT_EQ(m_window->Tabs()->tabText(3), "CH_4");
    EXPECT_EQ(m_pPanel->Context(EditorSlot::outputEq).m_nChannel, 3);
    EXPECT_EQ(m_pPanel->Context(EditorSlot::outputEq).m_nPage, 3);
    EXPECT_EQ(Band<CNumEdit>(CEQDlg::IDC_FREQ, 5)->text(), "4321");
    EXPECT_EQ(m_pPanel->Graph()->GraphMode(), CFStatic::outputEq);
    EXPECT_TRUE(ControlAs<CXPStyleButton>(m_pPanel, 1053)->Lit()); // CH4's lamp
    EXPECT_FALSE(ControlAs<CXPStyleButton>(m_pPanel, 1050)->Lit());

    // Closing gives the graph back.
    m_window->close();
    QApplication::processEvents();
    EXPECT_EQ(m_pPanel->Graph()->GraphMode(), CFStatic::overview);
    EXPECT_EQ(m_pPanel->Editor(EditorSlot::outputEq), nullptr);
}

// A typed Q becomes its step once: the field's rewritten text ("0.999" for 1.0) is never read
// back, which by the Q rule would select the next step. The step is the one vrkctl sets.
TEST_F(EqualiserTest, ATypedQLandsOnTheStepTheCommandLineSets)
{
    ASSERT_NE(OpenOutputEq(0), nullptr);
    struct Case
    {
        const char* typed;
        int step;
    };
    const Case cases[] = {{"1.0", 134}, {"5", 24}, {"2.5", 53}};
    for (int band = 0; band < 3; ++band) {
        const Case& c = cases[band];
        SCOPED_TRACE(c.typed);
        const auto set = CParameterNames::Parse(m_pPanel->Data(), m_pPanel->Family(),
                                                "CH1.eq" + std::to_string(band + 1) +
                                                    ".q=" + std::string(c.typed));
        ASSERT_TRUE(set.ok) << set.message;
        EXPECT_EQ(set.assignment.step, c.step);

        CNumEdit* q = Band<CNumEdit>(CEQDlg::IDC_Q, band);
        Type(q, c.typed);
        EXPECT_EQ(Section(0, band).BandwidthCode(), c.step);
        EXPECT_EQ(q->text().toStdString(), QText(c.step));
        EXPECT_EQ(Band<CNumSpin>(CEQDlg::IDC_BW_SPIN, band)->Position(), c.step);
        // Leaving the field again, or an arrow reading it, takes nothing more from the text.
        q->CommitTyped();
        EXPECT_EQ(Band<CNumSpin>(CEQDlg::IDC_Q_SPIN, band)->GetPos(), c.step);
        EXPECT_EQ(Section(0, band).BandwidthCode(), c.step);
        EXPECT_TRUE(WaitFor([&] { return WireBand(0, band).m_nBandwidth == c.step; }));
    }
    // Typed as the table's own text, an entry still selects the next step.
    Type(Band<CNumEdit>(CEQDlg::IDC_Q, 3), "0.999");
    EXPECT_EQ(Section(0, 3).BandwidthCode(), 135);
}

// Q 50 typed, then the Q arrow pressed: reading the field tells "Out of Range" in a real modal
// box, which takes the operator's release. The arrow makes its one step and stops; it does not
// go on stepping by itself.
TEST_F(EqualiserTest, AnArrowHeldWhenABoxOpensStopsWithTheBox)
{
    ASSERT_NE(OpenOutputEq(0), nullptr);
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
    CNumEdit* q = Band<CNumEdit>(CEQDlg::IDC_Q, 1);
    CNumSpin* qSpin = Band<CNumSpin>(CEQDlg::IDC_Q_SPIN, 1);
    boxes.WhileOpen([this](const MessageBoxRequest& request) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("VRK"),
                        QString::fromStdString(request.text), QMessageBox::Ok, m_window);
        QTimer::singleShot(0, &box, [&box] {
            QTest::mouseRelease(&box, Qt::LeftButton); // the release the arrow waited for
            box.accept();
        });
        box.exec();
    });
    q->setFocus();
    q->selectAll();
    QTest::keyClicks(q, "50");
    ASSERT_TRUE(q->hasFocus());
    const QPoint up(qSpin->width() / 2, 2);
    QTest::mousePress(qSpin, Qt::LeftButton, {}, up);

    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Out of Range: 0.404 to 28.852"});
    EXPECT_EQ(qSpin->HeldArrow(), 0);
    EXPECT_FALSE(qSpin->ButtonDown());
    EXPECT_FALSE(qSpin->ArrowRepeating());
    EXPECT_EQ(Section(0, 1).BandwidthCode(), 1); // the one step, from the step it had
    qSpin->OnArrowRepeat();                      // a repeat that was already due
    EXPECT_EQ(qSpin->Position(), 1);
    EXPECT_EQ(Section(0, 1).BandwidthCode(), 1);
    EXPECT_EQ(boxes.Messages().size(), 1u); // leaving the field for the box took nothing more
    EXPECT_TRUE(WaitFor([&] { return WireBand(0, 1).m_nBandwidth == 1; }));
}

// The input window on a panel of its own: the input view of the graph, the inputs' records.
TEST_F(EqualiserTest, TheInputWindowEditsTheInputsInTheInputView)
{
    CDevicePanel panel(0);
    panel.OpenEditor(EditorSlot::inputEq, true, 1, 1);
    auto* window = dynamic_cast<CEqualiserWindow*>(panel.Editor(EditorSlot::inputEq));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->Tabs()->count(), 2);
    EXPECT_EQ(window->Tabs()->tabText(1), "CH_B");
    EXPECT_EQ(window->Tabs()->currentIndex(), 1);
    EXPECT_EQ(ControlId(window->Tabs()), CEqualiserWindow::IDC_TABS);
    EXPECT_EQ(window->pos(), QPoint(200, 450));
    EXPECT_EQ(window->windowTitle(), "Device:0");
    EXPECT_EQ(panel.Graph()->GraphMode(), CFStatic::inputEq);

    Type(ControlAs<CNumEdit>(window->Page(), CEQDlg::IDC_FREQ + 5), "63");
    EXPECT_EQ(panel.Data().Input(1).Band(5).Freq(), 63);
    EXPECT_EQ(panel.Data().Input(0).Band(5).Freq(), 1000);
    EXPECT_EQ(panel.Data().Output(1).Band(5).Freq(), 1000);

    window->HideEditor();
    EXPECT_EQ(panel.Graph()->GraphMode(), CFStatic::overview);
    EXPECT_FALSE(window->isVisible());
}

} // namespace

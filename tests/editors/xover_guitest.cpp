/*
 * Drives the crossover editor of a device panel that is connected to the simulated processor, and
 * checks what the window shows, what it sends and how it shares the graph. The fixture opens the
 * editor for one output. Column and OnBox then find the page's controls by the numbers
 * CCrossoverPage works out from the channel count, the section and the output. Output reads the
 * panel's document model, Wire reads the state the simulator holds, and CrossoverWritesSince scans
 * the simulator's frame log for crossover messages. Together they let a test compare the screen,
 * the model and the processor. Every helper that uses m_window needs OpenCrossover to have
 * succeeded first.
 */
#include "EditorSimFixture.h"

#include "controls/SxGroupBox.h"
#include "controls/XPStyleButton.h"
#include "device/ChannelGroups.h"
#include "editors/CrossoverPage.h"
#include "editors/CrossoverWindow.h"
#include "link/Frame.h"
#include "link/ParameterMessages.h"
#include "model/Audio_Data.h"
#include "response/Filter.h"
#include "response/graph/FStatic.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>

#include <set>

// The crossover window of a panel connected to the simulated processor.
namespace {

using Part = CCrossoverPage::Part;

class CrossoverTest : public EditorSimFixture
{
protected:
    // Connects a panel for `model`, letting `prepare` set the simulator's state first, then opens
    // the crossover editor on `output`. If the editor is not a CCrossoverWindow, a failure is
    // recorded and null is returned, so callers assert on the result.
    CCrossoverPage* OpenCrossover(int model, int output,
                                  const std::function<void(CSimProcessor&)>& prepare = {})
    {
        m_pPanel = &Connect(model, prepare);
        m_pPanel->OpenEditor(EditorSlot::xover, false, output, 0);
        m_window = dynamic_cast<CCrossoverWindow*>(m_pPanel->Editor(EditorSlot::xover));
        EXPECT_NE(m_window, nullptr);
        return m_window ? m_window->Page() : nullptr;
    }
    template <class T> T* Column(Part part, int output) const
    {
        // Control numbers depend on the window's channel count, so the count is read from the
        // current row rather than fixed.
        const int channels = m_window->Row().channels;
        T* control =
            ControlAs<T>(m_window->Page(), CCrossoverPage::ControlNumber(channels, part, output));
        EXPECT_NE(control, nullptr);
        return control;
    }
    QCheckBox* OnBox(CCrossoverPage::SectionKind section, int output) const
    {
        return ControlAs<QCheckBox>(m_window->Page(), CCrossoverPage::OnBoxNumber(section, output));
    }
    CAudio_OutData& Output(int k) const { return m_pPanel->Data().Output(k); }
    // The processor's packed state for output k, which is where sent changes land.
    PackedOutChannel Wire(int k) const { return State().m_outputs[static_cast<size_t>(k)]; }
    // `group` counts from zero: the tests pass 0 for the group they call group 1 and 3 for group
    // 4.
    void JoinOutputGroup(int group, int output)
    {
        ChannelGroups::Toggle(m_pPanel->Groups(), false, group, output, Output(output));
    }
    // The outputs whose crossover message the processor received from log entry `from` on.
    std::set<int> CrossoverWritesSince(size_t from) const
    {
        // A set, so repeated messages for one output count once; a size of 4 means four distinct
        // outputs received a crossover message.
        std::set<int> outputs;
        const auto log = Sim().FrameLog();
        for (size_t i = from; i < log.size(); ++i) {
            // Frames that fail to parse or are not output-channel messages are skipped.
            const auto frame = ParseFrame(log[i].bytes);
            if (!frame || frame->header.kind != kChannelOutput) continue;
            // A frame counts for output k only when both its item matches that output's id and its
            // code matches that output's crossover code.
            for (int k = 0; k < m_window->Row().channels; ++k)
                if (frame->header.item == Output(k).Id() &&
                    frame->header.code == Output(k).CrossoverCode())
                    outputs.insert(k);
        }
        return outputs;
    }

    CDevicePanel* m_pPanel = nullptr;
    CCrossoverWindow* m_window = nullptr;
};

TEST_F(CrossoverTest, OpeningShowsTheProcessorsSectionsAndSendsEveryOneAgain)
{
    // The simulator starts with output 1's sections moved away from the defaults, so the page can
    // only show them by reading the processor.
    ASSERT_NE(OpenCrossover(0, 1,
                            [](CSimProcessor& sim) {
                                PackedProgram state = sim.Program(0);
                                state.m_outputs[1].m_nHighPassFreq = 80;
                                state.m_outputs[1].m_nLowPassFreq = 8000;
                                state.m_outputs[1].m_nLowPassFamily = CFilter::bessel;
                                // Slope index 3 is expected to show as "48dB" below.
                                state.m_outputs[1].m_nLowPassSlope = 3;
                                sim.SetProgram(0, state);
                            }),
              nullptr);
    // What the first opening sent is over; the second opening sends everything again.
    EXPECT_TRUE(WaitFor([&] { return CrossoverWritesSince(0).size() == 4; }));
    // Hiding hands the graph back to the overview, and reopening takes it into crossover mode
    // again.
    m_window->HideEditor();
    EXPECT_EQ(m_pPanel->Graph()->GraphMode(), CFStatic::overview);
    // The log size is taken before reopening, so only messages from the second opening are
    // counted.
    const size_t before = Sim().FrameLog().size();
    m_pPanel->OpenEditor(EditorSlot::xover, false, 1, 0);
    EXPECT_EQ(m_pPanel->Graph()->GraphMode(), CFStatic::crossover);
    EXPECT_TRUE(WaitFor([&] { return CrossoverWritesSince(before).size() == 4; }));

    EXPECT_EQ(Column<CNumEdit>(Part::highPassEdit, 1)->text(), "80");
    EXPECT_EQ(OnBox(CCrossoverPage::highPass, 1)->text(), "On");
    EXPECT_EQ(Column<CNumEdit>(Part::lowPassEdit, 1)->text(), "8000");
    EXPECT_EQ(Column<QComboBox>(Part::lowPassFamily, 1)->currentText(), "Bessel");
    EXPECT_EQ(Column<QComboBox>(Part::lowPassSlope, 1)->currentText(), "48dB");
    // Output 0 keeps the defaults: a 20 Hz high-pass shows as bypassed (checked, "ByPass") and the
    // low-pass sits at 20000.
    EXPECT_EQ(Column<CNumEdit>(Part::highPassEdit, 0)->text(), "20");
    EXPECT_TRUE(OnBox(CCrossoverPage::highPass, 0)->isChecked());
    EXPECT_EQ(OnBox(CCrossoverPage::highPass, 0)->text(), "ByPass");
    EXPECT_EQ(Column<CNumEdit>(Part::lowPassEdit, 0)->text(), "20000");
    EXPECT_EQ(Column<CSxGroupBox>(Part::box, 3)->Text(), "CH_4");
    EXPECT_EQ(m_window->windowTitle(), "Device:1");
    // The output passed to OpenEditor is both the window's title device and the highlighted
    // column.
    EXPECT_EQ(m_window->Page()->HighlightedChannel(), 1);
}

TEST_F(CrossoverTest, AFrequencyAcrossTheOtherSectionIsPutBack)
{
    ASSERT_NE(OpenCrossover(0, 0), nullptr);
    CNumEdit* high = Column<CNumEdit>(Part::highPassEdit, 0);
    CNumEdit* low = Column<CNumEdit>(Part::lowPassEdit, 0);
    // The low-pass is set to 2000 first, so that a 500 Hz high-pass lies below it and is accepted.
    Type(low, "2000");
    Type(high, "500");
    EXPECT_EQ(Output(0).HighPass().Freq(), 500);
    EXPECT_FALSE(Output(0).HighPass().Bypass());
    EXPECT_EQ(OnBox(CCrossoverPage::highPass, 0)->text(), "On");

    // 5000 would cross the 2000 Hz low-pass, so the spin, the edit and the model all stay at 500.
    Type(high, "5000");
    EXPECT_EQ(Column<CNumSpin>(Part::highPassSpin, 0)->Position(), 500);
    EXPECT_EQ(high->text(), "500");
    EXPECT_EQ(Output(0).HighPass().Freq(), 500);
    // Likewise, 300 is below the 500 Hz high-pass, so the low-pass is put back to 2000.
    Type(low, "300");
    EXPECT_EQ(Column<CNumSpin>(Part::lowPassSpin, 0)->Position(), 2000);
    EXPECT_EQ(low->text(), "2000");
    // Only the accepted values reach the processor, and both Changed marks clear once they have
    // been sent.
    EXPECT_TRUE(WaitFor([&] {
        return Wire(0).m_nHighPassFreq == 500 && Wire(0).m_nLowPassFreq == 2000 &&
               !Output(0).HighPass().Changed() && !Output(0).LowPass().Changed();
    }));

    Type(high, "20"); // the bottom end bypasses the high-pass
    EXPECT_TRUE(Output(0).HighPass().Bypass());
    EXPECT_TRUE(OnBox(CCrossoverPage::highPass, 0)->isChecked());
    EXPECT_EQ(OnBox(CCrossoverPage::highPass, 0)->text(), "ByPass");
    // No message box is raised for the rejected entries.
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(CrossoverTest, TheOnBoxBypassesALowPassInsideTheRangeOnly)
{
    ASSERT_NE(OpenCrossover(0, 2), nullptr);
    CNumEdit* low = Column<CNumEdit>(Part::lowPassEdit, 2);
    QCheckBox* on = OnBox(CCrossoverPage::lowPass, 2);
    CFilter& section = Output(2).LowPass();
    // At 20000 Hz the low-pass is bypassed by its frequency and stays so.
    EXPECT_TRUE(WaitFor([&] { return !section.Changed(); }));
    // At the top of the range, the click leaves the section bypassed and marks nothing as changed.
    on->click();
    EXPECT_TRUE(on->isChecked());
    EXPECT_EQ(on->text(), "ByPass");
    EXPECT_FALSE(section.Changed());

    // A frequency inside the range unchecks the box.
    Type(low, "8000");
    EXPECT_FALSE(on->isChecked());
    EXPECT_EQ(on->text(), "On");
    EXPECT_TRUE(WaitFor([&] { return Wire(2).m_nLowPassFreq == 8000; }));
    // Checking the box now bypasses the section: the edit shows 20000, and 20000 is what the
    // processor receives.
    on->click();
    EXPECT_TRUE(on->isChecked());
    EXPECT_EQ(on->text(), "ByPass");
    EXPECT_EQ(low->text(), "20000");
    EXPECT_TRUE(section.Bypass());
    EXPECT_TRUE(WaitFor([&] { return Wire(2).m_nLowPassFreq == 20000; }));
    // Unchecking restores the 8000 Hz the section had before it was bypassed.
    on->click();
    EXPECT_FALSE(on->isChecked());
    EXPECT_EQ(on->text(), "On");
    EXPECT_EQ(low->text(), "8000");
    EXPECT_TRUE(WaitFor([&] { return Wire(2).m_nLowPassFreq == 8000; }));
}

TEST_F(CrossoverTest, EveryChangeReachesTheSameSectionOfTheGroup)
{
    ASSERT_NE(OpenCrossover(0, 1), nullptr);
    JoinOutputGroup(0, 1); // group 1: CH2 and CH4
    JoinOutputGroup(0, 3);
    // The family combo's index is the CFilter family constant itself.
    Column<QComboBox>(Part::lowPassFamily, 1)->setCurrentIndex(CFilter::bessel);
    EXPECT_EQ(Column<QComboBox>(Part::lowPassFamily, 3)->currentText(), "Bessel");
    // Slope index 2 is shown as "24dB" on the group member.
    Column<QComboBox>(Part::highPassSlope, 1)->setCurrentIndex(2);
    EXPECT_EQ(Column<QComboBox>(Part::highPassSlope, 3)->currentText(), "24dB");
    Type(Column<CNumEdit>(Part::highPassEdit, 1), "150");
    EXPECT_EQ(Column<CNumEdit>(Part::highPassEdit, 3)->text(), "150");
    EXPECT_EQ(OnBox(CCrossoverPage::highPass, 3)->text(), "On");
    // Bypassing output 1's high-pass also bypasses output 3's, whose edit then shows 20.
    OnBox(CCrossoverPage::highPass, 1)->click();
    EXPECT_TRUE(Output(3).HighPass().Bypass());
    EXPECT_EQ(OnBox(CCrossoverPage::highPass, 3)->text(), "ByPass");
    EXPECT_EQ(Column<CNumEdit>(Part::highPassEdit, 3)->text(), "20");
    EXPECT_TRUE(WaitFor([&] {
        const PackedOutChannel member = Wire(3);
        return member.m_nLowPassFamily == CFilter::bessel && member.m_nHighPassSlope == 2 &&
               Wire(1).m_nLowPassFamily == CFilter::bessel && !Output(3).HighPass().Changed();
    }));
    EXPECT_EQ(Wire(3).m_nHighPassFreq, 20); // bypassed: sent flat
    // Output 2 is not in the group, so it keeps its default family and slope.
    EXPECT_EQ(Wire(2).m_nLowPassFamily, CFilter::butterworth);
    EXPECT_EQ(Output(2).HighPass().Slope(), 0);
}

TEST_F(CrossoverTest, SelectingAnOutputShowsItOnTheGraphWhereADragReachesTheGroup)
{
    ASSERT_NE(OpenCrossover(3, 0), nullptr);
    JoinOutputGroup(3, 5); // group 4: CH6 and CH8
    JoinOutputGroup(3, 7);
    CSxGroupBox* box = Column<CSxGroupBox>(Part::box, 5);
    // A press inside output 5's box selects it in three places: the editor context, the page
    // highlight and the panel's lamp.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, box->height() / 2));
    EXPECT_EQ(m_pPanel->Context(EditorSlot::xover).m_nChannel, 5);
    EXPECT_EQ(m_window->Page()->HighlightedChannel(), 5);
    EXPECT_TRUE(ControlAs<CXPStyleButton>(m_pPanel, 1149)->Lit()); // CH6's lamp
    EXPECT_FALSE(ControlAs<CXPStyleButton>(m_pPanel, 1144)->Lit());

    CFStatic* graph = m_pPanel->Graph();
    // Builds one mouse event at a graph-local point. Moves carry no button and presses and
    // releases carry the left button, while `held` gives the buttons still down.
    auto send = [graph](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), graph->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(graph, &event);
    };
    // The selected output's high-pass handle, dragged right.
    const PlotPoint centre = Output(5).HighPass().Handle().Center();
    const QPoint from(centre.x, centre.y);
    const QPoint to = from + QPoint(200, 0);
    // Moving onto the handle first makes it hot before the press.
    send(QEvent::MouseMove, from, Qt::NoButton);
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
    const int freq = Output(5).HighPass().Freq();
    ASSERT_GT(freq, 20) << "the drag moved the selected output's high-pass";
    // Output 0 is not selected, so its high-pass stays at 20 Hz.
    EXPECT_EQ(Output(0).HighPass().Freq(), 20);

    // A timer tick carries the dragged frequency to the page and to group member 7, and from there
    // to the processor.
    graph->OnNotifyTimer();
    EXPECT_EQ(Column<CNumEdit>(Part::highPassEdit, 5)->text(), QString::number(freq));
    EXPECT_EQ(OnBox(CCrossoverPage::highPass, 5)->text(), "On");
    EXPECT_EQ(Output(7).HighPass().Freq(), freq);
    EXPECT_EQ(Column<CNumEdit>(Part::highPassEdit, 7)->text(), QString::number(freq));
    EXPECT_TRUE(WaitFor([&] { return Wire(7).m_nHighPassFreq == freq; }));
}

// Only one window owns the graph: the crossover window takes it from a visible equaliser
// window, and hiding or closing gives it back to the overview.
TEST_F(CrossoverTest, TheWindowTakesTheGraphFromTheEqualiserWindowAndGivesItBack)
{
    // A separate panel for model 3, built here rather than through the fixture's Connect.
    CDevicePanel panel(3);
    CFStatic* graph = panel.Graph();
    panel.OpenEditor(EditorSlot::outputEq, false, 1, 1);
    QWidget* equaliser = panel.Editor(EditorSlot::outputEq)->Window();
    EXPECT_TRUE(equaliser->isVisible());
    EXPECT_EQ(graph->GraphMode(), CFStatic::outputEq);

    // Opening the crossover hides the visible equaliser, places the window at (200, 450) and takes
    // the graph into crossover mode.
    panel.OpenEditor(EditorSlot::xover, false, 4, 0);
    auto* crossover = dynamic_cast<CCrossoverWindow*>(panel.Editor(EditorSlot::xover));
    ASSERT_NE(crossover, nullptr);
    EXPECT_FALSE(equaliser->isVisible());
    EXPECT_TRUE(crossover->isVisible());
    EXPECT_EQ(crossover->pos(), QPoint(200, 450));
    EXPECT_EQ(graph->GraphMode(), CFStatic::crossover);
    EXPECT_TRUE(crossover->OwnsGraph());
    EXPECT_TRUE(ControlAs<CXPStyleButton>(&panel, 1148)->Lit()); // CH5's lamp
    EXPECT_FALSE(ControlAs<CXPStyleButton>(&panel, 1144)->Lit());

    // Escape keeps it; the panel's close hides it and the lamps show the overview again.
    QTest::keyClick(crossover, Qt::Key_Escape);
    EXPECT_TRUE(crossover->isVisible());
    // CloseEditors hides the window without destroying it, so the same pointer is used again
    // below.
    panel.CloseEditors();
    EXPECT_FALSE(crossover->isVisible());
    EXPECT_EQ(graph->GraphMode(), CFStatic::overview);
    EXPECT_FALSE(crossover->OwnsGraph());
    EXPECT_TRUE(ControlAs<CXPStyleButton>(&panel, 1144)->Lit());

    // The close box destroys the window; the next press makes a new one.
    panel.OpenEditor(EditorSlot::xover, false, 4, 0);
    EXPECT_EQ(graph->GraphMode(), CFStatic::crossover);
    // The window is destroyed only after events are processed; the editor slot is then empty and
    // the graph is back in overview.
    crossover->close();
    QApplication::processEvents();
    EXPECT_EQ(panel.Editor(EditorSlot::xover), nullptr);
    EXPECT_EQ(graph->GraphMode(), CFStatic::overview);
    panel.OpenEditor(EditorSlot::xover, false, 0, 0);
    EXPECT_NE(panel.Editor(EditorSlot::xover), nullptr);
}

} // namespace

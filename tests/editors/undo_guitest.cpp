/*
 * Checks the panel's undo history against the simulated processor: a grouped edit, a drag, a mute,
 * a file load, an A/B recall and a filter-list import or export each count as one step. Each undo
 * or redo must reach the model, the open editor and the processor's wire state. UndoTest connects
 * a panel and opens an output EQ editor. Its helpers drive real input: mouse events on the graph,
 * key clicks, and file-dialog answers given by a temporary handler. They read back the model
 * (Section), the processor (WireBand) and the frame log (WritesSince), and WaitFor lets the
 * processor catch up.
 */
#include "EditorSimFixture.h"

#include "app/Commands.h"
#include "app/CompareSlots.h"
#include "app/PanelHistory.h"
#include "device/ChannelGroups.h"
#include "editors/EQDlg.h"
#include "editors/EqualiserWindow.h"
#include "link/Frame.h"
#include "model/Audio_Data.h"
#include "platform/FileDialog.h"
#include "response/Filter.h"
#include "response/graph/FStatic.h"
#include "support/FilterLists.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>

#include <fstream>
#include <set>
#include <tuple>

// A panel's history against the simulated processor: each gesture is one step, and an undo or a
// redo reaches the processor through the change marks like any edit.
namespace {

// Most helpers read m_pPanel or m_window, so a test must first call OpenOutputEq or set m_pPanel
// itself.
class UndoTest : public EditorSimFixture
{
protected:
    // The channel is passed as both editor arguments. A failed cast yields null through EXPECT
    // rather than aborting, so the caller's ASSERT_NE stops the test.
    CEQDlg* OpenOutputEq(int channel)
    {
        m_pPanel = &Connect(0);
        m_pPanel->OpenEditor(EditorSlot::outputEq, false, channel, channel);
        m_window = dynamic_cast<CEqualiserWindow*>(m_pPanel->Editor(EditorSlot::outputEq));
        EXPECT_NE(m_window, nullptr);
        return m_window ? m_window->Page() : nullptr;
    }
    // Control ids are laid out per band: the id for band 0 of a kind (such as IDC_FREQ) plus the
    // band number.
    CNumEdit* BandEdit(int first, int band) const
    {
        return ControlAs<CNumEdit>(m_window->Page(), first + band);
    }
    // This is the model, which changes at once; WireBand is what the processor holds, which lags
    // until the change marks are sent, hence the WaitFor around wire checks.
    CFilter& Section(int output, int band) const
    {
        return m_pPanel->Data().Output(output).Band(band);
    }
    PackedBand WireBand(int output, int band) const
    {
        return State().m_outputs[static_cast<size_t>(output)].m_bands[static_cast<size_t>(band)];
    }
    QUndoStack& Stack() const { return m_pPanel->History().Stack(); }
    // The step is taken once the gesture's events have been handled.
    static void Settle() { QCoreApplication::processEvents(); }

    // Press on a band's handle, pass several positions, release.
    void DragBand(int output, int band, QPoint by) const
    {
        CFStatic* graph = m_pPanel->Graph();
        // For moves the changed button is NoButton; for press and release it is LeftButton. `held`
        // is the state after the event, so the release passes NoButton.
        auto send = [graph](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(at), graph->mapToGlobal(QPointF(at)),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                              Qt::NoModifier);
            QApplication::sendEvent(graph, &event);
        };
        // The press starts on the handle's centre as the model places it, so it grabs that band's
        // handle.
        const PlotPoint centre = Section(output, band).Handle().Center();
        const QPoint from(centre.x, centre.y);
        send(QEvent::MouseMove, from, Qt::NoButton);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // The four intermediate positions use integer division, so by (80, -30) gives offsets (20,
        // -7), (40, -15), (60, -22), (80, -30).
        for (int i = 1; i <= 4; ++i)
            send(QEvent::MouseMove, from + by * i / 4, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
        // Calls the graph's timer handler directly, so the test does not wait on a real timer.
        graph->OnNotifyTimer();
    }
    // The shortcut typed with the focus inside `window`.
    static void Press(QWidget* window, QKeySequence keys)
    {
        // The shortcut must be typed in an active window; if focus lies outside `window`, the key
        // goes to the window itself.
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != window) {
            window->setFocus();
            focus = window;
        }
        // Only the first combination is sent, so a multi-chord sequence would be cut short.
        const QKeyCombination key = keys[0];
        QTest::keyClick(focus, key.key(), key.keyboardModifiers());
        Settle();
    }

    // The parameter writes (kind, channel, code) the processor received from log entry `from` on.
    std::multiset<std::tuple<int, int, int>> WritesSince(size_t from) const
    {
        // A multiset keeps repeats, so a parameter written twice shows up as a mismatch against an
        // expected set with one entry each.
        std::multiset<std::tuple<int, int, int>> writes;
        const auto log = Sim().FrameLog();
        for (size_t i = from; i < log.size(); ++i) {
            // Frames that fail to parse, or are not writes, are skipped.
            const auto frame = ParseFrame(log[i].bytes);
            if (frame && frame->header.type == kTypeWrite)
                writes.emplace(frame->header.kind, frame->header.item, frame->header.code);
        }
        return writes;
    }
    bool Settled() const
    {
        return WaitFor([this] { return m_pPanel->Logic().IsSettled(); });
    }
    std::string TempFile(const char* name) const
    {
        return QDir::current().filePath(name).toStdString();
    }
    static void WriteFile(const std::string& path, const std::string& text)
    {
        // The temporary stream closes at the end of the statement, so the file is complete when
        // this returns.
        std::ofstream(path, std::ios::binary) << text;
    }
    // The button clicked while the file dialog answers `path`.
    static void ClickWithFile(QPushButton* button, const std::string& path)
    {
        const FileDialogHandler previous =
            SetFileDialogHandler([path](const FileDialogRequest&) { return path; });
        QTest::mouseClick(button, Qt::LeftButton);
        // The handler is restored right after the click, so the dialog must be requested during
        // the click itself.
        SetFileDialogHandler(previous);
        Settle();
    }

    CDevicePanel* m_pPanel = nullptr;
    CEqualiserWindow* m_window = nullptr;
};

TEST_F(UndoTest, AGroupEditAndADragAreOneStepEachAndUndoRedoReachTheProcessor)
{
    ASSERT_NE(OpenOutputEq(0), nullptr);
    // Outputs 0 and 2 (CH1 and CH3) go into group 1; output 1 stays out of the group, which is
    // checked at the end.
    ChannelGroups::Toggle(m_pPanel->Groups(), false, 1, 0, m_pPanel->Data().Output(0));
    ChannelGroups::Toggle(m_pPanel->Groups(), false, 1, 2, m_pPanel->Data().Output(2));

    Type(BandEdit(CEQDlg::IDC_FREQ, 3), "250");
    Settle();
    EXPECT_EQ(Stack().count(), 1) << "CH1 and CH3 together";
    EXPECT_EQ(Section(2, 3).Freq(), 250);

    // The drag moves band 0 of CH1; grouping carries the move to CH3, as the wire check on output
    // 2 shows.
    DragBand(0, 0, QPoint(80, -30));
    Settle();
    ASSERT_NE(Section(0, 0).Freq(), 1000);
    EXPECT_EQ(Stack().count(), 2) << "one drag, however many positions";
    const int dragged = Section(0, 0).Freq();
    ASSERT_TRUE(WaitFor([&] { return WireBand(2, 0).m_nFreq == dragged; }));

    Press(m_window, QKeySequence::Undo); // the drag
    EXPECT_EQ(Section(0, 0).Freq(), 1000);
    EXPECT_EQ(Section(2, 0).Freq(), 1000);
    EXPECT_EQ(Section(0, 3).Freq(), 250);
    EXPECT_EQ(BandEdit(CEQDlg::IDC_FREQ, 0)->text(), "1000") << "the window follows";
    EXPECT_TRUE(WaitFor([&] {
        // Band 0's gain must also return to 300, since the drag moved the handle vertically as
        // well as horizontally.
        return WireBand(0, 0).m_nFreq == 1000 && WireBand(2, 0).m_nFreq == 1000 &&
               WireBand(0, 0).m_nGain == 300;
    }));

    // The second undo takes back the grouped frequency edit, leaving nothing to undo.
    Press(m_window, QKeySequence(Qt::CTRL | Qt::Key_Z)); // the frequency of both channels
    EXPECT_EQ(Section(0, 3).Freq(), 1000);
    EXPECT_EQ(Section(2, 3).Freq(), 1000);
    EXPECT_TRUE(WaitFor([&] { return WireBand(2, 3).m_nFreq == 1000; }));
    EXPECT_FALSE(Stack().canUndo());

    // Both redo shortcuts are used, one redo each: the first re-applies the frequency edit, the
    // second the drag.
    Press(m_window, QKeySequence(Qt::CTRL | Qt::Key_Y));
    Press(m_window, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_EQ(Section(2, 3).Freq(), 250);
    EXPECT_EQ(Section(2, 0).Freq(), dragged);
    EXPECT_TRUE(WaitFor([&] {
        return WireBand(2, 3).m_nFreq == 250 && WireBand(0, 0).m_nFreq == dragged &&
               WireBand(2, 0).m_nFreq == dragged;
    }));
    EXPECT_EQ(m_pPanel->Data().Output(1).Band(3).Freq(), 1000) << "outside the group";
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(UndoTest, MuteOnThePanelIsUndoneOnTheProcessorAndALoadIsOneStep)
{
    CDevicePanel& panel = Connect(0);
    m_pPanel = &panel;
    auto* mute = qobject_cast<QPushButton*>(panel.Control(1033)); // CH3
    ASSERT_NE(mute, nullptr);
    panel.show();
    QTest::mouseClick(mute, Qt::LeftButton);
    Settle();
    // On() of 0 means CH3 is muted after the click.
    EXPECT_EQ(panel.Data().Output(2).On(), 0);
    EXPECT_EQ(Stack().count(), 1);
    ASSERT_TRUE(WaitFor([&] { return State().m_outputs[2].m_bOn == 0; }));

    Press(&panel, QKeySequence::Undo);
    EXPECT_EQ(panel.Data().Output(2).On(), 1);
    EXPECT_EQ(mute->text(), "On") << "the strip follows";
    EXPECT_TRUE(WaitFor([&] { return State().m_outputs[2].m_bOn == 1; }));

    const std::string file = QDir::current().filePath("room.dia24").toStdString();
    // The handler stays installed for both the save and the open, so both use the same file.
    const FileDialogHandler previous =
        SetFileDialogHandler([file](const FileDialogRequest&) { return file; });
    // The save stores the unmuted set, which the later open brings back.
    panel.Logic().OnFileSave();
    // This mute replaces the undone one on the stack, so the count of 2 below is this mute plus
    // the load.
    QTest::mouseClick(mute, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(Stack().canUndo());
    panel.Logic().OnFileOpen();
    SetFileDialogHandler(previous);
    EXPECT_EQ(panel.Data().Output(2).On(), 1);
    EXPECT_EQ(mute->text(), "On");
    Settle();
    EXPECT_EQ(Stack().count(), 2) << "the mute, then the loaded set";
    EXPECT_EQ(Stack().undoText(), "Open room");
    ASSERT_TRUE(WaitFor([&] { return State().m_outputs[2].m_bOn == 1; }));

    Press(&panel, QKeySequence::Undo); // the set before the load: CH3 muted
    EXPECT_EQ(panel.Data().Output(2).On(), 0);
    EXPECT_EQ(mute->text(), "Mute");
    EXPECT_TRUE(WaitFor([&] { return State().m_outputs[2].m_bOn == 0; }));
}

// Switching between two stored tunings sends only the values in which they differ, each once,
// and a recall is one step of the history.
TEST_F(UndoTest, RecallOfAStoredTuningSendsOnlyWhatDiffers)
{
    ASSERT_NE(OpenOutputEq(1), nullptr);
    CDevicePanel& panel = *m_pPanel;
    // Recall A stays disabled until something is stored in A.
    EXPECT_FALSE(panel.IsCommandEnabled(ID_EDIT_RECALL_A));
    panel.OnCommand(ID_EDIT_STORE_A);
    EXPECT_TRUE(panel.IsCommandEnabled(ID_EDIT_RECALL_A));
    EXPECT_FALSE(panel.IsCommandEnabled(ID_EDIT_RECALL_B));

    // Tuning B: a band and the gain of CH2, the polarity of CHA.
    CAudio_OutData& out = panel.Data().Output(1);
    const int gainA = out.Gain();
    ASSERT_NE(gainA, 350);
    ASSERT_EQ(panel.Data().Input(0).Polarity(), 1);
    // Tuning B differs from A in exactly three parameters: band 2's frequency and the gain of
    // output 1, and input 0's polarity.
    Type(BandEdit(CEQDlg::IDC_FREQ, 2), "2500");
    out.SetGain(350);
    panel.Data().Input(0).SetPolarity(0);
    // Commit turns the direct model changes into a history step, so they are sent to the
    // processor.
    panel.History().Commit();
    ASSERT_TRUE(WaitFor([&] {
        return WireBand(1, 2).m_nFreq == 2500 && State().m_outputs[1].m_nGain == 350 &&
               State().m_inputs[0].m_bPolarity == 0;
    }));
    ASSERT_TRUE(Settled());
    panel.OnCommand(ID_EDIT_STORE_B);
    const int steps = Stack().count();
    // One write is expected per differing parameter, keyed by kind, channel id and code; the band
    // write uses the band's index as its code.
    const std::multiset<std::tuple<int, int, int>> differing = {
        {kKindInput, panel.Data().Input(0).Id(), panel.Data().Input(0).ParamCode()},
        {kKindOutput, out.Id(), out.ParamCode()},
        {kKindOutput, out.Id(), out.Band(2).Index()},
    };

    // Two rounds show that repeated switching still sends only the differences, and never
    // accumulates writes.
    for (int round = 0; round < 2; ++round) {
        size_t from = Sim().FrameLog().size();
        panel.OnCommand(ID_EDIT_RECALL_A);
        EXPECT_EQ(Section(1, 2).Freq(), 1000);
        EXPECT_EQ(BandEdit(CEQDlg::IDC_FREQ, 2)->text(), "1000") << "the open editor follows";
        ASSERT_TRUE(WaitFor([&] { return WireBand(1, 2).m_nFreq == 1000; }));
        ASSERT_TRUE(Settled());
        EXPECT_EQ(State().m_outputs[1].m_nGain, gainA);
        EXPECT_EQ(State().m_inputs[0].m_bPolarity, 1);
        EXPECT_EQ(WritesSince(from), differing) << "round " << round;

        from = Sim().FrameLog().size();
        panel.OnCommand(ID_EDIT_RECALL_B);
        EXPECT_EQ(BandEdit(CEQDlg::IDC_FREQ, 2)->text(), "2500");
        ASSERT_TRUE(WaitFor([&] { return WireBand(1, 2).m_nFreq == 2500; }));
        ASSERT_TRUE(Settled());
        EXPECT_EQ(State().m_outputs[1].m_nGain, 350);
        EXPECT_EQ(WritesSince(from), differing) << "round " << round;
    }
    // Four recalls, two per round, each added one step.
    EXPECT_EQ(Stack().count(), steps + 4);
    EXPECT_EQ(Stack().undoText(), "Recall B");
    // Recalling B while B's values are already in place changes nothing, so no step is pushed.
    panel.OnCommand(ID_EDIT_RECALL_B);
    EXPECT_EQ(Stack().count(), steps + 4) << "nothing differs: no step";

    panel.OnCommand(ID_EDIT_UNDO); // back to A, on the processor too
    EXPECT_EQ(Section(1, 2).Freq(), 1000);
    EXPECT_TRUE(WaitFor([&] { return WireBand(1, 2).m_nFreq == 1000; }));
    EXPECT_TRUE(boxes.Messages().empty());
}

// A filter list with seven filters, one gain out of range: six taken, both told, one step; the
// bands written out and taken into another channel give the same steps.
TEST_F(UndoTest, AFilterListIsImportedAsOneStepAndExportedTheSame)
{
    ASSERT_NE(OpenOutputEq(0), nullptr);
    const std::string list = TempFile("room.txt");
    WriteFile(list, kSevenFilterList);
    ClickWithFile(m_window->ImportButton(), list);
    // A single message box reports every problem in the list together.
    ASSERT_EQ(boxes.Messages().size(), 1u);
    const std::string told = boxes.Messages()[0].text;
    EXPECT_NE(told.find("Filter 2: gain 20.0 dB is out of range; taken as 15.0 dB"),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("Filter 7: more than six filters; not taken"), std::string::npos) << told;
    EXPECT_EQ(Section(0, 1).GainCode(), 450);
    EXPECT_EQ(Section(0, 3).Type(), CFilter::highShelf);
    EXPECT_EQ(Section(0, 5).Freq(), 2000);
    EXPECT_EQ(BandEdit(CEQDlg::IDC_FREQ, 0)->text(), "50") << "the window follows";
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_TRUE(
        WaitFor([&] { return WireBand(0, 5).m_nFreq == 2000 && WireBand(0, 1).m_nGain == 450; }));

    const std::string exported = TempFile("ch1.txt");
    ClickWithFile(m_window->ExportButton(), exported);
    m_window->Tabs()->setCurrentIndex(2);
    ClickWithFile(m_window->ImportButton(), exported);
    // Re-importing the exported list raises no new message, since the exported values are all in
    // range.
    EXPECT_EQ(boxes.Messages().size(), 1u) << "nothing more to tell";
    for (int j = 0; j < 6; ++j) {
        const CFilter& a = Section(0, j);
        const CFilter& b = Section(2, j);
        EXPECT_EQ(std::tuple(b.Type(), b.Freq(), b.GainCode(), b.Bypass(), b.Slope()),
                  std::tuple(a.Type(), a.Freq(), a.GainCode(), a.Bypass(), a.Slope()))
            << j;
        // The bandwidth is compared only for peaking bands.
        if (a.Type() == CFilter::peaking) {
            EXPECT_EQ(b.BandwidthCode(), a.BandwidthCode()) << j;
        }
    }
    EXPECT_EQ(Stack().count(), 2);

    // The first undo removes the import into CH3, the second the import into CH1.
    Press(m_window, QKeySequence::Undo);
    Press(m_window, QKeySequence::Undo);
    // Gain code 300 and 1000 Hz are the values CH1 held before the first import.
    EXPECT_EQ(Section(0, 1).GainCode(), 300);
    EXPECT_EQ(Section(0, 0).Freq(), 1000);
    EXPECT_TRUE(
        WaitFor([&] { return WireBand(0, 1).m_nGain == 300 && WireBand(0, 0).m_nFreq == 1000; }));

    // An export where no file can be: the message names the file and says why.
    WriteFile(TempFile("plain"), "a file");
    const std::string blocked = TempFile("plain") + "/ch1.txt";
    ClickWithFile(m_window->ExportButton(), blocked);
    ASSERT_EQ(boxes.Messages().size(), 2u);
    EXPECT_EQ(boxes.Messages()[1].text,
              "File write Error\nCannot write " + blocked + ": Not a directory");
}

} // namespace

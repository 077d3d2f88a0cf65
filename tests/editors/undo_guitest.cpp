#include "EditorSimFixture.h"

#include "app/PanelHistory.h"
#include "device/ChannelGroups.h"
#include "editors/EQDlg.h"
#include "editors/EqualiserWindow.h"
#include "model/Audio_Data.h"
#include "platform/FileDialog.h"
#include "response/Filter.h"
#include "response/graph/FStatic.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

// A panel's history against the simulated processor: each gesture is one step, and an undo or a
// redo reaches the processor through the change marks like any edit.
namespace {

class UndoTest : public EditorSimFixture
{
protected:
    CEQDlg* OpenOutputEq(int channel)
    {
        m_pPanel = &Connect(0);
        m_pPanel->OpenEditor(EditorSlot::outputEq, false, channel, channel);
        m_window = dynamic_cast<CEqualiserWindow*>(m_pPanel->Editor(EditorSlot::outputEq));
        EXPECT_NE(m_window, nullptr);
        return m_window ? m_window->Page() : nullptr;
    }
    CNumEdit* BandEdit(int first, int band) const
    {
        return ControlAs<CNumEdit>(m_window->Page(), first + band);
    }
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
        auto send = [graph](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
            QMouseEvent event(type, QPointF(at), graph->mapToGlobal(QPointF(at)),
                              type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                              Qt::NoModifier);
            QApplication::sendEvent(graph, &event);
        };
        const PlotPoint centre = Section(output, band).Handle().Center();
        const QPoint from(centre.x, centre.y);
        send(QEvent::MouseMove, from, Qt::NoButton);
        send(QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (int i = 1; i <= 4; ++i)
            send(QEvent::MouseMove, from + by * i / 4, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, from + by, Qt::NoButton);
        graph->OnNotifyTimer();
    }
    // The shortcut typed with the focus inside `window`.
    static void Press(QWidget* window, QKeySequence keys)
    {
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus->window() != window) {
            window->setFocus();
            focus = window;
        }
        const QKeyCombination key = keys[0];
        QTest::keyClick(focus, key.key(), key.keyboardModifiers());
        Settle();
    }

    CDevicePanel* m_pPanel = nullptr;
    CEqualiserWindow* m_window = nullptr;
};

TEST_F(UndoTest, AGroupEditAndADragAreOneStepEachAndUndoRedoReachTheProcessor)
{
    ASSERT_NE(OpenOutputEq(0), nullptr);
    ChannelGroups::Toggle(m_pPanel->Groups(), false, 1, 0, m_pPanel->Data().Output(0));
    ChannelGroups::Toggle(m_pPanel->Groups(), false, 1, 2, m_pPanel->Data().Output(2));

    Type(BandEdit(CEQDlg::IDC_FREQ, 3), "250");
    Settle();
    EXPECT_EQ(Stack().count(), 1) << "CH1 and CH3 together";
    EXPECT_EQ(Section(2, 3).Freq(), 250);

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
        return WireBand(0, 0).m_nFreq == 1000 && WireBand(2, 0).m_nFreq == 1000 &&
               WireBand(0, 0).m_nGain == 300;
    }));

    Press(m_window, QKeySequence(Qt::CTRL | Qt::Key_Z)); // the frequency of both channels
    EXPECT_EQ(Section(0, 3).Freq(), 1000);
    EXPECT_EQ(Section(2, 3).Freq(), 1000);
    EXPECT_TRUE(WaitFor([&] { return WireBand(2, 3).m_nFreq == 1000; }));
    EXPECT_FALSE(Stack().canUndo());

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

TEST_F(UndoTest, MuteOnThePanelIsUndoneOnTheProcessorAndALoadClearsTheHistory)
{
    CDevicePanel& panel = Connect(0);
    m_pPanel = &panel;
    auto* mute = qobject_cast<QPushButton*>(panel.Control(1033)); // CH3
    ASSERT_NE(mute, nullptr);
    panel.show();
    QTest::mouseClick(mute, Qt::LeftButton);
    Settle();
    EXPECT_EQ(panel.Data().Output(2).On(), 0);
    EXPECT_EQ(Stack().count(), 1);
    ASSERT_TRUE(WaitFor([&] { return State().m_outputs[2].m_bOn == 0; }));

    Press(&panel, QKeySequence::Undo);
    EXPECT_EQ(panel.Data().Output(2).On(), 1);
    EXPECT_EQ(mute->text(), "On") << "the strip follows";
    EXPECT_TRUE(WaitFor([&] { return State().m_outputs[2].m_bOn == 1; }));

    const std::string file = QDir::current().filePath("room.dia24").toStdString();
    const FileDialogHandler previous =
        SetFileDialogHandler([file](const FileDialogRequest&) { return file; });
    panel.Logic().OnFileSave();
    QTest::mouseClick(mute, Qt::LeftButton);
    Settle();
    EXPECT_TRUE(Stack().canUndo());
    panel.Logic().OnFileOpen();
    SetFileDialogHandler(previous);
    EXPECT_EQ(panel.Data().Output(2).On(), 1);
    EXPECT_EQ(Stack().count(), 0) << "the loaded set replaced the edits";
    Settle();
    EXPECT_EQ(Stack().count(), 0);
}

} // namespace

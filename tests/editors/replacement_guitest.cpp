#include "EditorSimFixture.h"

#include "app/Commands.h"
#include "app/PanelHistory.h"
#include "device/ChannelGroups.h"
#include "editors/Fader.h"
#include "editors/GainPage.h"
#include "editors/TabbedEditorWindow.h"
#include "link/Frame.h"
#include "model/Audio_Data.h"
#include "model/TarnQZLinkDoc.h"
#include "platform/FileDialog.h"
#include "support/qt/FaderArrows.h"

#include <QDir>
#include <QStyle>

// Whatever replaces the working set (a file, a recall, a connect, the A/B comparison, undo and
// redo), the open editors show the new values: the next click steps from them.
namespace {

constexpr int kOutGainTab = 1;
constexpr int kZeroDb = 400; // gain step of 0.0 dB
constexpr int kMinusSixDb = 340;

class ReplacementTest : public EditorSimFixture
{
protected:
    // CH_1's output gain page of a connected 2 in/4 out panel, CH1 and CH2 in Group1.
    CGainPage* OpenGroupedOutputGain(const std::function<void(CSimProcessor&)>& prepare = {})
    {
        m_pPanel = &Connect(0, prepare);
        m_pPanel->OpenEditor(EditorSlot::output, false, 0, kOutGainTab);
        auto* window = dynamic_cast<CTabbedEditorWindow*>(m_pPanel->Editor(EditorSlot::output));
        EXPECT_NE(window, nullptr);
        m_page = window ? dynamic_cast<CGainPage*>(window->Page(kOutGainTab)) : nullptr;
        EXPECT_NE(m_page, nullptr);
        if (!m_page) return nullptr;
        ChannelGroups::Toggle(m_pPanel->Groups(), false, 0, 0, m_pPanel->Data().Output(0));
        ChannelGroups::Toggle(m_pPanel->Groups(), false, 0, 1, m_pPanel->Data().Output(1));
        return m_page;
    }
    CDevicePanel& Panel() const { return *m_pPanel; }
    int Gain(int output) const { return m_pPanel->Data().Output(output).Gain(); }
    // A gesture becomes a step once its events are handled.
    static void Settle() { QCoreApplication::processEvents(); }

    // One real click on the arrow at the top of a fader (one step up).
    static void ClickUpArrow(CFader* fader)
    {
        ASSERT_NE(fader, nullptr);
        const QRect arrow = FaderArrowRect(*fader, QStyle::SC_ScrollBarSubLine);
        ASSERT_TRUE(arrow.isValid());
        fader->EndLinePause(); // the pause after an earlier step is over
        QTest::mouseClick(fader, Qt::LeftButton, {}, arrow.center());
        Settle();
    }

    // Opens a file through the panel's "&Open..." as the file dialog answers `path`.
    void OpenFile(const std::string& path) const
    {
        const FileDialogHandler previous =
            SetFileDialogHandler([path](const FileDialogRequest&) { return path; });
        m_pPanel->OnCommand(CDevicePanel::kCommandOpen);
        SetFileDialogHandler(previous);
        Settle();
    }
    // A parameter file as a new panel starts: every gain at 0.0 dB.
    static std::string FlatFile()
    {
        const std::string path = QDir::current().filePath("flat.dia24").toStdString();
        CTarnQZLinkDoc flat;
        EXPECT_EQ(flat.SaveParameterFile(path, "Flat"), CTarnQZLinkDoc::FileStatus::ok);
        return path;
    }

    CDevicePanel* m_pPanel = nullptr;
    CGainPage* m_page = nullptr;
};

TEST_F(ReplacementTest, EveryReplacementReloadsTheOpenEditorAndTheNextClickStepsFromTheNewValue)
{
    CGainPage* page = OpenGroupedOutputGain([](CSimProcessor& sim) {
        PackedProgram five = sim.Program(5);
        five.m_outputs[0].m_nGain = kZeroDb;
        five.m_outputs[1].m_nGain = kZeroDb;
        sim.SetProgram(5, five);
    });
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(Gain(0), kZeroDb);
    Panel().OnCommand(ID_EDIT_STORE_A); // A: CH1 and CH2 at 0.0 dB
    const std::string flat = FlatFile();

    struct Case
    {
        const char* kind;
        // Brings CH1 and CH2 from -6.0 back to 0.0 dB while the editor stays open.
        std::function<void()> replace;
    };
    const Case cases[] = {
        {"file", [&] { OpenFile(flat); }},
        {"program recall",
         [&] {
             CPanelLogic& logic = Panel().Logic();
             const int recalled = logic.RecalledCount();
             ASSERT_EQ(logic.RecallNamedProgram(5, "Five"), CPanelLogic::ProgramResult::done);
             ASSERT_TRUE(WaitFor([&] { return logic.RecalledCount() > recalled; }));
         }},
        {"A/B recall", [&] { Panel().OnCommand(ID_EDIT_RECALL_A); }},
        {"undo", [&] { Panel().OnCommand(ID_EDIT_UNDO); }},
        {"redo of a file",
         [&] {
             OpenFile(flat);
             Panel().OnCommand(ID_EDIT_UNDO);
             ASSERT_EQ(page->GainEdit(0)->text(), "-6.0");
             Panel().OnCommand(ID_EDIT_REDO);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Type(page->GainEdit(0), "0");
        Settle();
        Type(page->GainEdit(0), "-6"); // CH2 follows in the group
        Settle();
        ASSERT_EQ(Gain(0), kMinusSixDb);
        ASSERT_EQ(Gain(1), kMinusSixDb);

        c.replace();
        ASSERT_EQ(Gain(0), kZeroDb);
        EXPECT_EQ(page->GainEdit(0)->text(), "0.0");
        EXPECT_EQ(page->Fader(0)->Step(), kZeroDb);
        EXPECT_EQ(page->GainEdit(1)->text(), "0.0");

        ClickUpArrow(page->Fader(0));
        EXPECT_EQ(Gain(0), kZeroDb + 1) << "+0.1 dB, not -5.9 dB";
        EXPECT_EQ(Gain(1), kZeroDb + 1) << "the group member moves with it, one step";
        EXPECT_EQ(page->GainEdit(0)->text(), "0.1");
        EXPECT_TRUE(WaitFor([&] {
            return State().m_outputs[0].m_nGain == kZeroDb + 1 &&
                   State().m_outputs[1].m_nGain == kZeroDb + 1;
        }));
    }
    EXPECT_TRUE(boxes.Messages().empty());
}

// An opened file is one step: its undo gives the processor the set it replaced, through the
// change marks, and the title its name; a redo sends the file again.
TEST_F(ReplacementTest, AnOpenedFileIsOneStepWhoseUndoSendsThePreviousSetBack)
{
    CDevicePanel& panel = Connect(0);
    m_pPanel = &panel;
    const std::string flat = FlatFile();
    panel.Data().Output(2).SetGain(300);
    panel.Data().Input(0).SetPolarity(0);
    panel.History().Commit();
    ASSERT_TRUE(WaitFor([&] {
        return State().m_outputs[2].m_nGain == 300 && State().m_inputs[0].m_bPolarity == 0;
    }));
    const QString title = panel.Title();
    QUndoStack& stack = panel.History().Stack();
    const int steps = stack.count();

    OpenFile(flat);
    EXPECT_EQ(Gain(2), kZeroDb);
    EXPECT_EQ(panel.Title(), QString::fromUtf8("Device－1－Flat"));
    EXPECT_EQ(stack.count(), steps + 1);
    EXPECT_EQ(stack.undoText(), "Open Flat");
    ASSERT_TRUE(WaitFor([&] {
        return State().m_outputs[2].m_nGain == kZeroDb && State().m_inputs[0].m_bPolarity == 1;
    }));

    panel.OnCommand(ID_EDIT_UNDO);
    EXPECT_EQ(Gain(2), 300);
    EXPECT_EQ(panel.Data().Input(0).Polarity(), 0);
    EXPECT_EQ(panel.Title(), title);
    EXPECT_TRUE(WaitFor([&] {
        return State().m_outputs[2].m_nGain == 300 && State().m_inputs[0].m_bPolarity == 0;
    }));

    panel.OnCommand(ID_EDIT_REDO);
    EXPECT_EQ(panel.Title(), QString::fromUtf8("Device－1－Flat"));
    EXPECT_TRUE(WaitFor([&] { return State().m_outputs[2].m_nGain == kZeroDb; }));
    EXPECT_TRUE(boxes.Messages().empty());
}

// A file saved for another model asks before it replaces anything; "No" leaves the panel and
// the processor as they were.
TEST_F(ReplacementTest, AFileOfAnotherModelAsksFirstNamingBothModels)
{
    CDevicePanel& panel = Connect(3);
    m_pPanel = &panel;
    const std::string small = QDir::current().filePath("small.dia24").toStdString();
    CTarnQZLinkDoc other;
    other.Data().Output(5).SetGain(250);
    ASSERT_EQ(other.SaveParameterFile(small, "Small"), CTarnQZLinkDoc::FileStatus::ok);
    const int steps = panel.History().Stack().count();
    ASSERT_TRUE(WaitFor([&] { return panel.Logic().IsSettled(); })); // the connect's writes
    const size_t frames = Sim().FrameLog().size();

    boxes.SetAnswer(IDNO);
    OpenFile(small);
    ASSERT_EQ(boxes.Texts(),
              std::vector<std::string>{"This file is for the 2 in/4 out processor (2400); the "
                                       "panel is a 4 in/8 out processor (4800). Open it anyway?"});
    EXPECT_EQ(boxes.Messages()[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
    EXPECT_EQ(Gain(5), kZeroDb);
    EXPECT_EQ(panel.History().Stack().count(), steps);
    EXPECT_TRUE(WaitFor([&] { return panel.Logic().IsSettled(); }));
    const auto log = Sim().FrameLog();
    for (size_t i = frames; i < log.size(); ++i)
        EXPECT_NE(log[i].bytes[1], kTypeWrite) << "nothing written";

    boxes.Clear();
    boxes.SetAnswer(IDYES);
    OpenFile(small);
    EXPECT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(Gain(5), 250);
    EXPECT_EQ(panel.History().Stack().count(), steps + 1);
    EXPECT_TRUE(WaitFor([&] { return State().m_outputs[5].m_nGain == 250; }));
}

} // namespace

#include "app/Commands.h"
#include "app/CompareSlots.h"
#include "app/DevicePanel.h"
#include "app/MainFrm.h"
#include "app/PanelHistory.h"
#include "app/PanelHooks.h"
#include "app/PanelJournal.h"
#include "app/PanelRecovery.h"
#include "app/RecoveredValues.h"
#include "app/TarnQZLink.h"
#include "device/Settings.h"
#include "link/Frame.h"
#include "link/ui/ConnectDlg.h"
#include "model/Archive.h"
#include "model/Audio_Data.h"
#include "model/SafeFile.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "sim/SimProcessor.h"
#include "support/TraceCapture.h"
#include "support/qt/PanelTestDir.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>

namespace {

namespace fs = std::filesystem;

constexpr int kSmall = 0; // 2 in/4 out
constexpr int kLarge = 3; // 4 in/8 out

// The program as main() puts it together, in the test's working directory.
struct ProgramRun
{
    explicit ProgramRun(const QString& dir)
    {
        recovery = std::make_unique<CPanelRecovery>(dir.toStdString());
        app = std::make_unique<CTarnQZLinkApp>();
        EXPECT_TRUE(app->InitInstance());
        EXPECT_TRUE(recovery->Start());
        recovery->JournalPanelsOf(Frame());
    }
    ~ProgramRun()
    {
        app.reset(); // the panels first: their journals hand over their removal
        recovery.reset();
    }
    CMainFrame& Frame() { return *app->MainFrame(); }
    CDevicePanel& Open(int model)
    {
        QMdiSubWindow* child = Frame().OpenPanel(*app->PanelTemplate(model));
        return *qobject_cast<CDevicePanel*>(CMainFrame::ViewOf(child));
    }
    std::vector<CDevicePanel*> Panels()
    {
        std::vector<CDevicePanel*> panels;
        for (QMdiSubWindow* child : Frame().MdiArea()->subWindowList(QMdiArea::CreationOrder))
            if (auto* panel = qobject_cast<CDevicePanel*>(CMainFrame::ViewOf(child)))
                panels.push_back(panel);
        return panels;
    }

    std::unique_ptr<CPanelRecovery> recovery;
    std::unique_ptr<CTarnQZLinkApp> app;
};

CPanelJournal& JournalOf(CDevicePanel& panel)
{
    auto* journal = panel.findChild<CPanelJournal*>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_NE(journal, nullptr);
    return *journal;
}

QPushButton* Strip(CDevicePanel& panel, bool input, StripColumn column, int k)
{
    return qobject_cast<QPushButton*>(panel.Control(panel.Layout().Id(input, column, k)));
}

// Everything a journal brings back, to compare a panel before and after.
struct Shown
{
    int model;
    std::string name;
    std::vector<uint8_t> parameters;
    std::optional<WorkingSetValues> slotA, slotB;
    bool operator==(const Shown&) const = default;
};

Shown ShownBy(CDevicePanel& panel)
{
    CArchive ar;
    panel.Document().Serialize(ar);
    return {panel.ModelIndex(), panel.Logic().ShownName(), ar.Bytes(), panel.Compare().Stored(0),
            panel.Compare().Stored(1)};
}

class Recovery : public ::testing::Test
{
protected:
    void SetUp() override { m_previousSettings = CSettings::UseFile(m_dir.filePath("VRK.conf")); }
    void TearDown() override { CSettings::UseFile(m_previousSettings); }

    fs::path Folder() const
    {
        return fs::path(m_dir.path().toStdString()) / CRecoveryStore::kFolderName;
    }
    std::map<std::string, std::vector<uint8_t>> Journals() const
    {
        std::map<std::string, std::vector<uint8_t>> journals;
        if (!fs::is_directory(Folder())) return journals;
        for (const auto& entry : fs::directory_iterator(Folder())) {
            if (entry.path().extension() != ".journal") continue;
            std::vector<uint8_t> bytes;
            ReadWholeFile(entry.path().string(), bytes);
            journals[entry.path().filename().string()] = bytes;
        }
        return journals;
    }
    // Two panels tuned offline: clicks on their strips, a value set by an editor, a stored
    // comparison slot. Returns what each shows.
    std::vector<Shown> TuneTwoPanels(ProgramRun& run)
    {
        CDevicePanel& small = run.Open(kSmall);
        CDevicePanel& large = run.Open(kLarge);
        QTest::mouseClick(Strip(small, false, StripColumn::mute, 1), Qt::LeftButton);
        QTest::mouseClick(Strip(small, true, StripColumn::polarity, 0), Qt::LeftButton);
        large.Data().Output(6).SetGain(250);
        large.Data().Output(6).SetName("Sub L");
        large.Compare().Store(0);
        QTest::mouseClick(Strip(large, false, StripColumn::mute, 7), Qt::LeftButton);
        return {ShownBy(small), ShownBy(large)};
    }
    // The end a crash leaves: the journals stay where they were, nobody holds their run.
    void Crash(std::unique_ptr<ProgramRun>& run)
    {
        const auto journals = Journals();
        run.reset();
        fs::create_directories(Folder());
        for (const auto& [name, bytes] : journals)
            WriteFileAtomically((Folder() / name).string(), bytes.data(), bytes.size());
    }

    // A run of the program whose two tuned panels were journalled before it crashed. Returns
    // what each panel showed.
    std::vector<Shown> CrashAfterTuningTwoPanels()
    {
        auto run = std::make_unique<ProgramRun>(m_dir.path());
        std::vector<Shown> tuned = TuneTwoPanels(*run);
        for (CDevicePanel* panel : run->Panels())
            JournalOf(*panel).WriteNow();
        run->recovery->Store().Writer().Flush();
        Crash(run);
        return tuned;
    }

    PanelTestDir m_dir;
    QString m_previousSettings;
};

TEST_F(Recovery, AnEditIsJournalledAfterTheQuietTimeAndACleanCloseRemovesIt)
{
    ProgramRun run(m_dir.path());
    CDevicePanel& panel = run.Open(kLarge);
    CPanelJournal& journal = JournalOf(panel);
    EXPECT_FALSE(journal.Timer().isActive());
    EXPECT_FALSE(journal.WriteNow()) << "a panel as it opened is not journalled";
    for (int k = 0; k < 3; ++k)
        QTest::mouseClick(Strip(panel, false, StripColumn::mute, k), Qt::LeftButton);
    // Each gesture restarts the quiet time; a steady stream of them still ends in a write
    // within the longest wait.
    ASSERT_TRUE(journal.Timer().isActive());
    EXPECT_EQ(journal.Timer().interval(), CPanelJournal::kDelayMs);
    ASSERT_TRUE(journal.Deadline().isActive());
    EXPECT_EQ(journal.Deadline().interval(), CPanelJournal::kMaxDelayMs);
    EXPECT_TRUE(journal.WriteNow()); // what their timeouts do
    EXPECT_FALSE(journal.Timer().isActive() || journal.Deadline().isActive());
    EXPECT_FALSE(journal.WriteNow()) << "nothing changed, nothing written";
    run.recovery->Store().Writer().Flush();

    const auto journals = Journals();
    ASSERT_EQ(journals.size(), 1u);
    PanelJournal read;
    ASSERT_EQ(DecodeJournal(journals.begin()->second, read), JournalStatus::ok);
    EXPECT_EQ(read.model, kLarge);
    EXPECT_EQ(read.name, "NewProgram");
    EXPECT_EQ(read.parameters, ShownBy(panel).parameters);

    // A second edit overwrites the one file; closing the panel removes it.
    QTest::mouseClick(Strip(panel, true, StripColumn::mute, 0), Qt::LeftButton);
    EXPECT_TRUE(journal.WriteNow());
    run.recovery->Store().Writer().Flush();
    ASSERT_EQ(Journals().size(), 1u);
    EXPECT_NE(Journals().begin()->second, journals.begin()->second);
    qobject_cast<QMdiSubWindow*>(panel.parentWidget())->close(); // its close box
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    run.recovery->Store().Writer().Flush();
    EXPECT_TRUE(Journals().empty());
}

TEST_F(Recovery, TwoPanelsComeBackAfterACrashAsTheyWereAndOffline)
{
    const std::vector<Shown> tuned = CrashAfterTuningTwoPanels();
    ASSERT_EQ(Journals().size(), 2u);

    CMessageBoxRecorder boxes;
    boxes.SetAnswer(IDYES);
    ProgramRun next(m_dir.path());
    EXPECT_EQ(next.recovery->Offer(next.Frame(), RecoveryChoice::ask), 2);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_TRUE(
        boxes.Texts()[0].starts_with("Recover the 2 panels that were open when VRK stopped?"))
        << boxes.Texts()[0];
    EXPECT_NE(boxes.Texts()[0].find("VRK480 \"NewProgram\""), std::string::npos);

    const std::vector<CDevicePanel*> panels = next.Panels();
    ASSERT_EQ(panels.size(), 2u);
    for (size_t i = 0; i < panels.size(); ++i) {
        CDevicePanel& panel = *panels[i];
        EXPECT_EQ(ShownBy(panel), tuned[i]) << "panel " << i;
        EXPECT_FALSE(panel.Logic().IsConnected()); // nothing reaches a processor
        auto* child = qobject_cast<QMdiSubWindow*>(panel.parentWidget());
        EXPECT_EQ(child->windowTitle(), panel.Title() + " *");
        EXPECT_TRUE(JournalOf(panel).IsUnsaved());
    }
    // The strips show the recovered values.
    EXPECT_EQ(Strip(*panels[0], false, StripColumn::mute, 1)->text(), "Mute");
    EXPECT_EQ(Strip(*panels[0], true, StripColumn::polarity, 0)->text(), "POL-");
    EXPECT_EQ(panels[1]->Data().Output(6).Name(), "Sub L");
    ASSERT_TRUE(panels[1]->Compare().Holds(0));
    EXPECT_EQ(panels[1]->Compare().Stored(0)->outputs[6].gain, 250);

    // The old journals went once the new run's were on the disk: one per open panel.
    EXPECT_EQ(Journals().size(), 2u);
    EXPECT_TRUE(next.recovery->Store().Leftovers().empty());
}

TEST_F(Recovery, TheAnswerOrTheCommandLineDecidesAndEitherWayTheJournalsGo)
{
    struct Case
    {
        const char* what;
        RecoveryChoice choice;
        int answer;
        bool asked;
        int panels;
    };
    const Case cases[] = {
        {"No", RecoveryChoice::ask, IDNO, true, 0},
        {"Yes", RecoveryChoice::ask, IDYES, true, 2},
        {"--recover", RecoveryChoice::recover, IDNO, false, 2},
        {"--discard-recovery", RecoveryChoice::discard, IDYES, false, 0},
    };
    for (const Case& c : cases) {
        CrashAfterTuningTwoPanels();
        CMessageBoxRecorder boxes;
        boxes.SetAnswer(c.answer);
        ProgramRun next(m_dir.path());
        EXPECT_EQ(next.recovery->Offer(next.Frame(), c.choice), c.panels) << c.what;
        EXPECT_EQ(boxes.Messages().size(), c.asked ? 1u : 0u) << c.what;
        EXPECT_EQ(next.Panels().size(), size_t(c.panels)) << c.what;
        EXPECT_TRUE(next.recovery->Store().Leftovers().empty()) << c.what;
        // Nothing more is offered at the start after.
        EXPECT_EQ(next.recovery->Offer(next.Frame(), RecoveryChoice::ask), 0) << c.what;
    }
}

TEST_F(Recovery, ADamagedJournalIsLeftOutWithANote)
{
    CrashAfterTuningTwoPanels();
    // The second panel's journal cut in half, as a disk failing under it might leave it.
    const auto journals = Journals();
    ASSERT_EQ(journals.size(), 2u);
    const auto& [damagedName, damagedBytes] = *journals.rbegin();
    fs::resize_file(Folder() / damagedName, damagedBytes.size() / 2);

    TraceCapture trace;
    CMessageBoxRecorder boxes;
    boxes.SetAnswer(IDYES);
    ProgramRun next(m_dir.path());
    EXPECT_EQ(next.recovery->Offer(next.Frame(), RecoveryChoice::ask), 1);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    const std::string text = boxes.Texts()[0];
    EXPECT_TRUE(text.starts_with("Recover the panel that was open when VRK stopped?")) << text;
    EXPECT_NE(text.find(damagedName + " (cut short)"), std::string::npos) << text;
    EXPECT_TRUE(trace.Contains("recovery journal: " + (Folder() / damagedName).string() +
                               " is cut short; left out"));
    ASSERT_EQ(next.Panels().size(), 1u);
    EXPECT_EQ(next.Panels()[0]->ModelIndex(), kSmall);
    EXPECT_TRUE(next.recovery->Store().Leftovers().empty());

    // Only damaged journals: nothing to ask, and they are gone.
    boxes.Clear();
    WriteFileAtomically((Folder() / "1.1.1-1.journal").string(), "junk", 4);
    EXPECT_EQ(next.recovery->Offer(next.Frame(), RecoveryChoice::ask), 0);
    EXPECT_TRUE(boxes.Messages().empty());
    EXPECT_FALSE(fs::exists(Folder() / "1.1.1-1.journal"));

    // A whole journal whose working set no parameter file could hold: the panel does not stay.
    PanelJournal odd = SnapshotOf(*next.Panels()[0]);
    odd.parameters.push_back(0);
    const std::vector<uint8_t> bytes = EncodeJournal(odd);
    WriteFileAtomically((Folder() / "1.1.1-2.journal").string(), bytes.data(), bytes.size());
    EXPECT_EQ(next.recovery->Offer(next.Frame(), RecoveryChoice::recover), 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(next.Panels().size(), 1u);
    EXPECT_TRUE(trace.Contains("recovery journal: a VRK240 \"NewProgram\" panel could not be "
                               "restored"));
    EXPECT_FALSE(fs::exists(Folder() / "1.1.1-2.journal"));
}

// The device id the connect dialog of a panel offers first; the dialog is cancelled.
int OfferedDeviceId(CDevicePanel& panel)
{
    int offered = 0;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CConnectDlg*>(QApplication::activeModalWidget());
        if (!dlg) return;
        offered = dlg->ControlAs<QComboBox>(CConnectDlg::IDC_DEVICE_ID)->currentIndex() + 1;
        dlg->reject();
    });
    EXPECT_FALSE(panel.ChoosePortAndId({}).has_value());
    return offered;
}

TEST_F(Recovery, APanelBroughtBackOffersItsDeviceAndIsMarkedUntilSaved)
{
    CSettings().SetDeviceId(1);
    {
        ProgramRun run(m_dir.path());
        CDevicePanel& panel = run.Open(kSmall);
        PanelJournal journal = SnapshotOf(panel, 7);
        journal.name = "Hall";
        const std::vector<uint8_t> bytes = EncodeJournal(journal);
        fs::create_directories(Folder());
        WriteFileAtomically((Folder() / "1.1.1-1.journal").string(), bytes.data(), bytes.size());
    }
    ProgramRun run(m_dir.path());
    ASSERT_EQ(run.recovery->Offer(run.Frame(), RecoveryChoice::recover), 1);
    CDevicePanel& panel = *run.Panels().at(0);
    auto* child = qobject_cast<QMdiSubWindow*>(panel.parentWidget());
    EXPECT_EQ(panel.Title(), QString::fromUtf8("Device－0－Hall"));
    EXPECT_EQ(child->windowTitle(), panel.Title() + " *");
    EXPECT_EQ(OfferedDeviceId(panel), 7);

    // A save that fails keeps the mark; one that writes the file takes it away.
    SetFileDialogHandler([&](const FileDialogRequest&) {
        return std::optional<std::string>(m_dir.filePath("no/such/folder/hall").toStdString());
    });
    CMessageBoxRecorder boxes;
    panel.OnCommand(CDevicePanel::kCommandSave);
    EXPECT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(child->windowTitle(), panel.Title() + " *");
    SetFileDialogHandler([&](const FileDialogRequest&) {
        return std::optional<std::string>(m_dir.filePath("hall").toStdString());
    });
    panel.OnCommand(CDevicePanel::kCommandSave);
    EXPECT_EQ(child->windowTitle(), panel.Title());
    EXPECT_FALSE(JournalOf(panel).IsUnsaved());
}

// Waits, handling events, until `done` holds or a minute has passed.
bool WaitUntil(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// The real program, killed with SIGKILL in the middle of its work: it recovers the panels of a
// crashed run with --recover, journals them itself, and is killed. The next start finds its
// journals and brings both panels back with their values.
TEST_F(Recovery, TheProgramKilledAfterRecoveringLeavesBothPanelsForTheNextStart)
{
    const std::vector<Shown> tuned = CrashAfterTuningTwoPanels();
    const auto crashed = Journals();
    ASSERT_EQ(crashed.size(), 2u);

    QProcess vrk;
    vrk.setWorkingDirectory(m_dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_CONFIG_HOME", m_dir.filePath("config"));
    vrk.setProcessEnvironment(env);
    vrk.start(QStringLiteral(VRK_BINARY_DIR "/src/vrk"), {"--recover"});
    ASSERT_TRUE(vrk.waitForStarted()) << vrk.errorString().toStdString();
    // Its own journals are on the disk once the crashed run's are gone.
    const bool journalled = WaitUntil([&] {
        const auto now = Journals();
        if (now.size() != 2) return false;
        for (const auto& [name, bytes] : now)
            if (crashed.count(name)) return false;
        return vrk.state() == QProcess::Running;
    });
    // Never a process id of 0 (the whole group) should the program have ended by itself.
    ASSERT_EQ(vrk.state(), QProcess::Running)
        << "ended with " << vrk.exitCode() << ": " << vrk.readAllStandardError().toStdString();
    ASSERT_GT(vrk.processId(), 0);
    ::kill(pid_t(vrk.processId()), SIGKILL);
    ASSERT_TRUE(vrk.waitForFinished());
    ASSERT_TRUE(journalled) << vrk.readAllStandardError().toStdString();
    EXPECT_EQ(vrk.exitStatus(), QProcess::CrashExit);

    CMessageBoxRecorder boxes;
    boxes.SetAnswer(IDYES);
    ProgramRun next(m_dir.path());
    EXPECT_EQ(next.recovery->Offer(next.Frame(), RecoveryChoice::ask), 2);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    const std::vector<CDevicePanel*> panels = next.Panels();
    ASSERT_EQ(panels.size(), 2u);
    for (size_t i = 0; i < panels.size(); ++i)
        EXPECT_EQ(ShownBy(*panels[i]), tuned[i]) << "panel " << i;
}

// A recovered panel connects to a processor that holds other values: once the processor's
// working state has arrived (and nothing has been written), the operator is asked whether the
// recovered values go to it. Yes sends them as one step whose undo gives the processor its own
// values back; No keeps the processor's, with nothing written. A panel saved to a file since it
// came back, or one that was not recovered, never asks; none asks twice.
TEST_F(Recovery, AConnectAsksOnceWhetherTheRecoveredValuesGoToTheProcessor)
{
    constexpr int kOutput = 2;
    constexpr int kRecoveredGain = 250; // output gain steps
    constexpr int kProcessorGain = 330;
    struct Case
    {
        const char* what;
        bool recovered;
        bool savedFirst;
        int answer;
        bool asked;
        bool sent; // the recovered values reach the processor
    };
    // The first case's connect is the plain one the others are measured by.
    const Case cases[] = {
        {"not recovered", false, false, IDYES, false, false},
        {"Yes", true, false, IDYES, true, true},
        {"No", true, false, IDNO, true, false},
        {"saved to a file first", true, true, IDYES, false, false},
    };
    using Frames = std::vector<std::vector<uint8_t>>;
    Frames connectWrites; // what a connect writes by itself
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            ProgramRun run(m_dir.path());
            CDevicePanel& tuned = run.Open(kSmall);
            tuned.Data().Output(kOutput).SetGain(kRecoveredGain);
            tuned.Data().Input(0).SetPolarity(0);
            const std::vector<uint8_t> bytes = EncodeJournal(SnapshotOf(tuned, 1));
            fs::create_directories(Folder());
            WriteFileAtomically((Folder() / "1.1.1-1.journal").string(), bytes.data(),
                                bytes.size());
        }
        CSimProcessor sim(kSmall);
        PackedProgram working = sim.Program(0);
        working.m_outputs[kOutput].m_nGain = kProcessorGain;
        sim.SetProgram(0, working);
        ASSERT_TRUE(sim.Start());

        ProgramRun run(m_dir.path());
        CDevicePanel* found = nullptr;
        if (c.recovered) {
            ASSERT_EQ(run.recovery->Offer(run.Frame(), RecoveryChoice::recover), 1);
            found = run.Panels().at(0);
        } else {
            run.recovery->Offer(run.Frame(), RecoveryChoice::discard);
            found = &run.Open(kSmall);
            found->Data().Output(kOutput).SetGain(kRecoveredGain);
            found->Data().Input(0).SetPolarity(0);
            found->History().Commit();
        }
        CDevicePanel& panel = *found;
        ASSERT_EQ(panel.Data().Output(kOutput).Gain(), kRecoveredGain);
        auto* child = qobject_cast<QMdiSubWindow*>(panel.parentWidget());
        if (c.savedFirst) {
            const FileDialogHandler previous = SetFileDialogHandler([&](const FileDialogRequest&) {
                return std::optional<std::string>(m_dir.filePath("tuned").toStdString());
            });
            panel.OnCommand(CDevicePanel::kCommandSave);
            SetFileDialogHandler(previous);
            ASSERT_EQ(child->windowTitle(), panel.Title());
        }

        const std::string port = sim.SlavePath();
        Hooks().choosePort = [port](CDevicePanel&, const std::string&) {
            return std::optional<PortChoice>(PortChoice{port, 1});
        };
        CMessageBoxRecorder boxes;
        boxes.SetAnswer(c.answer);
        // What the operator sees, and what the processor has been sent, while the question is
        // open.
        int shownGain = 0;
        QString caption;
        auto writes = [&sim] {
            Frames written;
            for (const CSimProcessor::LoggedFrame& frame : sim.FrameLog())
                if (frame.bytes.size() > 1 && frame.bytes[1] == kTypeWrite)
                    written.push_back(frame.bytes);
            return written;
        };
        Frames writesBeforeAnswer;
        boxes.WhileOpen([&](const MessageBoxRequest&) {
            shownGain = panel.Data().Output(kOutput).Gain();
            caption = child->windowTitle();
            writesBeforeAnswer = writes();
        });
        CPanelLogic& logic = panel.Logic();
        // The connect, and the question after it when there is one, both done.
        const auto connectAndSettle = [&](size_t questions) {
            const int recalled = logic.RecalledCount();
            panel.OnBottomButton(BottomButton::connection);
            ASSERT_TRUE(logic.IsConnected());
            ASSERT_TRUE(WaitUntil([&] {
                return logic.RecalledCount() > recalled && boxes.Messages().size() >= questions &&
                       logic.IsSettled();
            }));
            QCoreApplication::processEvents(); // a question would be asked now
        };
        connectAndSettle(c.asked ? 1 : 0);

        if (c.asked) {
            ASSERT_EQ(boxes.Texts(), std::vector<std::string>{CRecoveredValues::kQuestion});
            EXPECT_EQ(boxes.Messages()[0].style, unsigned(MB_YESNO | MB_ICONQUESTION));
            EXPECT_EQ(shownGain, kProcessorGain) << "asked once the processor's state arrived";
            EXPECT_EQ(caption, panel.Title() + " *");
            for (const auto& frame : writesBeforeAnswer)
                EXPECT_NE(std::find(connectWrites.begin(), connectWrites.end(), frame),
                          connectWrites.end())
                    << "only the connect's own writes before the answer";
        } else {
            EXPECT_TRUE(boxes.Messages().empty());
        }
        const int expectedGain = c.sent ? kRecoveredGain : kProcessorGain;
        EXPECT_TRUE(WaitUntil([&] {
            return sim.Program(0).m_outputs[kOutput].m_nGain == expectedGain && logic.IsSettled();
        })) << sim.Program(0).m_outputs[kOutput].m_nGain;
        EXPECT_EQ(panel.Data().Output(kOutput).Gain(), expectedGain);
        EXPECT_EQ(sim.Program(0).m_inputs[0].m_bPolarity, c.sent ? 0 : 1);
        EXPECT_EQ(child->windowTitle(), panel.Title()) << "the mark has gone";
        if (c.recovered) {
            EXPECT_FALSE(JournalOf(panel).IsUnsaved());
        }
        if (!c.recovered) connectWrites = writes();
        if (!c.sent) {
            EXPECT_EQ(writes(), connectWrites) << "nothing sent beyond the connect";
        }

        if (c.sent) {
            // The processor's values come back with one undo, through the change marks.
            EXPECT_EQ(panel.History().Stack().undoText(), CRecoveredValues::kStepText);
            panel.OnCommand(ID_EDIT_UNDO);
            EXPECT_EQ(panel.Data().Output(kOutput).Gain(), kProcessorGain);
            EXPECT_TRUE(WaitUntil([&] {
                return sim.Program(0).m_outputs[kOutput].m_nGain == kProcessorGain &&
                       sim.Program(0).m_inputs[0].m_bPolarity == 1 && logic.IsSettled();
            }));
        }

        // A connect after a disconnect asks nothing more.
        panel.OnBottomButton(BottomButton::connection);
        ASSERT_FALSE(logic.IsConnected());
        const size_t asked = boxes.Messages().size();
        connectAndSettle(asked);
        EXPECT_EQ(boxes.Messages().size(), asked);
        Hooks().choosePort = {};
    }
}

TEST(RecoveryQuestion, CountsThePanelsInWords)
{
    PanelJournal small;
    small.name = "Hall";
    PanelJournal large;
    large.model = kLarge;
    large.deviceId = 3;
    large.name = "Club";
    const std::string one = RecoveryQuestion({large}, {});
    EXPECT_TRUE(one.starts_with("Recover the panel that was open when VRK stopped?\n")) << one;
    EXPECT_NE(one.find("VRK480 \"Club\" (device 3)"), std::string::npos) << one;
    EXPECT_EQ(one.find("damaged"), std::string::npos);
    const std::string two = RecoveryQuestion({small, large}, {"x.journal (cut short)"});
    EXPECT_TRUE(two.starts_with("Recover the 2 panels that were open when VRK stopped?\n"));
    EXPECT_NE(two.find("VRK240 \"Hall\"\n"), std::string::npos) << two;
    EXPECT_NE(two.find("One recovery file is damaged and left out:\n    x.journal (cut short)"),
              std::string::npos)
        << two;
}

} // namespace

#include "app/PanelHooks.h"
#include "app/QZ2_4View.h"
#include "app/QZ4_8View.h"
#include "controls/SLamp.h"
#include "controls/XPStyleButton.h"
#include "controls/xSkinButton.h"
#include "link/SendData.h"
#include "link/ui/DisplayDlg.h"
#include "model/Audio_Data.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "sim/SimProcessor.h"
#include "support/PtyPair.h"
#include "support/qt/PanelTestDir.h"
#include "support/qt/PumpAnswer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

// The device panel connected to a processor over a pseudo-terminal: the simulated processor
// where it must answer, a silent device where it must not.
namespace {

// The level values a panel's meters were last given.
struct LevelRecord
{
    std::array<int, 12> levels{};
    int updates = 0;
};

template <class Panel> class CLevelWatch : public Panel
{
public:
    explicit CLevelWatch(LevelRecord& record) : m_record(record) {}
    void ShowLevels(const std::array<int, 12>& levels) override
    {
        m_record.levels = levels;
        ++m_record.updates;
        Panel::ShowLevels(levels);
    }

private:
    LevelRecord& m_record;
};

class PanelLinkTest : public ::testing::Test
{
protected:
    void ConnectTo(const std::string& path, int deviceId = 1)
    {
        Hooks().choosePort = [path, deviceId](CDevicePanel&, const std::string&) {
            return std::optional<PortChoice>(PortChoice{path, deviceId});
        };
    }
    static void Click(const CDevicePanel& panel, int id)
    {
        QWidget* widget = panel.Control(id);
        ASSERT_NE(widget, nullptr) << "control " << id;
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    static QString Text(const CDevicePanel& panel, int id)
    {
        auto* button = qobject_cast<QAbstractButton*>(panel.Control(id));
        return button ? button->text() : QString();
    }

    CMessageBoxRecorder boxes;

    PanelTestDir dir; // last: set up after the other members, undone before they go
};

constexpr int kWaitMs = 20000; // a safety net only; nothing here is timed

TEST_F(PanelLinkTest, ConnectingShowsTheProcessorsWorkingStateWithEveryLampLit)
{
    CSimProcessor sim(0, 7);
    PackedProgram state = sim.Program(0);
    state.m_strName = "Stage";
    state.m_outputs[2].m_bOn = 0;
    state.m_inputs[1].m_bPolarity = 0;
    state.m_outputs[3].m_strName = "Sub";
    state.m_inputs[0].m_strName = "Vocal";
    state.m_outputs[1].m_nSources = 0x3;
    sim.SetProgram(0, state);
    ASSERT_TRUE(sim.Start());
    ConnectTo(sim.SlavePath(), 7);

    CQZ2_4View panel;
    Click(panel, 1051); // CH2's lamp dark before connecting
    Click(panel, 1031); // CH1 muted here: the processor's value wins
    Click(panel, 1125);
    ASSERT_TRUE(panel.Logic().IsConnected());
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.Logic().RecalledCount() > 0; }, kWaitMs));

    EXPECT_EQ(Text(panel, 1125), "UnConnect");
    EXPECT_EQ(ControlAs<CxSkinButton>(&panel, 1125)->TextColor(), QColor(255, 0, 0));
    EXPECT_EQ(panel.Title(), QString::fromUtf8("Device－7－Stage"));
    EXPECT_EQ(Text(panel, 1001), "Vocal");
    EXPECT_EQ(Text(panel, 1038), "Sub");
    EXPECT_EQ(Text(panel, 1031), "On");
    EXPECT_EQ(Text(panel, 1033), "Mute");
    EXPECT_EQ(Text(panel, 1040), "POL-");
    for (int id : {1045, 1046, 1050, 1051, 1052, 1053})
        EXPECT_TRUE(ControlAs<CXPStyleButton>(&panel, id)->Lit()) << id;
    EXPECT_EQ(panel.State().m_nProgram, 0);
    // What arrived raises no change mark, so nothing goes back.
    EXPECT_FALSE(panel.Data().Output(0).ParamsChanged());
    EXPECT_TRUE(boxes.Messages().empty());

    // An edit while connected reaches the processor through the pump.
    Click(panel, 1032); // mute CH2
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.Program(0).m_outputs[1].m_bOn == 0; }, kWaitMs));

    Click(panel, 1125); // disconnect
    EXPECT_FALSE(panel.Logic().IsConnected());
    EXPECT_EQ(Text(panel, 1125), "Connection");
    EXPECT_EQ(ControlAs<CxSkinButton>(&panel, 1125)->TextColor(), QColor(0, 0, 0));
    EXPECT_EQ(panel.Title(), QString::fromUtf8("Device－0－Stage"));
}

// The transfer box's Cancel, pressed during an upload of all programs: the box closes once
// the message on the line has its answer, no save dialog opens, the panel says how far it came,
// and an edit afterwards still reaches the processor.
TEST_F(PanelLinkTest, TheTransferBoxsCancelStopsAnUploadAndTheLinkGoesOn)
{
    CSimProcessor sim(0, 1);
    ASSERT_TRUE(sim.Start());
    ConnectTo(sim.SlavePath());
    int saveDialogs = 0;
    const FileDialogHandler previous = SetFileDialogHandler([&](const FileDialogRequest&) {
        ++saveDialogs;
        return std::optional<std::string>();
    });
    CQZ2_4View panel;
    Click(panel, 1125);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.Logic().RecalledCount() > 0; }, kWaitMs));

    // Pressed by the operator once three programs have arrived.
    bool pressed = false;
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        auto* box = qobject_cast<CDisplayDlg*>(QApplication::activeModalWidget());
        if (pressed || !box || panel.Logic().LastProgramReceived() < 3) return;
        ASSERT_TRUE(box->CancelButton()->isEnabled());
        QTest::mouseClick(box->CancelButton(), Qt::LeftButton);
        pressed = true;
    });
    operatorHand.start(5);
    panel.Logic().UploadAllPrograms();
    operatorHand.stop();
    SetFileDialogHandler(previous);

    EXPECT_TRUE(pressed);
    EXPECT_FALSE(panel.Logic().IsBusy());
    EXPECT_TRUE(panel.Logic().IsConnected());
    EXPECT_EQ(saveDialogs, 0);
    const int received = panel.Logic().LastProgramReceived();
    EXPECT_LT(received, 30);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"Upload cancelled: programs 1-" + std::to_string(received) +
                                       " were read; no file was written."});

    Click(panel, 1032); // mute CH2
    EXPECT_TRUE(QTest::qWaitFor([&] { return sim.Program(0).m_outputs[1].m_bOn == 0; }, kWaitMs));
}

TEST_F(PanelLinkTest, LevelsFromTheProcessorReachTheMetersOfBothReachableModels)
{
    struct Case
    {
        int model;
        std::vector<int> inputMeters, outputMeters;
    };
    const Case cases[] = {
        {0, {1330, 1331}, {1334, 1335, 1336, 1337}},
        {3, {1588, 1589, 1590, 1591}, {1592, 1593, 1594, 1595, 1596, 1597, 1598, 1599}},
    };
    for (const Case& c : cases) {
        CSimProcessor sim(c.model);
        ASSERT_TRUE(sim.Start());
        ConnectTo(sim.SlavePath());
        LevelRecord watch;
        std::unique_ptr<CDevicePanel> panel;
        if (c.model == 0)
            panel = std::make_unique<CLevelWatch<CQZ2_4View>>(watch);
        else
            panel = std::make_unique<CLevelWatch<CQZ4_8View>>(watch);
        Click(*panel, panel->Layout().BottomId(BottomButton::connection));
        // Levels of the processor, not the darkness of a meter waiting for them.
        auto heard = [&] {
            return std::any_of(watch.levels.begin(), watch.levels.end(),
                               [](int v) { return v != 0; });
        };
        ASSERT_TRUE(QTest::qWaitFor(heard, kWaitMs));
        const std::array<int, 12> levels = watch.levels;
        auto expectMeter = [&](int id, int value) {
            const auto segments = CSLamp::SegmentsForLevel(value);
            if (!segments) return; // a value that changes nothing
            EXPECT_EQ(ControlAs<CSLamp>(panel.get(), id)->Lit(), *segments)
                << "model " << c.model << " meter " << id << " value " << value;
        };
        for (size_t k = 0; k < c.inputMeters.size(); ++k)
            expectMeter(c.inputMeters[k], levels[k]);
        for (size_t j = 0; j < c.outputMeters.size(); ++j)
            expectMeter(c.outputMeters[j], levels[4 + j]); // outputs from place 4
    }
}

// One turn of a hand-driven pump, then the processor's answer to what it wrote.
void TickAndAwaitAnswer(CDevicePanel& panel)
{
    CPanelLogic& logic = panel.Logic();
    logic.OnPumpTick(panel.Family().pumpTimerId);
    AwaitPumpAnswer(logic);
}

bool AllMetersDark(const CDevicePanel& panel)
{
    for (int side = 0; side < 2; ++side) {
        const bool input = side == 0;
        for (int k = 0; k < (input ? panel.Family().inputs : panel.Family().outputs); ++k) {
            const auto& lit =
                ControlAs<CSLamp>(&panel, panel.Layout().Id(input, StripColumn::meter, k))->Lit();
            if (std::find(lit.begin(), lit.end(), true) != lit.end()) return false;
        }
    }
    return true;
}

TEST_F(PanelLinkTest, MetersAreDarkWhileNoLevelsArrive)
{
    CSimProcessor sim(0);
    ASSERT_TRUE(sim.Start());
    ConnectTo(sim.SlavePath());
    CQZ2_4View panel(nullptr, CPanelLogic::PumpMode::manual);
    Hooks().transferBox = [](CDevicePanel& p) {
        for (int turn = 0; turn < 200 && p.Logic().IsBusy(); ++turn)
            TickAndAwaitAnswer(p);
    };
    EXPECT_TRUE(AllMetersDark(panel)); // a new panel has heard nothing

    auto connectAndHearLevels = [&] {
        Click(panel, 1125);
        ASSERT_TRUE(panel.Logic().IsConnected());
        for (int turn = 0; turn < 200 && AllMetersDark(panel); ++turn)
            TickAndAwaitAnswer(panel);
        ASSERT_FALSE(AllMetersDark(panel));
    };
    connectAndHearLevels();
    Click(panel, 1125); // disconnect
    EXPECT_FALSE(panel.Logic().IsConnected());
    EXPECT_TRUE(AllMetersDark(panel));

    // The processor falls silent: the meters go dark before the wait limit gives up.
    connectAndHearLevels();
    SimFaults faults;
    faults.silentAfterFrames = 0;
    sim.SetFaults(faults);
    bool darkWhileConnected = false;
    for (int turn = 0; turn < 100 && panel.Logic().IsConnected(); ++turn) {
        panel.Logic().OnPumpTick(panel.Family().pumpTimerId);
        darkWhileConnected =
            darkWhileConnected || (panel.Logic().IsConnected() && AllMetersDark(panel));
    }
    EXPECT_FALSE(panel.Logic().IsConnected());
    EXPECT_TRUE(darkWhileConnected);
    EXPECT_TRUE(AllMetersDark(panel));
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "Unable to Open COM-Port\nThe processor on " + sim.SlavePath() +
                                    ", device id 1 stopped answering. Check the cable and the "
                                    "processor's power.");
}

TEST_F(PanelLinkTest, AProcessorOfAnotherDeviceIdIsReportedAsNothingAnswering)
{
    CSimProcessor sim(0, 3);
    ASSERT_TRUE(sim.Start());
    ConnectTo(sim.SlavePath(), 7);
    CQZ2_4View panel(nullptr, CPanelLogic::PumpMode::manual);
    Hooks().transferBox = [](CDevicePanel& p) {
        for (int turn = 0; turn < 100 && p.Logic().IsBusy(); ++turn)
            p.Logic().OnPumpTick(p.Family().pumpTimerId);
    };
    Click(panel, 1125);
    EXPECT_FALSE(panel.Logic().IsConnected());
    const std::vector<std::string> lines = {
        "Unable to Open COM-Port",
        "Nothing answered on " + sim.SlavePath() +
            ", device id 7. Check the cable, the device id set on the processor and its power."};
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], lines[0] + "\n" + lines[1]);
    EXPECT_TRUE(sim.WaitForFrames(1)); // it heard the frames, addressed to another id
}

TEST_F(PanelLinkTest, AnUnansweredMessageDisconnectsAfterTheWaitLimit)
{
    PtyPair silent; // a device that never answers
    ConnectTo(silent.SlavePath());
    CQZ2_4View panel(nullptr, CPanelLogic::PumpMode::manual);
    int ticks = 0;
    // The transfer box of the connect's recall: the pump's ticks are driven here by hand.
    Hooks().transferBox = [&ticks](CDevicePanel& p) {
        while (p.Logic().IsBusy() && ticks < 100) {
            p.Logic().OnPumpTick(p.Family().pumpTimerId);
            ++ticks;
        }
    };
    Click(panel, 1125);
    // One tick writes the first message; it may then wait 20 ticks, the 21st gives up.
    EXPECT_EQ(ticks, 1 + 21);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{"Unable to Open COM-Port\nNothing answered on " +
                                       silent.SlavePath() +
                                       ", device id 1. Check the cable, the device id set on the "
                                       "processor and its power."});
    EXPECT_FALSE(panel.Logic().IsConnected());
    EXPECT_EQ(Text(panel, 1125), "Connection");
    EXPECT_EQ(ControlAs<CxSkinButton>(&panel, 1125)->TextColor(), QColor(0, 0, 0));
    EXPECT_EQ(panel.Title(), QString::fromUtf8("Device－0－NewProgram"));
    EXPECT_EQ(panel.Logic().Link().QueueCount(), 0);
}

TEST_F(PanelLinkTest, AWrongIdentificationLeavesTheButtonReadingUnConnected)
{
    CSimProcessor sim(0);
    sim.SetIdentText("QZ_P_X1.0"); // differs at position 5
    ASSERT_TRUE(sim.Start());
    ConnectTo(sim.SlavePath());
    CQZ2_4View panel;
    Click(panel, 1125);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.Logic().IdentCount() > 0; }, kWaitMs));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Device is error!"});
    EXPECT_FALSE(panel.Logic().IsConnected());
    EXPECT_EQ(Text(panel, 1125), "UnConnected");
}

TEST_F(PanelLinkTest, ClosingAPanelClosesItsPort)
{
    PtyPair device;
    ConnectTo(device.SlavePath());
    Hooks().transferBox = [](CDevicePanel&) {}; // the answers do not matter here
    auto first = std::make_unique<CQZ2_4View>(nullptr, CPanelLogic::PumpMode::manual);
    Click(*first, 1125);
    ASSERT_TRUE(first->Logic().IsConnected());

    CQZ2_4View second(nullptr, CPanelLogic::PumpMode::manual);
    Click(second, 1125); // the same device id on the same line, in this very program
    EXPECT_FALSE(second.Logic().IsConnected());
    ASSERT_EQ(boxes.Texts().size(), 1u);
    EXPECT_EQ(boxes.Texts()[0], "Device id 1 is already open on " + device.SlavePath() +
                                    " in another panel. Each processor on a line needs its own "
                                    "device id.");

    first.reset();
    Click(second, 1125);
    EXPECT_TRUE(second.Logic().IsConnected());
}

} // namespace

/*
 * Tests that start two simulated processors and a simulated line, then check that the connect
 * dialog lists them ahead of the ports found on the system and that device panels connect through
 * that dialog. Static CConnectDlg state (extra ports and the port lister) and Hooks() are set
 * before a dialog or panel is built and put back afterwards. Modal dialogs are answered by
 * zero-delay timer callbacks, which run inside the dialog's loop.
 */
#include "app/DevicePanel.h"
#include "app/PanelHooks.h"
#include "app/SimulatedPorts.h"
#include "device/Settings.h"
#include "link/ui/ConnectDlg.h"
#include "model/Audio_Data.h"
#include "sim/SimLine.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(Simulate, TwoSimulatedProcessorsAndALineAreListedFirst)
{
    CSimulatedPorts simulated;
    std::string error;
    // On failure Start writes the reason into error, which the assertion prints.
    ASSERT_TRUE(simulated.Start(&error)) << error;
    const auto entries = simulated.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].m_strListName, "SIM48");
    EXPECT_EQ(entries[1].m_strListName, "SIM24");
    EXPECT_EQ(entries[2].m_strListName, "SIMLINE");
    // The line's description names each processor with its device id.
    EXPECT_NE(entries[2].m_strDescription.find("4 in/8 out) as device id 1"), std::string::npos);
    EXPECT_NE(entries[2].m_strDescription.find("2 in/4 out) as device id 2"), std::string::npos);
    ASSERT_NE(simulated.Line(), nullptr);
    EXPECT_EQ(simulated.Line()->SlavePath(), entries[2].m_strOpenPath);
    EXPECT_EQ(simulated.Line()->DeviceIds(), (std::vector<int>{1, 2}));
    for (const auto& entry : entries) {
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(entry.m_strOpenPath)));
        EXPECT_NE(entry.m_strDescription.find("Simulated"), std::string::npos);
    }

    CConnectDlg::SetExtraPorts(entries);
    // Replaces port enumeration with one fake serial port; the previous lister is returned so it
    // can be restored.
    const auto previous = CConnectDlg::SetPortLister([](auto& list, std::string*) {
        list = {{"/dev/ttyS0", "ttyS0", "ttyS0", 0, "ttyS0"}};
        return true;
    });
    // The dialog reads the lister and extra ports when it is constructed, so both can be restored
    // right after.
    CConnectDlg dlg;
    CConnectDlg::SetPortLister(previous);
    CConnectDlg::SetExtraPorts({});
    auto* ports = dlg.ControlAs<QComboBox>(CConnectDlg::IDC_COM_SELECT);
    // The three simulated entries precede the fake port, and the first entry is selected.
    ASSERT_EQ(ports->count(), 4);
    EXPECT_EQ(ports->itemText(0), "SIM48");
    EXPECT_EQ(ports->itemText(1), "SIM24");
    EXPECT_EQ(ports->itemText(2), "SIMLINE");
    EXPECT_EQ(dlg.PortName(), "SIM48");
    // The link uses the entry's open path, not its list name.
    EXPECT_EQ(dlg.PortForLink(), entries[0].m_strOpenPath);
}

// What the connect dialog a panel opens offers: its list and the port it selected.
struct Offered
{
    QStringList ports;
    std::string selected;
};

// The timer callback runs inside ChoosePortAndId's modal loop, records the list and selection, and
// rejects, so the call yields no value. Without an active CConnectDlg it records nothing.
Offered OfferedByPanel(CDevicePanel& panel, const std::string& preset)
{
    Offered offered;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CConnectDlg*>(QApplication::activeModalWidget());
        if (!dlg) return;
        const auto* ports = dlg->ControlAs<QComboBox>(CConnectDlg::IDC_COM_SELECT);
        for (int i = 0; i < ports->count(); ++i)
            offered.ports << ports->itemText(i);
        offered.selected = dlg->PortName();
        dlg->reject();
    });
    EXPECT_FALSE(panel.ChoosePortAndId(preset).has_value());
    return offered;
}

TEST(Simulate, EachPanelIsOfferedTheSimulatedProcessorOfItsModelFirst)
{
    CSimulatedPorts simulated;
    std::string error;
    ASSERT_TRUE(simulated.Start(&error)) << error;
    const auto entries = simulated.Entries();
    CConnectDlg::SetExtraPorts(entries);
    const auto previous = CConnectDlg::SetPortLister([](auto& list, std::string*) {
        list = {{"/dev/ttyUSB0", "ttyUSB0", "ttyUSB0", 1, "USB serial"}};
        return true;
    });
    // Panels use default hooks.
    Hooks() = PanelHooks{};
    struct Case
    {
        int model;
        std::string preset;
        QStringList ports;
        std::string selected;
    };
    // Model 0 lists SIM24 first and model 3 lists SIM48 first; a preset naming a port, by open
    // path or by name, is selected instead.
    const Case cases[] = {
        {0, "", {"SIM24", "SIM48", "SIMLINE", "ttyUSB0"}, "SIM24"},
        {3, "", {"SIM48", "SIM24", "SIMLINE", "ttyUSB0"}, "SIM48"},
        // The port used last still wins.
        {0, entries[0].m_strOpenPath, {"SIM24", "SIM48", "SIMLINE", "ttyUSB0"}, "SIM48"},
        {3, "ttyUSB0", {"SIM48", "SIM24", "SIMLINE", "ttyUSB0"}, "ttyUSB0"},
        {3, entries[2].m_strOpenPath, {"SIM48", "SIM24", "SIMLINE", "ttyUSB0"}, "SIMLINE"},
    };
    for (const Case& c : cases) {
        CDevicePanel panel(c.model);
        const Offered offered = OfferedByPanel(panel, c.preset);
        EXPECT_EQ(offered.ports, c.ports) << "model " << c.model;
        EXPECT_EQ(offered.selected, c.selected) << "model " << c.model << " preset " << c.preset;
    }
    CConnectDlg::SetPortLister(previous);
    CConnectDlg::SetExtraPorts({});
}

// qWaitFor keeps processing events while polling, for up to 60 seconds.
bool RunUntil(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 60000);
}

// A panel connects through the real connect dialog: the simulated line and an id.
bool ConnectInDialog(CDevicePanel& panel, const QString& port, int deviceId)
{
    // Picks the port by its text and the id at index id minus one, then confirms with OK.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<CConnectDlg*>(QApplication::activeModalWidget());
        if (!dlg) return;
        auto* ports = dlg->ControlAs<QComboBox>(CConnectDlg::IDC_COM_SELECT);
        ports->setCurrentIndex(ports->findText(port));
        dlg->ControlAs<QComboBox>(CConnectDlg::IDC_DEVICE_ID)->setCurrentIndex(deviceId - 1);
        dlg->ControlAs<QPushButton>(IDOK)->click();
    });
    // The connection button opens the modal connect dialog that the timer answers.
    panel.OnBottomButton(BottomButton::connection);
    // The wait stops early if the link drops; success needs a connection, at least one recall and
    // a settled state.
    return RunUntil([&] {
               return !panel.Logic().IsConnected() ||
                      (panel.Logic().RecalledCount() > 0 && panel.Logic().IsSettled());
           }) &&
           panel.Logic().IsConnected();
}

TEST(Simulate, TwoPanelsWorkOnTheTwoProcessorsOfTheSimulatedLine)
{
    QTemporaryDir dir;
    // Settings written during the test go to a temporary file.
    const QString previousSettings = CSettings::UseFile(dir.filePath("VRK.conf"));
    CSimulatedPorts simulated;
    std::string error;
    ASSERT_TRUE(simulated.Start(&error)) << error;
    CConnectDlg::SetExtraPorts(simulated.Entries());
    // An empty list, so only the simulated entries are offered.
    const auto previous = CConnectDlg::SetPortLister([](auto& list, std::string*) {
        list.clear();
        return true;
    });
    Hooks() = PanelHooks{};
    {
        // The model-3 panel takes id 1 and the model-0 panel id 2, as the line's description pairs
        // them.
        CDevicePanel mains(3);
        CDevicePanel subs(0);
        ASSERT_TRUE(ConnectInDialog(mains, "SIMLINE", 1));
        ASSERT_TRUE(ConnectInDialog(subs, "SIMLINE", 2));
        // Both panels share one line object.
        EXPECT_EQ(mains.Logic().Link().Line(), subs.Logic().Link().Line());

        // Gains changed in each panel must reach program 0 of that panel's own processor.
        mains.Logic().Data().Output(7).SetGain(123);
        subs.Logic().Data().Output(3).SetGain(77);
        const CSimLine& line = *simulated.Line();
        EXPECT_TRUE(RunUntil([&] {
            return line.Processor(1)->Program(0).m_outputs[7].m_nGain == 123 &&
                   line.Processor(2)->Program(0).m_outputs[3].m_nGain == 77;
        }));
        EXPECT_TRUE(mains.Logic().IsConnected());
        EXPECT_TRUE(subs.Logic().IsConnected());
        // Each panel keeps its own processor: its meters are read and nothing of the other's.
        for (int id : {1, 2})
            for (const auto& frame : line.Processor(id)->FrameLog())
                ASSERT_EQ(frame.bytes[2], id);
    }
    // Static dialog state and the settings file are restored for later tests.
    CConnectDlg::SetPortLister(previous);
    CConnectDlg::SetExtraPorts({});
    CSettings::UseFile(previousSettings);
}

} // namespace

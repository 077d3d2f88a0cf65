#include "app/DevicePanel.h"
#include "app/PanelHooks.h"
#include "app/SimulatedPorts.h"
#include "link/ui/ConnectDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

TEST(Simulate, TwoSimulatedProcessorsAreListedFirst)
{
    CSimulatedPorts simulated;
    std::string error;
    ASSERT_TRUE(simulated.Start(&error)) << error;
    const auto entries = simulated.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].m_strListName, "SIM48");
    EXPECT_EQ(entries[1].m_strListName, "SIM24");
    for (const auto& entry : entries) {
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(entry.m_strOpenPath)));
        EXPECT_NE(entry.m_strDescription.find("Simulated"), std::string::npos);
    }

    CConnectDlg::SetExtraPorts(entries);
    const auto previous = CConnectDlg::SetPortLister([](auto& list, std::string*) {
        list = {{"/dev/ttyS0", "ttyS0", "ttyS0", 0, "ttyS0"}};
        return true;
    });
    CConnectDlg dlg;
    CConnectDlg::SetPortLister(previous);
    CConnectDlg::SetExtraPorts({});
    auto* ports = dlg.ControlAs<QComboBox>(CConnectDlg::IDC_COM_SELECT);
    ASSERT_EQ(ports->count(), 3);
    EXPECT_EQ(ports->itemText(0), "SIM48");
    EXPECT_EQ(ports->itemText(1), "SIM24");
    EXPECT_EQ(dlg.PortName(), "SIM48");
    EXPECT_EQ(dlg.PortForLink(), entries[0].m_strOpenPath);
}

// What the connect dialog a panel opens offers: its list and the port it selected.
struct Offered
{
    QStringList ports;
    std::string selected;
};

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
    Hooks() = PanelHooks{};
    struct Case
    {
        int model;
        std::string preset;
        QStringList ports;
        std::string selected;
    };
    const Case cases[] = {
        {0, "", {"SIM24", "SIM48", "ttyUSB0"}, "SIM24"},
        {3, "", {"SIM48", "SIM24", "ttyUSB0"}, "SIM48"},
        // The port used last still wins.
        {0, entries[0].m_strOpenPath, {"SIM24", "SIM48", "ttyUSB0"}, "SIM48"},
        {3, "ttyUSB0", {"SIM48", "SIM24", "ttyUSB0"}, "ttyUSB0"},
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

} // namespace

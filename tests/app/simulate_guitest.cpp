#include "app/SimulatedPorts.h"
#include "link/ui/ConnectDlg.h"

#include <QComboBox>
#include <QFileInfo>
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

} // namespace

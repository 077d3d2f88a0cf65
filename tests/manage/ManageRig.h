#pragma once
#include "app/DevicePanel.h"
#include "app/PanelHooks.h"
#include "link/Frame.h"
#include "platform/MessageBox.h"
#include "sim/SimProcessor.h"

#include "device/Settings.h"
#include "support/qt/PanelTestDir.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

// The management dialogs on a real device panel, connected over a pseudo-terminal to the
// simulated processor where the processor is involved. The working directory (password file)
// and the settings (master password) are temporary.
namespace manage_test {

constexpr int kWaitMs = 20000; // a safety net only; nothing here is timed

// Header bytes of a frame the processor received.
struct Seen
{
    int type, program, kind, item;
    bool operator==(const Seen&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Seen& s)
{
    return out << "{" << std::hex << s.type << std::dec << " p" << s.program << " k" << s.kind
               << " i" << s.item << "}";
}

inline constexpr int kRead = kTypeRead, kWrite = kTypeWrite;

class ManageTest : public ::testing::Test
{
protected:
    ManageTest()
    {
        m_oldSettings = CSettings::UseFile(settingsDir.filePath(QStringLiteral("VRK.conf")));
    }
    ~ManageTest() override { CSettings::UseFile(m_oldSettings); }

    // A panel of the model (0 or 3) connected to the processor, its first recall applied and
    // nothing left to send.
    std::unique_ptr<CDevicePanel> Connect(CSimProcessor& sim)
    {
        EXPECT_TRUE(sim.Start());
        const std::string path = sim.SlavePath();
        Hooks().choosePort = [path](CDevicePanel&, const std::string&) {
            return std::optional<PortChoice>(PortChoice{path, sim_id});
        };
        auto panel = std::make_unique<CDevicePanel>(sim.ModelIndex());
        panel->OnBottomButton(BottomButton::connection);
        EXPECT_TRUE(panel->Logic().IsConnected());
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->Logic().RecalledCount() > 0; }, kWaitMs));
        Settle(*panel);
        return panel;
    }

    static void Settle(CDevicePanel& panel)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !panel.Logic().IsBusy() && panel.Logic().IsSettled(); }, kWaitMs));
    }

    // Frames the processor received from `from` on, without the pump's level polls.
    static std::vector<Seen> Received(const CSimProcessor& sim, size_t from = 0)
    {
        std::vector<Seen> seen;
        const auto log = sim.FrameLog();
        for (size_t i = from; i < log.size(); ++i) {
            const std::vector<uint8_t>& f = log[i].bytes;
            const Seen s{f[1], f[3], f[4], f[5]};
            if (!(s.type == kRead && s.kind == kKindSystem && s.item == 3)) seen.push_back(s);
        }
        return seen;
    }

    static constexpr int sim_id = 1;
    QTemporaryDir settingsDir;
    CMessageBoxRecorder boxes;

private:
    QString m_oldSettings;

protected:
    PanelTestDir dir; // last: set up after the other members, undone before they go
};

} // namespace manage_test

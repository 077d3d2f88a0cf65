// The panel on a processor behind a device server in the network (the simulated processor
// served by the simulated device server over loopback TCP), raw and over Telnet.
#include "device/PanelLogic.h"
#include "model/TarnQZLinkDoc.h"
#include "sim/SimNetworkServer.h"
#include "sim/SimProcessor.h"
#include "support/qt/PumpAnswer.h"
#include "support/qt/RecordingView.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using Mode = CSimNetworkServer::Mode;
// Model 0 is used for both the simulated processor and the panel's family, so the two match.
constexpr int kModel = 0;
// The count is of frames the processor receives, measured from the end of connecting and settling.
constexpr size_t kDropAfterFrames = 40;

class PanelOverNetwork : public ::testing::TestWithParam<Mode>
{
protected:
    // sim must start before the server is built on its slave path. Port 0 lets the system pick a
    // free port, which PortName then gives the panel as its port choice.
    PanelOverNetwork() : sim(kModel, 1)
    {
        std::string error;
        EXPECT_TRUE(sim.Start(&error)) << error;
        server = std::make_unique<CSimNetworkServer>(sim.SlavePath(), GetParam());
        EXPECT_TRUE(server->Start("127.0.0.1", 0, &error)) << error;
        view.portChoice = PortChoice{server->PortName(), 1};
        panel = std::make_unique<CPanelLogic>(Family(), doc, view, CPanelLogic::PumpMode::manual);
    }
    ~PanelOverNetwork() override
    {
        // Teardown runs in reverse of set-up: the panel is closed before the server, and the
        // server before the processor.
        panel.reset();
        server->Stop();
        sim.Stop();
    }

    const PanelFamily& Family() const { return kPanelFamilies[kModel]; }

    // One pump turn, then the event loop until its message is answered or the link is gone.
    void Tick()
    {
        // Passes the family's pump timer id, as a timer event would.
        panel->OnPumpTick(Family().pumpTimerId);
        AwaitPumpAnswer(*panel);
    }

    void PumpWhile(const std::function<bool()>& condition, int limit = 3000)
    {
        // Pumping stops at the limit, when the link is lost, or once the condition turns false.
        for (int i = 0; i < limit && panel->IsConnected() && condition(); ++i)
            Tick();
    }

    bool ConnectAndSettle()
    {
        if (!panel->Connect()) return false;
        // The panel first pumps until a recall arrives and then until it is settled. Success needs
        // both a recall and a link that is still open.
        PumpWhile([this] { return panel->RecalledCount() == 0; });
        PumpWhile([this] { return !panel->IsSettled(); });
        return panel->IsConnected() && panel->RecalledCount() > 0;
    }

    CSimProcessor sim;
    std::unique_ptr<CSimNetworkServer> server;
    QTemporaryDir dir;
    CTarnQZLinkDoc doc;
    RecordingView view;
    std::unique_ptr<CPanelLogic> panel;
};

TEST_P(PanelOverNetwork, AConnectionClosedByTheServerMidTransferDisconnectsAtOnce)
{
    ASSERT_TRUE(ConnectAndSettle());
    ASSERT_TRUE(view.messages.empty());

    // The device server goes away in the middle of the upload of all programs.
    const size_t dropAt = sim.FrameLog().size() + kDropAfterFrames;
    // Called for every frame the processor logs; the dropped flag makes DropClient run only once.
    sim.SetFrameObserver([&, dropped = false](const CSimProcessor::LoggedFrame&) mutable {
        if (!dropped && sim.FrameLog().size() >= dropAt) {
            dropped = true;
            server->DropClient();
        }
    });
    bool busyWhenBoxClosed = true;
    // The view runs this hook where a busy box would show. It pumps until the panel is no longer
    // busy, so UploadAllPrograms returns only after the dropped connection has been handled.
    view.whileBusy = [&] {
        PumpWhile([this] { return panel->IsBusy(); });
        busyWhenBoxClosed = panel->IsBusy();
    };
    const std::string file = dir.filePath("up.dat24").toStdString();
    view.files.push_back(file);
    panel->UploadAllPrograms();

    ASSERT_EQ(view.messages.size(), 1u);
    const std::string& text = view.messages.front().text;
    EXPECT_EQ(text.substr(0, text.find('\n')), "Unable to Open COM-Port");
    EXPECT_NE(text.find(server->PortName() + " closed the connection"), std::string::npos) << text;
    EXPECT_FALSE(panel->IsConnected());
    EXPECT_FALSE(panel->IsBusy());
    EXPECT_FALSE(busyWhenBoxClosed);
    EXPECT_FALSE(panel->Link().IsOpen());
    EXPECT_EQ(panel->Link().QueueCount(), 0);
    // Fewer than 30 programs arrived, and no bank file was written.
    EXPECT_LT(panel->LastProgramReceived(), 30);
    EXPECT_FALSE(std::filesystem::exists(file));

    // The device server takes the next connection.
    sim.SetFrameObserver({});
    view.messages.clear();
    EXPECT_TRUE(ConnectAndSettle());
    EXPECT_TRUE(view.messages.empty());
    // The server has counted two clients: the one it dropped and the new one.
    EXPECT_EQ(server->ClientCount(), 2);
    EXPECT_TRUE(panel->Disconnect());
}

INSTANTIATE_TEST_SUITE_P(RawAndTelnet, PanelOverNetwork, ::testing::Values(Mode::raw, Mode::telnet),
                         [](const auto& info) {
                             // Names the two instances Raw and Telnet.
                             return info.param == Mode::raw ? "Raw" : "Telnet";
                         });

} // namespace

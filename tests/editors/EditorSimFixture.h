#pragma once
#include "app/DevicePanel.h"
#include "app/PanelHooks.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "editors/EditorWindows.h"
#include "platform/MessageBox.h"
#include "sim/SimProcessor.h"
#include "support/qt/PanelTestDir.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A device panel with the real editor windows, connected over a pseudo-terminal to a simulated
// processor, and the operator's hand on the numeric edits and arrows.
class EditorSimFixture : public ::testing::Test
{
protected:
    static constexpr int kWaitMs = 20000; // a safety net only; nothing here is timed

    EditorSimFixture() { InstallEditorWindows(); }
    ~EditorSimFixture() override
    {
        m_panel.reset(); // the port closes before the processor goes
    }

    // A processor of the model and its panel, connected, showing the processor's working state.
    // `prepare` sets the processor's state before the panel connects.
    CDevicePanel& Connect(int model, const std::function<void(CSimProcessor&)>& prepare = {})
    {
        m_sim = std::make_unique<CSimProcessor>(model);
        if (prepare) prepare(*m_sim);
        EXPECT_TRUE(m_sim->Start());
        const std::string path = m_sim->SlavePath();
        Hooks().choosePort = [path](CDevicePanel&, const std::string&) {
            return std::optional<PortChoice>(PortChoice{path, 1});
        };
        m_panel = std::make_unique<CDevicePanel>(model);
        m_panel->OnBottomButton(BottomButton::connection);
        EXPECT_TRUE(m_panel->Logic().IsConnected());
        EXPECT_TRUE(
            QTest::qWaitFor([this] { return m_panel->Logic().RecalledCount() > 0; }, kWaitMs));
        return *m_panel;
    }

    template <class Condition> static bool WaitFor(Condition condition)
    {
        return QTest::qWaitFor(condition, kWaitMs);
    }

    // Typed into the field and left, as the operator does.
    static void Type(CNumEdit* edit, const QString& text)
    {
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        edit->CommitTyped();
    }
    // One click on an arrow (+1 up, -1 down).
    static void ClickArrow(CNumSpin* spin, int delta)
    {
        ASSERT_NE(spin, nullptr);
        const QPoint at(spin->width() / 2, delta > 0 ? 2 : spin->height() - 3);
        QTest::mouseClick(spin, Qt::LeftButton, {}, at);
    }

    CSimProcessor& Sim() const { return *m_sim; }
    // The processor's working state.
    PackedProgram State() const { return m_sim->Program(0); }

    CMessageBoxRecorder boxes;

private:
    std::unique_ptr<CSimProcessor> m_sim; // outlives the panel, whose port closes first
    std::unique_ptr<CDevicePanel> m_panel;
    PanelTestDir m_dir; // last: set up after the other members, undone before they go
};

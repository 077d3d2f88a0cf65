/*
 * Drives the device dialog and the signal generator dialog against a simulated processor and
 * checks what reaches it. OfItem narrows the frame log to system frames for one item.
 * GeneratorTest builds the simulator, connects a panel to it, and opens the generator dialog only
 * when a test calls Open. Combo choices are fed in by emitting activated, and every frame the
 * panel sends is settled before the log is read. The disconnected cases check that choices are
 * kept in the panel data while the link queue stays empty.
 */
#include "controls/NumEdit.h"
#include "manage/DeviceDlg.h"
#include "manage/ManageRig.h"
#include "manage/ModeDlg.h"
#include "model/Audio_Data.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace manage_test {
namespace {

// Keeps the frames of kind system whose item matches, in logged order; the generator uses item 1
// and the delay unit item 20.
std::vector<Seen> OfItem(const std::vector<Seen>& seen, int item)
{
    std::vector<Seen> found;
    for (const Seen& s : seen)
        if (s.kind == kKindSystem && s.item == item) found.push_back(s);
    return found;
}

TEST_F(ManageTest, DeviceDialogShowsTheTextsAndSendsAChangedChoiceOnce)
{
    CSimProcessor sim(0);
    SimSettings settings = sim.Settings();
    settings.info = {"Info one", "Info two", "Info three", "Info four"};
    settings.interfaces = {"Port one", "Port two", "Port three", "Port four"};
    // The simulator starts at 75 degrees, so the later check shows the delay write carried the
    // panel's 71 instead.
    settings.temperature = 75; // the processor's own stays with the link
    sim.SetSettings(settings);
    auto panel = Connect(sim);
    CDeviceDlg dlg(*panel);
    dlg.show();
    struct Text
    {
        int id;
        const char* text;
        bool shown;
    };
    // Model 0 shows the info texts and the first two ports, and hides ports three and four.
    const Text texts[] = {{1177, "Info one", true},    {1180, "Info four", true},
                          {1181, "Port one", true},    {1182, "Port two", true},
                          {1185, "Port three", false}, {1186, "Port four", false}};
    for (const Text& t : texts) {
        auto* edit = dlg.ControlAs<QLineEdit>(t.id);
        EXPECT_EQ(edit->text(), t.text) << t.id;
        EXPECT_EQ(edit->isVisible(), t.shown) << t.id;
        EXPECT_TRUE(edit->isReadOnly()) << t.id;
    }
    EXPECT_FALSE(dlg.Control(CDeviceDlg::IDC_INFO_OK)->isVisible());
    EXPECT_FALSE(dlg.Control(CDeviceDlg::IDC_INTERFACE_OK)->isVisible());

    auto* delay = dlg.ControlAs<QComboBox>(CDeviceDlg::IDC_DELAY_TYPE);
    EXPECT_EQ(delay->currentText(), "ms");
    const size_t from = sim.FrameLog().size();
    // setCurrentIndex alone does not emit activated, so the test emits it by hand, as a user's
    // choice would.
    delay->setCurrentIndex(1);
    emit delay->activated(1); // "cm"
    Settle(*panel);
    // Choosing the same unit again sends nothing, so exactly one write of system item 20 is
    // logged.
    emit delay->activated(1); // "cm" again
    Settle(*panel);
    EXPECT_EQ(Received(sim, from), (std::vector<Seen>{{kWrite, 0, kKindSystem, 20}}));
    EXPECT_EQ(sim.Settings().delayUnit, 1);
    EXPECT_EQ(sim.Settings().temperature, panel->Data().Temperature());
    EXPECT_EQ(panel->Data().Temperature(), 71);

    auto* led = dlg.ControlAs<QComboBox>(CDeviceDlg::IDC_LED);
    led->setCurrentIndex(1);
    emit led->activated(1); // "20ms"
    Settle(*panel);
    EXPECT_EQ(sim.Settings().ledMode, 1);
}

// With no connection, the choices still reach the panel data but no frame is queued.
TEST_F(ManageTest, DeviceChoicesWhileDisconnectedAreKeptButNotSent)
{
    CDevicePanel panel(0);
    CDeviceDlg dlg(panel);
    emit dlg.ControlAs<QComboBox>(CDeviceDlg::IDC_DELAY_TYPE)->activated(2);
    emit dlg.ControlAs<QComboBox>(CDeviceDlg::IDC_LED)->activated(1);
    EXPECT_EQ(panel.Data().DelayUnit(), 2);
    EXPECT_EQ(panel.Data().LedMode(), 1);
    EXPECT_EQ(panel.Logic().Link().QueueCount(), 0);
}

// Fixture with a model 0 simulator, a panel connected to it, and a generator dialog made on demand
// by Open.
class GeneratorTest : public ManageTest
{
protected:
    void Choose(int id) { dlg->ControlAs<QAbstractButton>(id)->click(); }
    CNumEdit* Frequency() const { return dlg->ControlAs<CNumEdit>(CModeDlg::IDC_FREQUENCY); }
    void Open()
    {
        dlg = std::make_unique<CModeDlg>(*panel);
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
    // Reads the enabled state of panel control 1001, which a tone turns off and "Normal" turns
    // back on.
    bool InputsEnabled() const { return panel->Control(1001)->isEnabled(); }
    std::vector<Seen> Generator(size_t from) const { return OfItem(Received(sim, from), 1); }

    // sim is declared before panel, so it is built before Connect uses it in panel's initializer.
    CSimProcessor sim{0};
    std::unique_ptr<CDevicePanel> panel = Connect(sim);
    std::unique_ptr<CModeDlg> dlg;
};

// Generator types as the simulator records them: normal 0, pink 1, tone 2.
TEST_F(GeneratorTest, GoTwiceSendsOneMessageAndCancelLeavesTheGenerator)
{
    Open();
    EXPECT_TRUE(dlg->ControlAs<QAbstractButton>(CModeDlg::IDC_NORMAL)->isChecked());
    EXPECT_TRUE(Frequency()->isReadOnly());
    EXPECT_EQ(Frequency()->text(), "1000");
    const size_t from = sim.FrameLog().size();
    Choose(CModeDlg::IDC_PINK);
    Choose(CModeDlg::IDC_GO);
    // A second Go with the same choice sends no further generator frame.
    Choose(CModeDlg::IDC_GO);
    Settle(*panel);
    EXPECT_EQ(Generator(from).size(), 1u);
    EXPECT_EQ(sim.Settings().genType, 1);

    // Enter and Escape do nothing; "Cancel" closes without applying.
    Choose(CModeDlg::IDC_NORMAL);
    QTest::keyClick(dlg.get(), Qt::Key_Return);
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_TRUE(dlg->isVisible());
    // Cancel after choosing "Normal" keeps type 1 in the data and sends nothing more.
    Choose(CModeDlg::IDC_CANCEL);
    EXPECT_FALSE(dlg->isVisible());
    Settle(*panel);
    EXPECT_EQ(panel->Data().GenType(), 1);
    EXPECT_EQ(Generator(from).size(), 1u);
}

TEST_F(GeneratorTest, AToneTypedAboveTheRangeIsLimitedAndSent)
{
    Open();
    Choose(CModeDlg::IDC_TONE);
    EXPECT_FALSE(Frequency()->isReadOnly());
    Frequency()->setFocus();
    Frequency()->selectAll();
    // 25000 lies above the 20 to 20000 Hz range; leaving the field shows one message and limits
    // the value to 20000.
    QTest::keyClicks(Frequency(), "25000");
    auto* go = dlg->ControlAs<QPushButton>(CModeDlg::IDC_GO);
    go->setFocus(); // leaving the field
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Out of Range: 20 to 20000 Hz"});
    EXPECT_EQ(Frequency()->text(), "20000");
    const size_t from = sim.FrameLog().size();
    go->click();
    Settle(*panel);
    EXPECT_EQ(Generator(from).size(), 1u);
    EXPECT_EQ(panel->Data().GenFreq(), 20000);
    EXPECT_EQ(sim.Settings().genType, 2);
    EXPECT_EQ(sim.Settings().genFreq, 20000);
    EXPECT_FALSE(InputsEnabled()); // a tone switches the inputs off

    // "Normal" from the "OK" button gives the inputs back and closes.
    Choose(CModeDlg::IDC_NORMAL);
    EXPECT_TRUE(Frequency()->isReadOnly());
    Choose(CModeDlg::IDC_OK);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(InputsEnabled());
    Settle(*panel);
    EXPECT_EQ(sim.Settings().genType, 0);
}

TEST_F(GeneratorTest, WhileDisconnectedAToneKeepsItsFrequency)
{
    // The connection button toggles the link, so pressing it on a connected panel disconnects it.
    panel->OnBottomButton(BottomButton::connection); // disconnect
    ASSERT_FALSE(panel->Logic().IsConnected());
    Open();
    Choose(CModeDlg::IDC_TONE);
    // SetValue puts 5000 in the edit, but while disconnected Go keeps the stored 1000 Hz and
    // changes only the type.
    Frequency()->SetValue(5000);
    Choose(CModeDlg::IDC_GO);
    EXPECT_EQ(panel->Data().GenType(), 2);
    EXPECT_EQ(panel->Data().GenFreq(), 1000);
    EXPECT_EQ(panel->Logic().Link().QueueCount(), 0);
}

} // namespace
} // namespace manage_test

/*
 * Drives each panel model offscreen with Qt test clicks and checks its widgets against the panel's
 * data record, its layout table and the hooks. CTestEditor stands in for real editor windows
 * through Hooks().makeEditor, so a test can see which editor a click opened, reused or closed and
 * what request it got. The file dialog and the bottom-row hooks are replaced by lambdas that
 * record what they were asked. UseTestEditors has to run before the first editor opens, and the
 * panel must outlive its editors, since each one keeps a reference to it.
 */
#include "app/PanelHooks.h"
#include "app/QZ2_4View.h"
#include "app/QZ2_6View.h"
#include "app/QZ3_6View.h"
#include "app/QZ4_8View.h"
#include "controls/OutSelLine.h"
#include "controls/SLamp.h"
#include "controls/XPStyleButton.h"
#include "controls/xSkinButton.h"
#include "model/Audio_Data.h"
#include "model/TarnQZLinkDoc.h"
#include "platform/Bitmaps.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "response/graph/FStatic.h"
#include "support/qt/PanelTestDir.h"

#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>

// The device panel's widgets offscreen, without a processor: layout, strips, lamps, editors'
// bookkeeping, the bottom row and the file commands.
namespace {

namespace fs = std::filesystem;

// An editor window as the panel sees it: a plain window that records what it was told.
class CTestEditor : public IPanelEditor
{
public:
    // Holds the panel by reference because Close calls back into it.
    CTestEditor(CDevicePanel& panel, EditorSlot slot) : m_panel(panel), m_slot(slot) {}
    QWidget* Window() override { return &m_window; }
    // Keeps a pointer to the panel's own request rather than a copy, so a test can compare it with
    // panel.Context(slot) by address. m_nTaken counts hand-overs, so a window that is reused for a
    // second channel shows 2.
    void TakeRequest(EditorRequest& request) override
    {
        m_pRequest = &request;
        ++m_nTaken;
    }
    // Hides the window instead of deleting it. For slots that are kept after closing, it then asks
    // the panel to set the lamps again from the shown curves.
    void Close() override
    {
        ++m_nClosed;
        m_window.hide();
        if (!DestroysOnClose()) m_panel.LampsFromShown();
    }
    // Only the input gain and output slots are destroyed on close. So after "Signal Gen",
    // Editor(inputGain) is null while the input EQ window still exists, just hidden.
    bool DestroysOnClose() const override
    {
        return m_slot == EditorSlot::inputGain || m_slot == EditorSlot::output;
    }

    // Stays null until the panel first hands this editor a request.
    EditorRequest* m_pRequest = nullptr;
    int m_nTaken = 0;
    int m_nClosed = 0;

private:
    CDevicePanel& m_panel;
    EditorSlot m_slot;
    QWidget m_window;
};

// Every test starts from empty hooks, in a directory of its own (the password file lands there).
class PanelTest : public ::testing::Test
{
protected:
    // Every file a test writes or reads goes into the test's own directory, never into the working
    // tree.
    std::string Path(const std::string& name) const
    {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    // ControlAs gives null for an id the panel lacks, which is what the 2/6 check on 1414 relies
    // on. The EXPECT then records a failure that names the id, and the test goes on.
    template <class T = QPushButton> static T* Widget(const CDevicePanel& panel, int id)
    {
        T* widget = ControlAs<T>(&panel, id);
        EXPECT_NE(widget, nullptr) << "control " << id;
        return widget;
    }
    // An ASSERT inside a void helper returns only from the helper. A missing control therefore
    // skips this click, but the calling test keeps running.
    static void Click(const CDevicePanel& panel, int id)
    {
        QWidget* widget = panel.Control(id);
        ASSERT_NE(widget, nullptr) << "control " << id;
        QTest::mouseClick(widget, Qt::LeftButton);
    }
    // Editors made by the hook, so tests can look at them.
    void UseTestEditors()
    {
        // The panel takes ownership through the returned unique_ptr. `made` only keeps raw
        // pointers, in creation order.
        Hooks().makeEditor = [this](CDevicePanel& panel, EditorSlot slot) {
            auto editor = std::make_unique<CTestEditor>(panel, slot);
            made.push_back(editor.get());
            return editor;
        };
    }
    // The static_cast holds only when the editor came from UseTestEditors. With the panel's own
    // factory the cast would be wrong.
    static CTestEditor* EditorOf(CDevicePanel& panel, EditorSlot slot)
    {
        return static_cast<CTestEditor*>(panel.Editor(slot));
    }

    CMessageBoxRecorder boxes;
    std::vector<CTestEditor*> made;

    PanelTestDir dir; // last: set up after the other members, undone before they go
};

// Collects every id the layout names for this family. Column 0 is skipped, kNone cells are skipped
// for inputs only, and the lamps and bottom row are added at the end. Output cells are taken
// unchecked. So the size check below passes only if every output column from 1 on is filled and
// each input leaves three columns empty.
std::vector<int> AllIds(const PanelLayout& layout, const PanelFamily& family)
{
    std::vector<int> ids{layout.graphId, layout.routingId};
    for (int c = 1; c < kStripColumns; ++c) {
        for (int k = 0; k < family.inputs; ++k)
            if (layout.inputIds[c][k] != PanelLayout::kNone) ids.push_back(layout.inputIds[c][k]);
        for (int k = 0; k < family.outputs; ++k)
            ids.push_back(layout.outputIds[c][k]);
    }
    for (int k = 0; k < family.inputs; ++k)
        ids.push_back(layout.inputLampIds[k]);
    for (int k = 0; k < family.outputs; ++k)
        ids.push_back(layout.outputLampIds[k]);
    ids.insert(ids.end(), layout.bottomIds.begin(), layout.bottomIds.end());
    return ids;
}

// Runs for every family, checking the id count, that no id is repeated, and that a widget exists
// behind each id.
TEST_F(PanelTest, EveryModelHasEveryControlOnceWithItsNumber)
{
    for (const PanelFamily& family : kPanelFamilies) {
        CDevicePanel panel(family.model);
        const PanelLayout& layout = panel.Layout();
        const std::vector<int> ids = AllIds(layout, family);
        const int perInput = 7, perOutput = 10;
        // Worked for 2 in / 4 out: the graph and routing controls give 2, the inputs give 2×8 =
        // 16, and the outputs give 4×11 = 44. That makes 62 plus the bottom row.
        EXPECT_EQ(ids.size(), size_t(2 + family.inputs * (perInput + 1) +
                                     family.outputs * (perOutput + 1) + kBottomButtons))
            << family.className;
        EXPECT_EQ(std::set<int>(ids.begin(), ids.end()).size(), ids.size()) << family.className;
        for (int id : ids)
            EXPECT_NE(panel.Control(id), nullptr) << family.className << " control " << id;
        // Channels the model lacks have no controls.
        if (family.outputs < 8) {
            // outputIds is indexed [column][channel] with room for eight channels. The first
            // channel past the model's count must be kNone.
            EXPECT_EQ(layout.outputIds[int(StripColumn::mute)][family.outputs], PanelLayout::kNone);
        }
    }
    // Numbers from the family table, one per model.
    EXPECT_NE(ControlAs<QPushButton>(&*std::make_unique<CQZ2_6View>(), 1418), nullptr);
    EXPECT_EQ(ControlAs<QPushButton>(&*std::make_unique<CQZ2_6View>(), 1414), nullptr);
    EXPECT_NE(ControlAs<CxSkinButton>(&*std::make_unique<CQZ3_6View>(), 1757), nullptr);
    EXPECT_NE(ControlAs<QPushButton>(&*std::make_unique<CQZ4_8View>(), 2007), nullptr);
}

TEST_F(PanelTest, ControlsStandWhereTheDialogResourcesPlaceThem)
{
    struct Place
    {
        int id, x, y, cx, cy;
    };
    // Dialog 130: 2 in/4 out. A size of 0 marks the skinned buttons of the bottom row.
    const Place places24[] = {
        {1000, 24, 53, 521, 138}, {1697, 221, 215, 46, 81}, {1045, 102, 22, 40, 10},
        {1046, 165, 22, 40, 10},  {1050, 289, 22, 35, 10},  {1053, 472, 22, 35, 10},
        {1330, 53, 217, 43, 9},   {1337, 471, 283, 43, 9},  {1004, 97, 239, 22, 10},
        {1006, 121, 239, 22, 10}, {1040, 146, 239, 22, 10}, {1008, 171, 239, 22, 10},
        {1010, 195, 239, 22, 10}, {2453, 272, 283, 22, 10}, {1014, 297, 283, 22, 10},
        {1044, 322, 283, 22, 10}, {1022, 347, 283, 22, 10}, {1026, 372, 283, 22, 10},
        {1018, 397, 283, 22, 10}, {1030, 422, 283, 22, 10}, {1034, 447, 283, 22, 10},
        {1125, 11, 316, 0, 0},    {1732, 71, 315, 0, 0},    {1199, 191, 316, 0, 0},
        {1739, 491, 316, 0, 0},
    };
    // Dialog 132: 4 in/8 out.
    const Place places48[] = {
        {1129, 21, 34, 526, 124}, {1351, 229, 172, 31, 142}, {1140, 22, 10, 28, 11},
        {1143, 163, 10, 28, 11},  {1151, 521, 10, 28, 11},   {1511, 177, 229, 24, 9},
        {1510, 178, 211, 24, 9},  {1515, 204, 229, 24, 9},   {2007, 264, 298, 24, 9},
        {1523, 290, 298, 24, 9},  {1555, 420, 298, 24, 9},   {1563, 446, 298, 24, 9},
        {1599, 472, 298, 43, 9},  {1190, 16, 324, 0, 0},     {1359, 496, 324, 0, 0},
    };
    // Places are in dialog units and are turned into pixels with the panel's own font. With a
    // different font the expected rectangles would move too.
    auto check = [](const CDevicePanel& panel, std::span<const Place> places) {
        const CDialogUnits units(panel.font());
        for (const Place& p : places) {
            QWidget* widget = panel.Control(p.id);
            ASSERT_NE(widget, nullptr) << p.id;
            const QRect expected = units.ToPixels(p.x, p.y, p.cx, p.cy);
            // A zero width marks a skinned button. Only its top-left comes from the resource, and
            // its size must equal bitmap 208's.
            if (p.cx == 0) // a skinned button takes its mask's size
                EXPECT_EQ(widget->geometry(), QRect(expected.topLeft(), BitmapResource(208).size()))
                    << p.id;
            else
                EXPECT_EQ(widget->geometry(), expected) << p.id;
        }
    };
    CQZ2_4View panel24;
    check(panel24, places24);
    // The whole panel is sized from the dialog's own extent, converted the same way as its
    // controls.
    EXPECT_EQ(panel24.size(), CDialogUnits(panel24.font()).ToPixels(0, 0, 566, 338).size());
    CQZ4_8View panel48;
    check(panel48, places48);
    EXPECT_EQ(panel48.size(), CDialogUnits(panel48.font()).ToPixels(0, 0, 567, 342).size());
    // Captions as the resources have them.
    EXPECT_EQ(Widget<CxSkinButton>(panel24, 1733)->text(), "Ch_Setup");
    EXPECT_EQ(Widget<CxSkinButton>(panel48, 1355)->text(), "Ch Setup");
    // The temporary panel bound to Widget's const reference lives until the end of the statement.
    EXPECT_EQ(Widget<CxSkinButton>(CQZ3_6View(), 1755)->text(), "Data DisPlay");
    EXPECT_EQ(Widget(panel48, 1524)->text(), "XOver");
}

// A fresh 2/4 panel, with no file loaded and no link, as the constructor leaves it.
TEST_F(PanelTest, ANewPanelShowsItsRecordsAllLampsLitAndDeviceZero)
{
    CQZ2_4View panel;
    const PanelLayout& l = panel.Layout();
    // The separators are full-width hyphens, hence fromUtf8 rather than a Latin-1 literal.
    EXPECT_EQ(panel.Title(), QString::fromUtf8("Device－0－NewProgram"));
    for (int side = 0; side < 2; ++side) {
        const bool input = side == 0;
        for (int k = 0; k < (input ? 2 : 4); ++k) {
            // Every lamp's colour, every name caption and every mute and polarity caption is
            // checked against the channel's record, for both inputs and all four outputs.
            const CAudio_Channel& record = panel.Data().Channel(input, k);
            auto* lamp =
                Widget<CXPStyleButton>(panel, input ? l.inputLampIds[k] : l.outputLampIds[k]);
            EXPECT_TRUE(lamp->Lit());
            const CurveColour c = record.CurveColourOf();
            EXPECT_EQ(lamp->LampColor(), QColor(c.red, c.green, c.blue));
            EXPECT_EQ(Widget(panel, l.Id(input, StripColumn::name, k))->text().toStdString(),
                      record.Name());
            QPushButton* mute = Widget(panel, l.Id(input, StripColumn::mute, k));
            EXPECT_EQ(mute->text(), "On");
            EXPECT_FALSE(mute->isChecked());
            EXPECT_EQ(Widget(panel, l.Id(input, StripColumn::polarity, k))->text(), "POL+");
        }
    }
    auto* connection = Widget<CxSkinButton>(panel, 1125);
    EXPECT_EQ(connection->text(), "Connection");
    EXPECT_EQ(connection->TextColor(), QColor(255, 255, 255));
    EXPECT_FALSE(panel.Logic().IsConnected());
    // A panel that was never connected still reports busy.
    EXPECT_TRUE(panel.Logic().IsBusy());
    // Output 1 takes input A by default: one routing line.
    auto* routing = Widget<COutSelLine>(panel, 1697);
    // Each of the 16 routing cells must mirror the record's source flags, not only the default
    // route.
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(routing->Route(k, i), panel.Data().Output(k).Source(i)) << k << i;
    // The password file is made in the current directory.
    EXPECT_TRUE(fs::exists(Path("sn.dia")));
}

// Channel numbers are one-based on screen and zero-based in the record: CH3 is Output(2) and CHB
// is Input(1).
TEST_F(PanelTest, MuteAndPolarityToggleTheRecordAndTheButton)
{
    CQZ2_4View panel;
    // A snapshot of the redraw count, used later to prove that mute and polarity do not redraw the
    // graph.
    const int redraws = panel.Graph()->RedrawCount();
    QPushButton* mute = Widget(panel, 1033); // CH3
    Click(panel, 1033);
    EXPECT_EQ(mute->text(), "Mute");
    EXPECT_TRUE(mute->isChecked());
    EXPECT_EQ(panel.Data().Output(2).On(), 0);
    EXPECT_TRUE(panel.Data().Output(2).ParamsChanged());
    Click(panel, 1033);
    EXPECT_EQ(mute->text(), "On");
    EXPECT_FALSE(mute->isChecked());
    EXPECT_EQ(panel.Data().Output(2).On(), 1);

    Click(panel, 1040); // POL of CHB
    EXPECT_EQ(Widget(panel, 1040)->text(), "POL-");
    EXPECT_EQ(panel.Data().Input(1).Polarity(), 0);
    Click(panel, 1040);
    EXPECT_EQ(Widget(panel, 1040)->text(), "POL+");
    EXPECT_EQ(panel.Data().Input(1).Polarity(), 1);
    EXPECT_EQ(panel.Graph()->RedrawCount(), redraws); // the curves do not change
    // Nothing is queued while disconnected.
    EXPECT_EQ(panel.Logic().Link().QueueCount(), 0);
}

// With no equaliser open, the CH2 lamp toggles Output(1).Shown() and redraws the graph.
TEST_F(PanelTest, WithNoEditorALampSwitchesItsChannelsCurve)
{
    CQZ2_4View panel;
    auto* lamp = Widget<CXPStyleButton>(panel, 1051); // CH2
    const int redraws = panel.Graph()->RedrawCount();
    Click(panel, 1051);
    EXPECT_FALSE(lamp->Lit());
    EXPECT_GT(panel.Graph()->RedrawCount(), redraws);
    EXPECT_EQ(panel.Data().Output(1).Shown(), 0);
    Click(panel, 1051);
    EXPECT_TRUE(lamp->Lit());
    EXPECT_EQ(panel.Data().Output(1).Shown(), 1);
}

// While an equaliser is open, the lamps edit the edited channel's overlay flags instead of the
// channels' own shown flags.
TEST_F(PanelTest, WhileAnEqualiserIsOpenTheLampsChooseItsOverlays)
{
    UseTestEditors();
    CQZ2_4View panel;
    Click(panel, 1024); // output EQ of CH2
    CTestEditor* eq = EditorOf(panel, EditorSlot::outputEq);
    ASSERT_NE(eq, nullptr);
    EXPECT_TRUE(eq->Window()->isVisible());
    // The editor gets the panel's stored context itself. Here that is output, channel index 1,
    // page 1, device "0".
    EXPECT_EQ(eq->m_pRequest, &panel.Context(EditorSlot::outputEq));
    EXPECT_EQ(panel.Context(EditorSlot::outputEq).m_bInput, 0);
    EXPECT_EQ(panel.Context(EditorSlot::outputEq).m_nChannel, 1);
    EXPECT_EQ(panel.Context(EditorSlot::outputEq).m_nPage, 1);
    EXPECT_EQ(panel.Context(EditorSlot::outputEq).m_strDevice, "0");

    const CAudio_OutData& ch2 = panel.Data().Output(1);
    auto* lampCh2 = Widget<CXPStyleButton>(panel, 1051);
    // Clicking the lamp of the channel being edited changes neither the lamp nor Shown.
    Click(panel, 1051); // the edited channel: nothing
    EXPECT_TRUE(lampCh2->Lit());
    EXPECT_EQ(ch2.Shown(), 1);

    // The lamps now show CH2's overlay flags: CHA is dark, and CH2 stays lit.
    panel.LampsFromOverlay(EditorSlot::outputEq);
    auto* lampA = Widget<CXPStyleButton>(panel, 1045);
    EXPECT_FALSE(lampA->Lit());
    EXPECT_TRUE(lampCh2->Lit());
    Click(panel, 1045); // CHA joins CH2's graph
    EXPECT_TRUE(lampA->Lit());
    EXPECT_EQ(ch2.Overlay(0), 1);
    Click(panel, 1053); // CH4: CH2's overlay flag, not CH4's own curve
    // Overlay places put inputs at 0 to 3 and outputs from 4 on, whatever the model's input count.
    // So CH4 is 4 + 3 = 7.
    EXPECT_EQ(ch2.Overlay(4 + 3), 1);
    EXPECT_EQ(panel.Data().Output(3).Shown(), 1);
    EXPECT_TRUE(Widget<CXPStyleButton>(panel, 1053)->Lit());

    // The crossover editor of CH1 closes the equaliser first; its lamps follow.
    Click(panel, 1015);
    // The equaliser is closed, not destroyed. Its slot survives, which is why the same object
    // comes back at 531 with m_nTaken at 2.
    EXPECT_FALSE(eq->Window()->isVisible());
    EXPECT_EQ(eq->m_nClosed, 1);
    CTestEditor* xover = EditorOf(panel, EditorSlot::xover);
    ASSERT_NE(xover, nullptr);
    EXPECT_EQ(xover->Window()->windowTitle(), "XOver");
    EXPECT_EQ(panel.Context(EditorSlot::xover).m_nChannel, 0);
    // Input EQ closes the crossover editor; the same equaliser window comes back later.
    Click(panel, 1009);
    EXPECT_FALSE(xover->Window()->isVisible());
    Click(panel, 1026);
    EXPECT_EQ(EditorOf(panel, EditorSlot::outputEq), eq);
    EXPECT_EQ(eq->m_nTaken, 2);
    EXPECT_EQ(panel.Context(EditorSlot::outputEq).m_nChannel, 3);
}

// Gain and delay share one slot and one window; a second click only changes the request.
TEST_F(PanelTest, TheGainDelayWindowSwitchesChannelAndPageAndStaysShutDuringTones)
{
    UseTestEditors();
    CQZ2_4View panel;
    Click(panel, 1005); // gain of CHA
    CTestEditor* gain = EditorOf(panel, EditorSlot::inputGain);
    ASSERT_NE(gain, nullptr);
    Click(panel, 1008); // delay of CHB: the same window
    EXPECT_EQ(EditorOf(panel, EditorSlot::inputGain), gain);
    const EditorRequest& context = panel.Context(EditorSlot::inputGain);
    EXPECT_EQ(context.m_bInput, 1);
    EXPECT_EQ(context.m_nChannel, 1);
    EXPECT_EQ(context.m_nPage, 1);
    EXPECT_EQ(context.m_nModel, 0);

    // A tone switches the inputs off: the window closes and their strips are disabled.
    panel.Logic().SetGenerator(CAudio_Data::kGenTypeTone);
    // Switching the generator to a tone destroys the input gain editor outright, because that slot
    // does not survive closing.
    EXPECT_EQ(panel.Editor(EditorSlot::inputGain), nullptr);
    for (int id : {1001, 1003, 1005, 1039, 1007, 1009, 1004, 1010})
        EXPECT_FALSE(Widget(panel, id)->isEnabled()) << id;
    // A control outside the input strips stays enabled.
    EXPECT_TRUE(Widget(panel, 1011)->isEnabled());
    // Opening directly while the tone runs is refused, not only the button click.
    panel.OpenEditor(EditorSlot::inputGain, true, 0, 0); // reached anyway: nothing
    EXPECT_EQ(panel.Editor(EditorSlot::inputGain), nullptr);
    panel.Logic().SetGenerator(0);
    EXPECT_TRUE(Widget(panel, 1005)->isEnabled());
}

// Each hook captures its button number by value, so `opened` records the order in which the
// dialogs were reached.
TEST_F(PanelTest, BottomRowButtonsCloseWhatTheirDialogsNeedClosedAndReset)
{
    UseTestEditors();
    CQZ2_4View panel;
    std::vector<BottomButton> opened;
    for (int b = 1; b < kBottomButtons; ++b)
        Hooks().bottomDialogs[b] = [&opened, b, &panel](CDevicePanel& from) {
            EXPECT_EQ(&from, &panel);
            opened.push_back(static_cast<BottomButton>(b));
        };
    // Opens one editor of each kind: input gain, input EQ and the output mixer.
    auto openAll = [&] {
        Click(panel, 1005); // input gain
        Click(panel, 1009); // input EQ
        Click(panel, 2450); // output (mixer)
    };
    openAll();
    Click(panel, 1199); // "Signal Gen": the input editors close, the output editor stays
    EXPECT_EQ(panel.Editor(EditorSlot::inputGain), nullptr);
    EXPECT_FALSE(EditorOf(panel, EditorSlot::inputEq)->Window()->isVisible());
    EXPECT_NE(panel.Editor(EditorSlot::output), nullptr);
    Click(panel, 1733); // "Ch_Setup": nothing closes
    EXPECT_NE(panel.Editor(EditorSlot::output), nullptr);
    // "Program" closes even the output editor that "Signal Gen" and "Ch_Setup" left open.
    Click(panel, 1732); // "Program": every editor closes
    EXPECT_EQ(panel.Editor(EditorSlot::output), nullptr);
    openAll();
    Click(panel, 1734); // "Copy"
    EXPECT_EQ(panel.Editor(EditorSlot::output), nullptr);
    EXPECT_EQ(panel.Editor(EditorSlot::inputGain), nullptr);
    for (int id : {1735, 1738, 1737, 1739})
        Click(panel, id);
    const std::vector<BottomButton> expected = {BottomButton::signalGen,   BottomButton::chSetup,
                                                BottomButton::program,     BottomButton::copy,
                                                BottomButton::allProgram,  BottomButton::password,
                                                BottomButton::dataDisplay, BottomButton::device};
    EXPECT_EQ(opened, expected);
    // Without a hook nothing opens and nothing breaks.
    Hooks().bottomDialogs = {};
    Click(panel, 1737);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(PanelTest, LevelsReachTheMetersOfTheirChannels)
{
    // i % 9 gives 0 to 8 and then 0 to 2. So output 7 of a 4/8 panel reads levels[11] = 2.
    std::array<int, 12> levels{};
    for (int i = 0; i < 12; ++i)
        levels[i] = i % 9; // bar values 0 to 8
    for (const PanelFamily& family : kPanelFamilies) {
        CDevicePanel panel(family.model);
        const PanelLayout& l = panel.Layout();
        panel.ShowLevels(levels);
        // Input meters read levels[k] directly. Each expected segment count comes from the same
        // mapping the lamp uses.
        for (int k = 0; k < family.inputs; ++k)
            EXPECT_EQ(Widget<CSLamp>(panel, l.Id(true, StripColumn::meter, k))->Lit(),
                      *CSLamp::SegmentsForLevel(levels[k]))
                << family.className << " input " << k;
        // Outputs from place 4 whatever the model's inputs.
        for (int j = 0; j < family.outputs; ++j)
            EXPECT_EQ(Widget<CSLamp>(panel, l.Id(false, StripColumn::meter, j))->Lit(),
                      *CSLamp::SegmentsForLevel(levels[4 + j]))
                << family.className << " output " << j;
    }
}

// Saves a parameter file from a separate document and opens it in a panel that has no link.
TEST_F(PanelTest, OpeningAParameterFileWhileDisconnectedShowsItAndSendsNothing)
{
    CTarnQZLinkDoc other;
    other.Data().Output(2).SetOn(0);
    other.Data().Input(1).SetPolarity(0);
    other.Data().Output(3).SetName("Sub");
    // Sources is a bit mask: 0x3 sets bits 0 and 1, so output 1 takes inputs A and B, and Route(0,
    // 1) must be true.
    other.Data().Output(0).SetSources(0x3);
    ASSERT_EQ(other.SaveParameterFile(Path("hall.dia24"), "Hall"), CTarnQZLinkDoc::FileStatus::ok);

    CQZ2_4View panel;
    std::vector<FileDialogRequest> asked;
    SetFileDialogHandler([&](const FileDialogRequest& request) {
        asked.push_back(request);
        return std::optional<std::string>(Path("hall.dia24"));
    });
    // Darkening CH2 first shows that opening the file refreshes the lamps from the loaded record.
    Click(panel, 1051); // a dark lamp lights again with the refresh
    EXPECT_TRUE(panel.OnCommand(CDevicePanel::kCommandOpen));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_FALSE(asked[0].save);
    // The dialog starts in the test's directory and offers the model's own extension first.
    EXPECT_EQ(asked[0].directory, dir.path().toStdString());
    EXPECT_EQ(asked[0].filter, "All files (*.dia24);;Parameter files of every model (*.dia24 "
                               "*.dia26 *.dia36 *.dia48)");
    EXPECT_EQ(panel.Title(), QString::fromUtf8("Device－0－Hall"));
    EXPECT_EQ(Widget(panel, 1033)->text(), "Mute");
    EXPECT_EQ(Widget(panel, 1040)->text(), "POL-");
    EXPECT_EQ(Widget(panel, 1038)->text(), "Sub");
    EXPECT_TRUE(Widget<COutSelLine>(panel, 1697)->Route(0, 1));
    EXPECT_TRUE(Widget<CXPStyleButton>(panel, 1051)->Lit());
    // Loading resets the program number to 0 and, with no link, puts nothing in the send queue.
    EXPECT_EQ(panel.State().m_nProgram, 0);
    EXPECT_EQ(panel.Logic().Link().QueueCount(), 0);
    EXPECT_TRUE(boxes.Messages().empty());
}

// The dialog returns a name with no extension, and the model's suffix is added.
TEST_F(PanelTest, SavingWithoutExtensionAppendsTheModelsAndNamesTheProgram)
{
    CQZ2_4View panel;
    std::vector<FileDialogRequest> asked;
    SetFileDialogHandler([&](const FileDialogRequest& request) {
        asked.push_back(request);
        return std::optional<std::string>(Path("show"));
    });
    EXPECT_TRUE(panel.OnCommand(CDevicePanel::kCommandSave));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    // The suffix also goes to the dialog, so a replace question is asked about the real file name.
    EXPECT_EQ(asked[0].defaultSuffix, "dia24"); // the dialog's replace question sees it
    ASSERT_TRUE(fs::exists(Path("show.dia24")));
    CTarnQZLinkDoc loaded;
    ASSERT_EQ(loaded.LoadParameterFile(Path("show.dia24")), CTarnQZLinkDoc::FileStatus::ok);
    // The saved program takes the file's stem as its name. The panel's own title keeps
    // "NewProgram".
    EXPECT_EQ(loaded.Data().Name(), "show");
    EXPECT_EQ(panel.Title(), QString::fromUtf8("Device－0－NewProgram"));
    // Another panel's commands are not this one's.
    EXPECT_FALSE(panel.OnCommand(57602));
}

// Editors and data records belong to one panel each, even for the same model. A click in one panel
// must leave the other unchanged.
TEST_F(PanelTest, TwoPanelsOfOneModelShareNothing)
{
    UseTestEditors();
    CQZ4_8View first, second;
    Click(first, 1540); // CH1's equaliser in the first panel
    EXPECT_NE(first.Editor(EditorSlot::outputEq), nullptr);
    EXPECT_EQ(second.Editor(EditorSlot::outputEq), nullptr);
    Click(first, 1556); // mute of CH1
    EXPECT_EQ(first.Data().Output(0).On(), 0);
    EXPECT_EQ(second.Data().Output(0).On(), 1);
    EXPECT_EQ(Widget(second, 1556)->text(), "On");
}

} // namespace

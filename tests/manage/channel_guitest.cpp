/*
 * Checks the copy and channel setup dialogs against a model 0 panel and a model 3 panel, and
 * against a connected simulated processor. Channel lists, defaults, hidden controls and name
 * limits are all read back from the dialog widgets. A copy is traced into the processor's frame
 * log, the panel's buttons and the simulated program. Enter and Escape are checked to leave both
 * dialogs open.
 */
#include "manage/CHSetupDlg.h"
#include "manage/CopyDlg.h"
#include "manage/ManageRig.h"
#include "model/Audio_Data.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace manage_test {
namespace {

// Reads the caption of a panel control; the id must name a button control.
QString ButtonText(const CDevicePanel& panel, int id)
{
    return qobject_cast<QAbstractButton*>(panel.Control(id))->text();
}

TEST_F(ManageTest, CopyDialogListsTheModelsChannels)
{
    struct Case
    {
        int model;
        QStringList inputs, outputs;
    };
    // Model 0 has two inputs and four outputs; model 3 has four inputs and eight outputs.
    const Case cases[] = {
        {0, {"CHA", "CHB"}, {"CH1", "CH2", "CH3", "CH4"}},
        {3, {"CHA", "CHB", "CHC", "CHD"}, {"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"}},
    };
    auto items = [](const QComboBox* box) {
        QStringList texts;
        for (int i = 0; i < box->count(); ++i)
            texts << box->itemText(i);
        return texts;
    };
    for (const Case& c : cases) {
        CDevicePanel panel(c.model);
        CCopyDlg dlg(panel);
        for (int id : {CCopyDlg::IDC_INPUT_SOURCE, CCopyDlg::IDC_INPUT_DESTINATION})
            EXPECT_EQ(items(dlg.ControlAs<QComboBox>(id)), c.inputs) << c.model;
        for (int id : {CCopyDlg::IDC_OUTPUT_SOURCE, CCopyDlg::IDC_OUTPUT_DESTINATION})
            EXPECT_EQ(items(dlg.ControlAs<QComboBox>(id)), c.outputs) << c.model;
        // A new copy dialog defaults to copying the first channel onto the second.
        EXPECT_EQ(dlg.ControlAs<QComboBox>(CCopyDlg::IDC_INPUT_SOURCE)->currentIndex(), 0);
        EXPECT_EQ(dlg.ControlAs<QComboBox>(CCopyDlg::IDC_OUTPUT_DESTINATION)->currentIndex(), 1);
    }
}

TEST_F(ManageTest, CopyingCh2OntoCh4SendsCh4Once)
{
    CSimProcessor sim(0);
    PackedProgram state = sim.Program(0);
    // Naming and muting CH2 makes the copy visible in the panel and in the simulated program.
    state.m_outputs[1].m_strName = "Kick";
    state.m_outputs[1].m_bOn = 0;
    sim.SetProgram(0, state);
    auto panel = Connect(sim);
    CCopyDlg dlg(*panel);
    dlg.show();
    dlg.ControlAs<QComboBox>(CCopyDlg::IDC_OUTPUT_SOURCE)->setCurrentIndex(1);
    dlg.ControlAs<QComboBox>(CCopyDlg::IDC_OUTPUT_DESTINATION)->setCurrentIndex(3);
    // Only frames logged after this mark are compared, so the connection traffic is left out.
    const size_t from = sim.FrameLog().size();
    dlg.ControlAs<QPushButton>(CCopyDlg::IDC_COPY_OUTPUT)->click();
    Settle(*panel);
    // Copying CH2 onto CH4 writes output index 3 of program 0 once and writes nothing for the
    // source.
    EXPECT_EQ(Received(sim, from), (std::vector<Seen>{{kWrite, 0, kKindOutput, 3}}));
    EXPECT_EQ(ButtonText(*panel, 1038), "Kick");
    EXPECT_EQ(ButtonText(*panel, 1034), "Mute");
    EXPECT_EQ(sim.Program(0).m_outputs[3].m_strName, "Kick");
    EXPECT_EQ(sim.Program(0).m_outputs[3].m_bOn, 0);

    // Enter and Escape leave the dialog open.
    QTest::keyClick(&dlg, Qt::Key_Return);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(ManageTest, ChSetupShowsTheModelsChannelsAndEnterCommitsTheName)
{
    CDevicePanel panel(0);
    CCHSetupDlg dlg(panel);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    struct Edit
    {
        int id;
        bool shown;
    };
    // Inputs use ids 1151 to 1154 and outputs 1155 to 1162; model 0 shows two inputs and four
    // outputs.
    const Edit edits[] = {{1151, true}, {1152, true}, {1153, false}, {1154, false},
                          {1155, true}, {1158, true}, {1159, false}, {1162, false}};
    for (const Edit& e : edits) {
        EXPECT_EQ(dlg.Control(e.id)->isVisible(), e.shown) << e.id;
        // For the first four ids the label is the edit id plus 20, for the rest plus 8: 1152 maps
        // to 1172 and 1155 maps to 1163.
        EXPECT_EQ(dlg.Control(e.id - 1151 < 4 ? e.id + 20 : e.id + 8)->isVisible(), e.shown)
            << "label of " << e.id;
    }
    auto* ch1 = dlg.ControlAs<QLineEdit>(CCHSetupDlg::IDC_OUTPUT_NAME);
    EXPECT_EQ(ch1->text(), QString::fromStdString(panel.Data().Output(0).Name()));
    // Clears the flag so the later check shows that Enter set it.
    panel.Data().Output(0).SetNameChanged(0);

    ch1->setFocus();
    ch1->selectAll();
    // "Lead Vox" is cut to six characters, "Lead V", which also appears on the CH1 button 1035.
    QTest::keyClicks(ch1, "Lead Vox"); // six characters fit
    QTest::keyClick(ch1, Qt::Key_Return);
    EXPECT_EQ(ch1->text(), "Lead V");
    EXPECT_EQ(ButtonText(panel, 1035), "Lead V");
    EXPECT_EQ(panel.Data().Output(0).Name(), "Lead V");
    EXPECT_TRUE(panel.Data().Output(0).NameChanged());
    EXPECT_TRUE(dlg.isVisible());

    // An edit left unchanged sets nothing when it loses the focus.
    panel.Data().Input(0).SetNameChanged(0);
    dlg.ControlAs<QLineEdit>(CCHSetupDlg::IDC_INPUT_NAME)->setFocus();
    // Escape neither closes the dialog nor, with the text unchanged, marks the input name as
    // changed.
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(panel.Data().Input(0).NameChanged());
    EXPECT_TRUE(dlg.isVisible());
}

} // namespace
} // namespace manage_test

/*
 * Checks the user and factory program dialog and the all-program upload against a bare panel or a
 * connected simulated processor. The helpers reach the list, number label and name edit of either
 * group, and click rows through the table viewport as a mouse would. Store, recall and delete are
 * traced through the frame log, the panel's program names and current program, the simulated
 * programs and the window titles. The radio buttons of each group decide whether OK stores or
 * recalls.
 */
#include "manage/AllProgramDlg.h"
#include "manage/ManageRig.h"
#include "manage/ProgramDlg.h"
#include "model/Audio_Data.h"
#include "platform/FileDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include <filesystem>

namespace manage_test {
namespace {

using D = CProgramDlg;

QTableWidget* List(const D& dlg, bool factory)
{
    return dlg.ControlAs<QTableWidget>(factory ? D::IDC_FACTORY_LIST : D::IDC_USER_LIST);
}

QString Number(const D& dlg, bool factory)
{
    return dlg.ControlAs<QLabel>(factory ? D::IDC_FACTORY_NUMBER : D::IDC_USER_NUMBER)->text();
}

QLineEdit* NameEdit(const D& dlg, bool factory)
{
    return dlg.ControlAs<QLineEdit>(factory ? D::IDC_FACTORY_NAME : D::IDC_USER_NAME);
}

// Clicks the centre of the row's name cell in the viewport, so the dialog's own click handling
// runs.
void ClickRow(const D& dlg, bool factory, int row)
{
    QTableWidget* list = List(dlg, factory);
    const QRect cell = list->visualItemRect(list->item(row, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

void Click(const D& dlg, int id)
{
    dlg.ControlAs<QAbstractButton>(id)->click();
}

// The user count splits the lists; the current program chooses the selection and the title,
// with the split at 10 whatever the count.
TEST_F(ManageTest, ProgramDialogOpensWithTheListsSplitAndTheCurrentProgramSelected)
{
    struct Case
    {
        int users, current;
        const char* title;
        int user, factory;
    };
    // With 20 users and current 11, the title says Factory and the factory label shows 11, even
    // though the factory list starts at 21.
    const Case cases[] = {
        {20, 0, "Current Program:Live", 1, 21},      {10, 0, "Current Program:Live", 1, 11},
        {20, 7, "User Program:Live(7)", 7, 21},      {20, 11, "Factory Program:Live(11)", 1, 11},
        {20, 15, "Factory Program:Live(15)", 1, 15}, {10, 30, "Factory Program:Live(30)", 1, 30},
    };
    CDevicePanel panel(0);
    // Names P1 to P30 let each name edit be checked as "P" plus its number.
    for (int p = 1; p <= 30; ++p)
        panel.Logic().ProgramNames()[static_cast<size_t>(p)] = "P" + std::to_string(p);
    panel.Data().SetName("Live");
    for (const Case& c : cases) {
        panel.Data().SetUserPrograms(c.users);
        panel.State().m_nProgram = c.current;
        D dlg(panel);
        SCOPED_TRACE("users " + std::to_string(c.users) + " current " + std::to_string(c.current));
        EXPECT_EQ(List(dlg, false)->rowCount(), c.users);
        EXPECT_EQ(List(dlg, true)->rowCount(), 30 - c.users);
        EXPECT_EQ(List(dlg, false)->item(0, 0)->text(), "1");
        EXPECT_EQ(List(dlg, true)->item(0, 0)->text(), QString::number(c.users + 1));
        // With users user programs, the factory list has 30 - users rows, and its last row, 29 -
        // users, holds program 30.
        EXPECT_EQ(List(dlg, true)->item(29 - c.users, 1)->text(), "P30");
        EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(Number(dlg, false), QString::number(c.user));
        EXPECT_EQ(Number(dlg, true), QString::number(c.factory));
        EXPECT_EQ(NameEdit(dlg, false)->text(), "P" + QString::number(c.user));
        EXPECT_EQ(NameEdit(dlg, true)->text(), "P" + QString::number(c.factory));
        EXPECT_TRUE(NameEdit(dlg, false)->isReadOnly());
        EXPECT_TRUE(NameEdit(dlg, true)->isReadOnly());
    }
}

TEST_F(ManageTest, RowClicksAndRadiosChooseTheProgramAndTheEditMode)
{
    CDevicePanel panel(0);
    panel.Data().SetUserPrograms(10);
    panel.Logic().ProgramNames()[4] = "Four";
    panel.Logic().ProgramNames()[13] = "Thirteen";
    D dlg(panel);
    ClickRow(dlg, false, 3);
    // With 10 user programs, user row 3 is program 4 and factory row 2 is program 13.
    ClickRow(dlg, true, 2);
    EXPECT_EQ(dlg.SelectedProgram(false), 4);
    EXPECT_EQ(Number(dlg, false), "4");
    EXPECT_EQ(NameEdit(dlg, false)->text(), "Four");
    EXPECT_EQ(dlg.SelectedProgram(true), 13);
    EXPECT_EQ(NameEdit(dlg, true)->text(), "Thirteen");

    // Store makes only the user name edit writable; the factory group keeps its own Recall choice.
    Click(dlg, D::IDC_USER_STORE);
    EXPECT_FALSE(NameEdit(dlg, false)->isReadOnly());
    EXPECT_TRUE(NameEdit(dlg, true)->isReadOnly()); // each group its own pair
    EXPECT_TRUE(dlg.ControlAs<QRadioButton>(D::IDC_FACTORY_RECALL)->isChecked());
    Click(dlg, D::IDC_USER_RECALL);
    EXPECT_TRUE(NameEdit(dlg, false)->isReadOnly());

    // Not connected: refused before anything changes.
    Click(dlg, D::IDC_USER_OK);
    Click(dlg, D::IDC_USER_DELETE);
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Please to Open COM-Port", "Please to Open COM-Port"}));
    EXPECT_EQ(panel.Logic().ProgramNames()[4], "Four");
}

TEST_F(ManageTest, StoreAndRecallReachTheProcessorInTheirOrder)
{
    CSimProcessor sim(0);
    auto panel = Connect(sim);
    const int p = 3;
    D dlg(*panel);
    ClickRow(dlg, false, p - 1);
    Click(dlg, D::IDC_USER_STORE);
    // The panel keeps all 15 characters, but the simulator's program name holds 14,
    // "ABCDEFGHIJKLMN".
    NameEdit(dlg, false)->setText("ABCDEFGHIJKLMNO"); // 15 characters, the edit's limit
    size_t from = sim.FrameLog().size();
    Click(dlg, D::IDC_USER_OK);
    Settle(*panel);

    // A store of program 3 writes system item 0, then outputs 0 to 3, then inputs 0 and 1, all
    // under program 3.
    std::vector<Seen> store = {{kWrite, p, kKindSystem, 0}};
    for (int k = 0; k < 4; ++k)
        store.push_back({kWrite, p, kKindOutput, k});
    for (int i = 0; i < 2; ++i)
        store.push_back({kWrite, p, kKindInput, i});
    EXPECT_EQ(Received(sim, from), store);
    EXPECT_EQ(panel->Logic().ProgramNames()[p], "ABCDEFGHIJKLMNO");
    EXPECT_EQ(List(dlg, false)->item(p - 1, 1)->text(), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(sim.Program(p).m_strName, "ABCDEFGHIJKLMN");
    EXPECT_EQ(panel->State().m_nProgram, p);
    EXPECT_EQ(dlg.windowTitle(), "User Program:ABCDEFGHIJKLMNO(3)");
    // The panel title joins the device, its number and the program name with full-width hyphens.
    EXPECT_EQ(panel->Title(), QString::fromUtf8("Device－1－ABCDEFGHIJKLMNO"));

    // Reopened after the store: the stored program is selected.
    {
        D again(*panel);
        EXPECT_EQ(again.SelectedProgram(false), p);
        EXPECT_EQ(again.windowTitle(), "User Program:ABCDEFGHIJKLMNO(3)");
    }

    // The recall reads the inputs, then the outputs; its answers make the current program 0.
    Click(dlg, D::IDC_USER_RECALL);
    from = sim.FrameLog().size();
    const int recalled = panel->Logic().RecalledCount();
    Click(dlg, D::IDC_USER_OK);
    // Waits until the recall's answers have been counted, and only then settles the remaining
    // traffic.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panel->Logic().RecalledCount() > recalled; }, kWaitMs));
    Settle(*panel);
    std::vector<Seen> channels; // the recall's refresh also restates the generator
    // System frames are left out, because the recall's refresh also sends the generator.
    for (const Seen& s : Received(sim, from))
        if (s.kind != kKindSystem) channels.push_back(s);
    EXPECT_EQ(channels, (std::vector<Seen>{{kRead, p, kKindInput, 0},
                                           {kRead, p, kKindInput, 1},
                                           {kRead, p, kKindOutput, 0},
                                           {kRead, p, kKindOutput, 1},
                                           {kRead, p, kKindOutput, 2},
                                           {kRead, p, kKindOutput, 3}}));
    EXPECT_EQ(panel->State().m_nProgram, 0);
    D after(*panel);
    EXPECT_EQ(after.windowTitle(), "Current Program:ABCDEFGHIJKLMNO");

    // Leading blanks go, trailing ones stay.
    ClickRow(dlg, false, 3);
    Click(dlg, D::IDC_USER_STORE);
    NameEdit(dlg, false)->setText("  Trail ");
    Click(dlg, D::IDC_USER_OK);
    Settle(*panel);
    EXPECT_EQ(panel->Logic().ProgramNames()[4], "Trail ");
    EXPECT_EQ(sim.Program(4).m_strName, "Trail");
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(ManageTest, DeleteEmptiesTheNameAndBlankNamesAreRefused)
{
    CSimProcessor sim(0);
    PackedProgram five = sim.Program(5);
    five.m_strName = "Five";
    sim.SetProgram(5, five);
    auto panel = Connect(sim);
    ASSERT_EQ(panel->Logic().ProgramNames()[5], "Five");
    // Making 5 the current program lets the delete show how the current program is cleared.
    panel->State().m_nProgram = 5;
    D dlg(*panel);
    ASSERT_EQ(dlg.SelectedProgram(false), 5);

    // Delete has no question: the program in the number label goes, and with it the current one.
    Click(dlg, D::IDC_USER_DELETE);
    Settle(*panel);
    EXPECT_EQ(panel->State().m_nProgram, 0);
    EXPECT_EQ(dlg.windowTitle(), "Current Program:" + QString::fromStdString(panel->Data().Name()));
    EXPECT_EQ(List(dlg, false)->item(4, 1)->text(), "");
    EXPECT_EQ(NameEdit(dlg, false)->text(), "");
    EXPECT_EQ(panel->Logic().ProgramNames()[5], "");
    EXPECT_EQ(sim.Program(5).m_strName, "");

    // Deleting another program keeps the current one but shows the current title.
    panel->State().m_nProgram = 2;
    // Row 6 is program 7, so the current program 2 is kept.
    ClickRow(dlg, false, 6);
    Click(dlg, D::IDC_USER_DELETE);
    EXPECT_EQ(panel->State().m_nProgram, 2);
    EXPECT_TRUE(dlg.windowTitle().startsWith("Current Program:"));
    Settle(*panel);

    // A deleted program cannot be recalled; a name of blanks cannot be stored.
    const size_t from = sim.FrameLog().size();
    // Row 4 is the deleted program 5; its empty name refuses the recall before anything is sent.
    ClickRow(dlg, false, 4);
    Click(dlg, D::IDC_USER_OK);
    Click(dlg, D::IDC_USER_STORE);
    NameEdit(dlg, false)->setText("   ");
    Click(dlg, D::IDC_USER_OK);
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Program Name is not empty", "Program Name is not empty"}));
    Settle(*panel);
    EXPECT_TRUE(Received(sim, from).empty());
    EXPECT_EQ(panel->State().m_nProgram, 2);
}

// An upload reads all 30 programs, then asks for one save path and writes the bank to that path
// plus ".dat24".
TEST_F(ManageTest, UploadEndsWithOneSaveDialogAndTheDialogStaysOpen)
{
    CSimProcessor sim(0);
    PackedProgram twelve = sim.Program(12);
    twelve.m_outputs[1].m_nGain = 77;
    sim.SetProgram(12, twelve);
    auto panel = Connect(sim);
    std::vector<FileDialogRequest> requests;
    const std::string path = dir.filePath("bank").toStdString();
    // The handler records each request and answers with the path, so no real file dialog opens.
    SetFileDialogHandler([&](const FileDialogRequest& request) {
        requests.push_back(request);
        return std::optional<std::string>(path);
    });
    CAllProgramDlg dlg(*panel);
    dlg.show();
    dlg.ControlAs<QPushButton>(CAllProgramDlg::IDC_UPLOAD)->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return panel->Logic().LastProgramReceived() == 30; }, kWaitMs));
    Settle(*panel);
    // Resets the handler so later tests get no recorded path.
    SetFileDialogHandler({});
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].save);
    EXPECT_TRUE(std::filesystem::exists(path + ".dat24"));
    // The bank is zero-based: program 12 is entry 11 and carries the gain of 77 set in the
    // simulator.
    EXPECT_EQ(panel->Document().ProgramBank()[11].m_program.m_outputs[1].m_nGain, 77);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(boxes.Messages().empty());
}

} // namespace
} // namespace manage_test

/*
 * Drives the password dialog against a panel whose password lives in a file in the test directory.
 * The fixture fills the edits and presses the dialog's buttons, and it reads file permissions with
 * stat. Locking, unlocking and changing the password are traced through the message boxes shown,
 * the dialog's size and visibility, ProgramLock, and the panel's stored password. Two further
 * tests check that the password file and the settings file keep owner-only permissions, and that a
 * FIFO in the file's place is neither used nor written.
 */
#include "device/MasterPassword.h"
#include "device/PasswordFile.h"
#include "device/ProgramLock.h"
#include "manage/ManageRig.h"
#include "manage/PWEdit.h"
#include "manage/PassWordDlg.h"

#include <QPushButton>

#include <sys/stat.h>

namespace manage_test {
namespace {

using D = CPassWordDlg;

class PasswordTest : public ManageTest
{
protected:
    CPWEdit* Edit(int id) const { return dlg->ControlAs<CPWEdit>(id); }
    // Sets the text directly instead of typing it, so the edit's key filtering does not apply.
    void Type(int id, const QString& text)
    {
        Edit(id)->clear();
        Edit(id)->setText(text);
    }
    // The OK button both locks and unlocks, depending on the dialog's current state.
    void Lock(const QString& password)
    {
        Type(D::IDC_PASSWORD, password);
        dlg->ControlAs<QPushButton>(IDOK)->click();
    }
    void Change(const QString& oldPassword, const QString& newPassword, const QString& confirm)
    {
        Type(D::IDC_OLD, oldPassword);
        Type(D::IDC_NEW, newPassword);
        Type(D::IDC_CONFIRM, confirm);
        dlg->ControlAs<QPushButton>(D::IDC_CHANGE_OK)->click();
    }
    // Returns only the permission bits, for example 0600, or -1 when stat fails.
    static int Mode(const std::string& path)
    {
        struct stat st
        {};
        return ::stat(path.c_str(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }

    CDevicePanel panel{0};
    // Declared after panel, so the dialog is built on a panel that already exists.
    std::unique_ptr<D> dlg = std::make_unique<D>(panel);
};

TEST_F(PasswordTest, OpensNarrowAtItsPlaceAndWidensForTheChange)
{
    EXPECT_EQ(dlg->size(), D::kNarrow);
    EXPECT_EQ(dlg->pos(), D::kPosition);
    dlg->ControlAs<QPushButton>(D::IDC_MODIFY)->click();
    EXPECT_EQ(dlg->size(), D::kWide);
    // A correct change shrinks the dialog back to kNarrow and leaves it unlocked.
    Change(QString::fromLatin1(CPanelLogic::kDefaultPassword), "New1", "New1");
    EXPECT_EQ(dlg->size(), D::kNarrow);
    EXPECT_FALSE(dlg->IsLocked());
}

TEST_F(PasswordTest, TheMasterPasswordLocksAndUnlocksButChangesNothing)
{
    // After a change succeeds, the old-password edit is emptied.
    Change(QString::fromLatin1(CPanelLogic::kDefaultPassword), "Secret7", "Secret7");
    EXPECT_EQ(panel.Logic().Password(), "Secret7");
    EXPECT_TRUE(Edit(D::IDC_OLD)->text().isEmpty());

    // The master password is refused as the old password, and the mismatched confirmation "Othr"
    // is refused, so "Secret7" stays.
    Change(QString::fromLatin1(kDefaultMasterPassword), "Other", "Other");
    Change("Secret7", "Other", "Othr");
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Old_PassWord is error", "Confirm_PassWord is error"}));
    EXPECT_EQ(panel.Logic().Password(), "Secret7");
    EXPECT_EQ(Edit(D::IDC_NEW)->text(), "Other"); // only the confirmation is emptied
    EXPECT_TRUE(Edit(D::IDC_CONFIRM)->text().isEmpty());
    boxes.Clear();

    dlg->show();
    // With the default answer to the question, the master password locks the dialog and empties
    // the edit.
    Lock(QString::fromLatin1(kDefaultMasterPassword));
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Do you want to LockUp VRK?"});
    EXPECT_TRUE(dlg->IsLocked());
    EXPECT_TRUE(ProgramLock::IsLocked()) << "a remote page is read-only while locked";
    EXPECT_TRUE(Edit(D::IDC_PASSWORD)->text().isEmpty());
    // close() returns false while locked, and the dialog stays shown.
    EXPECT_FALSE(dlg->close()); // the title bar's close does nothing while locked
    EXPECT_TRUE(dlg->isVisible());
    Lock("secret7"); // case matters
    EXPECT_TRUE(dlg->IsLocked());
    EXPECT_EQ(Edit(D::IDC_PASSWORD)->text(), "secret7"); // a wrong entry stays
    // Unlocking with the master password hides the dialog with an Accepted result and lifts
    // ProgramLock.
    Lock(QString::fromLatin1(kDefaultMasterPassword));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(ProgramLock::IsLocked());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{"Do you want to LockUp VRK?", "PassWord error"}));

    // The settings hold the master password for their owner only.
    const QString file = CSettings().FileName();
    EXPECT_TRUE(file.startsWith(settingsDir.path()));
    EXPECT_EQ(Mode(file.toStdString()), 0600);
}

TEST_F(PasswordTest, AnEmptyMasterPasswordIsNone)
{
    {
        CSettings settings;
        settings.SetValue(QString::fromLatin1(kMasterPasswordKey), QString());
    }
    Lock(QString());
    Lock(QString::fromLatin1(kDefaultMasterPassword));
    // An empty stored master password matches nothing, neither an empty entry nor the default
    // master password.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"PassWord error", "PassWord error"}));
    EXPECT_FALSE(dlg->IsLocked());
}

TEST_F(PasswordTest, CancellingTheQuestionEmptiesTheEditAndStaysUnlocked)
{
    // The question is answered with Cancel, so the password is checked but no lock follows.
    boxes.SetAnswer(IDANSWER_CANCEL);
    dlg->show();
    Lock(QString::fromLatin1(CPanelLogic::kDefaultPassword));
    EXPECT_FALSE(dlg->IsLocked());
    EXPECT_TRUE(Edit(D::IDC_PASSWORD)->text().isEmpty());
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->close()); // unlocked, the close box closes
}

TEST_F(PasswordTest, EditsTakeOnlyLettersAndDigitsUpToEight)
{
    for (int id : {D::IDC_PASSWORD, D::IDC_OLD, D::IDC_NEW, D::IDC_CONFIRM}) {
        CPWEdit* edit = Edit(id);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        // Dropping "-", " ", "_" and "." leaves "abc1Z23456789", and the eight-character limit
        // cuts it to "abc1Z234".
        QTest::keyClicks(edit, "a-b c_1.Z23456789");
        EXPECT_EQ(edit->text(), "abc1Z234") << id;
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), "abc1Z23") << id;
    }
}

TEST_F(PasswordTest, EnterRunsTheFocusedButtonOrMovesOnAndEscapeDoesNothing)
{
    dlg->ShowChangePart(true);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    Edit(D::IDC_PASSWORD)->setFocus();
    // Enter in a password edit moves the focus on without pressing OK, so no message appears.
    QTest::keyClick(Edit(D::IDC_PASSWORD), Qt::Key_Return);
    EXPECT_NE(dlg->focusWidget(), Edit(D::IDC_PASSWORD)); // moved on, nothing run
    EXPECT_TRUE(boxes.Messages().empty());
    QTest::keyClick(dlg->focusWidget(), Qt::Key_Escape);
    QTest::keyClick(dlg->focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(dlg->isVisible());

    Type(D::IDC_PASSWORD, "wrong");
    QWidget* ok = dlg->Control(IDOK);
    ok->setFocus();
    // Enter on a focused button presses it: a wrong password gives "PassWord error".
    QTest::keyClick(ok, Qt::Key_Return);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"PassWord error"});

    Type(D::IDC_OLD, "bad");
    QWidget* changeOk = dlg->Control(D::IDC_CHANGE_OK);
    changeOk->setFocus();
    // The keypad Enter works like Return on the change button.
    QTest::keyClick(changeOk, Qt::Key_Enter);
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"PassWord error", "Old_PassWord is error"}));
}

TEST_F(PasswordTest, AChangedPasswordOutlivesTheProgramInItsOwnerOnlyFile)
{
    const std::string path = panel.Logic().PasswordPath();
    // The password file is sn.dia in the test directory; it starts with the default password and
    // mode 0600.
    EXPECT_EQ(path, (dir.path() + "/sn.dia").toStdString());
    EXPECT_EQ(ReadPasswordFile(path), std::optional<std::string>(CPanelLogic::kDefaultPassword));
    EXPECT_EQ(Mode(path), 0600);
    Change(QString::fromLatin1(CPanelLogic::kDefaultPassword), "Xy9", "Xy9");

    // A panel built later reads the changed password from the same file, and the mode is still
    // 0600.
    CDevicePanel restarted(3); // a panel made later in the same directory
    EXPECT_EQ(restarted.Logic().Password(), "Xy9");
    EXPECT_EQ(Mode(path), 0600);
}

// A FIFO named sn.dia neither holds a panel up while it opens nor is written to: the default
// password is in force, the operator is told once, and a new password cannot take its place.
TEST_F(PasswordTest, APanelOpensOverAFifoNamedLikeThePasswordFile)
{
    const std::string path = panel.Logic().PasswordPath();
    // The panel already made the regular file, so it is removed before the FIFO takes its name.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::string notice = "The password file " + path +
                               " cannot be used (Is not a regular file); the default password is "
                               "in force until a new one is set";

    // Two panels are opened, yet only one notice is expected.
    CDevicePanel opened(3);
    CDevicePanel another(0);
    EXPECT_EQ(opened.Logic().Password(), CPanelLogic::kDefaultPassword);
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{notice});

    D change(opened);
    change.ControlAs<CPWEdit>(D::IDC_OLD)->setText(CPanelLogic::kDefaultPassword);
    change.ControlAs<CPWEdit>(D::IDC_NEW)->setText("Abc");
    change.ControlAs<CPWEdit>(D::IDC_CONFIRM)->setText("Abc");
    change.ControlAs<QPushButton>(D::IDC_CHANGE_OK)->click();
    EXPECT_EQ(boxes.Texts(),
              (std::vector<std::string>{notice, "PassWord file write error\nCannot write " + path +
                                                    ": Is not a regular file"}));
    struct stat info
    {};
    // lstat shows that the path is still a FIFO after the failed change.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

} // namespace
} // namespace manage_test

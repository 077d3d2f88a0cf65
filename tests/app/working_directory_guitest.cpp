// The working directory of a desktop start: VRK_DIR or ~/VRK, created on the first start with
// the program's icon, and the same directory (and so the same password file) every time.
#include "app/WorkingDirectory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh temporary root that holds data/QzDrive.ico, the icon that
// EnterWorkingDirectory is expected to copy. The tests change the current directory, VRK_DIR and
// HOME, so all three are saved here first and put back in TearDown.
class WorkingDirectory : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        previousDir = QDir::currentPath();
        // qgetenv gives a null QByteArray for an unset variable. Restore uses that null to tell a
        // variable that was absent from one that was set to an empty value.
        previousVrkDir = qgetenv("VRK_DIR");
        previousHome = qgetenv("HOME");
        QDir().mkpath(root.filePath("data"));
        QFile icon(root.filePath("data/QzDrive.ico"));
        ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
        icon.write("icon");
    }
    void TearDown() override
    {
        QDir::setCurrent(previousDir);
        Restore("VRK_DIR", previousVrkDir);
        Restore("HOME", previousHome);
    }
    static void Restore(const char* name, const QByteArray& value)
    {
        // A variable that was absent before the test is removed again rather than set to an empty
        // string. An empty VRK_DIR is not the same state in general, even though it gives the same
        // directory below.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // canonicalPath resolves symbolic links, so the comparisons hold even when the temporary
    // directory's path runs through a link.
    QString Current() const { return QDir::current().canonicalPath(); }

    QTemporaryDir root;
    QString previousDir;
    QByteArray previousVrkDir, previousHome;
};

TEST_F(WorkingDirectory, VrkDirOrHomeVrk)
{
    qputenv("HOME", root.path().toLocal8Bit());
    qunsetenv("VRK_DIR");
    // An unset VRK_DIR and an empty one both fall back to HOME/VRK. A non-empty VRK_DIR is taken
    // as it stands.
    EXPECT_EQ(DesktopWorkingDirectory(), root.filePath("VRK"));
    qputenv("VRK_DIR", "");
    EXPECT_EQ(DesktopWorkingDirectory(), root.filePath("VRK"));
    qputenv("VRK_DIR", root.filePath("elsewhere").toLocal8Bit());
    EXPECT_EQ(DesktopWorkingDirectory(), root.filePath("elsewhere"));
}

TEST_F(WorkingDirectory, CreatedOnTheFirstStartWithTheIconAndKeptAfterwards)
{
    // Neither home nor home/user exists yet, so entering this path requires creating its parents
    // as well.
    const QString dir = root.filePath("home/user/VRK");
    QString error;
    ASSERT_TRUE(EnterWorkingDirectory(dir, root.filePath("data"), &error)) << error.toStdString();
    EXPECT_EQ(Current(), QDir(dir).canonicalPath());
    QFile icon(QDir(dir).filePath("QzDrive.ico"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_EQ(icon.readAll(), "icon");
    icon.close();

    // What the user keeps there stays as it is on the next start, the icon included.
    QFile password(QDir(dir).filePath("sn.dia"));
    ASSERT_TRUE(password.open(QIODevice::WriteOnly));
    password.write("\x01"
                   "7");
    password.close();
    ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
    icon.write("mine");
    icon.close();
    // The test leaves the directory before the second start, so that start has to enter it again.
    QDir::setCurrent(root.path());
    ASSERT_TRUE(EnterWorkingDirectory(dir, root.filePath("data"), &error));
    EXPECT_EQ(Current(), QDir(dir).canonicalPath());
    EXPECT_TRUE(QFile::exists("sn.dia"));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    EXPECT_EQ(icon.readAll(), "mine");
}

TEST_F(WorkingDirectory, ADirectoryThatCannotBeMadeIsReportedAndNotEntered)
{
    QFile blocker(root.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a regular file where a directory must go
    blocker.close();
    QDir::setCurrent(root.path());
    QString error;
    // The path runs through the regular file made above, so the directory can never be created.
    EXPECT_FALSE(EnterWorkingDirectory(root.filePath("file/VRK"), root.filePath("data"), &error));
    EXPECT_EQ(error, "cannot work in " + root.filePath("file/VRK"));
    // After the failure the process stays in the directory it was in before the call.
    EXPECT_EQ(Current(), QDir(root.path()).canonicalPath());
}

} // namespace

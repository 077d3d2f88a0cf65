// Settings that last across runs: what one settings object writes the next one reads, the file
// stays its owner's, and a missing or unreadable file gives the built-in defaults.
#include "device/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>

namespace {

class SettingsFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("config/VRK.conf");
        previous = CSettings::UseFile(path);
    }
    void TearDown() override { CSettings::UseFile(previous); }

    QTemporaryDir dir;
    QString path;
    QString previous;
};

TEST_F(SettingsFile, WhatOneRunWritesTheNextReadsAndOnlyItsOwnerMayReadIt)
{
    {
        CSettings first;
        EXPECT_EQ(first.FileName(), path);
        first.SetPort("/dev/ttyUSB1");
        first.SetDeviceId(17);
        first.SetMainGeometry(QByteArray("\x01\x02geometry", 10));
        first.SetValue("Later/Key", 42);
    }
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const CSettings second;
    EXPECT_EQ(second.Port(), "/dev/ttyUSB1");
    EXPECT_EQ(second.DeviceId(), 17);
    EXPECT_EQ(second.MainGeometry(), QByteArray("\x01\x02geometry", 10));
    EXPECT_EQ(second.Value("Later/Key", 0).toInt(), 42);
}

TEST_F(SettingsFile, AnExistingFileOpenToOthersIsMadeOwnerOnlyOnTheNextWrite)
{
    QDir().mkpath(dir.filePath("config"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Connect]\nPort=ttyS3\n");
    file.close();
    ::chmod(QFile::encodeName(path).constData(), 0644);
    {
        CSettings settings;
        EXPECT_EQ(settings.Port(), "ttyS3");
        settings.SetDeviceId(2);
    }
    struct stat info
    {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The main frame sets its place at every end: a value the file already holds leaves the file as
// it is (no new file put in its place), yet the file is still made its owner's only.
TEST_F(SettingsFile, SettingWhatTheFileHoldsLeavesTheFileAlone)
{
    const QByteArray geometry("\x01\x02geometry", 10);
    {
        CSettings first;
        first.SetMainGeometry(geometry);
        first.SetPort("ttyS3");
    }
    ::chmod(QFile::encodeName(path).constData(), 0644);
    auto inode = [this] {
        struct stat info
        {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        return std::pair(info.st_ino, info.st_mode & 0777);
    };
    const auto before = inode();
    {
        CSettings again;
        again.SetMainGeometry(geometry);
        again.SetPort("ttyS3");
    }
    EXPECT_EQ(inode(), std::pair(before.first, 0600u));
    {
        CSettings changed;
        changed.SetPort("ttyS4");
    }
    EXPECT_NE(inode().first, before.first);
    EXPECT_EQ(CSettings().Port(), "ttyS4");
    EXPECT_EQ(CSettings().MainGeometry(), geometry);
}

// Missing, a directory in the file's place, a broken file, values out of range: the defaults,
// and nothing is said.
TEST_F(SettingsFile, MissingOrUnreadableFilesGiveTheDefaults)
{
    struct Case
    {
        const char* name;
        const char* content; // nullptr: a directory in the file's place; "": no file
        const char* raw;
    };
    const Case cases[] = {
        {"missing", "", nullptr},
        {"directory", nullptr, nullptr},
        {"garbage", "\xff\xfe\x00[[[=\n\x01", nullptr},
        {"out of range", "[Connect]\nDeviceId=251\n", nullptr},
        {"no number", "[Connect]\nDeviceId=seven\n", nullptr},
    };
    for (const Case& c : cases) {
        QDir(dir.filePath("config")).removeRecursively();
        QDir().mkpath(dir.filePath("config"));
        if (!c.content) {
            QDir().mkpath(path);
        } else if (*c.content) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        const CSettings settings;
        EXPECT_EQ(settings.Port(), "") << c.name;
        EXPECT_EQ(settings.DeviceId(), 1) << c.name;
        EXPECT_TRUE(settings.MainGeometry().isEmpty()) << c.name;
        EXPECT_EQ(settings.Value("Later/Key", 5).toInt(), 5) << c.name;
    }
}

} // namespace

#include "device/PanelLogic.h"
#include "device/PasswordFile.h"
#include "model/TarnQZLinkDoc.h"
#include "support/FileContents.h"
#include "support/FileFaults.h"
#include "support/qt/RecordingView.h"

#include <QTemporaryDir>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

// The password file and the panel's saves when something else than a good file is in the way.
namespace {

namespace fs = std::filesystem;

class PanelFiles : public ::testing::Test
{
protected:
    std::string Path(const std::string& name) const
    {
        return dir.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string PasswordPath() const { return Path("sn.dia"); }

    QTemporaryDir dir;
    CTarnQZLinkDoc doc;
    RecordingView view;
    CPanelLogic panel{kPanelFamilies[3], doc, view, CPanelLogic::PumpMode::manual};
};

TEST_F(PanelFiles, ASaveThatCannotBeFinishedKeepsTheOldFileAndSaysWhichAndWhy)
{
    const std::string path = Path("show.dia48");
    ASSERT_EQ(doc.SaveParameterFile(path), CTarnQZLinkDoc::FileStatus::ok);
    const std::string old = FileContents(path);
    doc.Data().Output(3).SetGain(250);
    view.files.push_back(path);
    {
        const FileSizeLimit limit(100);
        panel.OnFileSave();
    }
    EXPECT_EQ(view.MessageTexts(), std::vector<std::string>{"MusicFile Write Error\nCannot write " +
                                                            path + ": File too large"});
    EXPECT_EQ(FileContents(path), old);
}

constexpr const char* kInForce = "; the default password is in force until a new one is set";

struct InTheWay
{
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* notice;       // what the panel says after the path
    const char* writeFailure; // why a new password cannot be written; none: it is written
};

class PasswordFileInTheWay : public PanelFiles, public ::testing::WithParamInterface<InTheWay>
{};

// The panel opens without waiting on what is there, keeps the default password, says so once,
// and leaves the thing alone until a new password is set; a new password replaces a damaged
// file but is never written through a link or over a directory or a FIFO.
TEST_P(PasswordFileInTheWay, TheDefaultIsInForceAndTheOperatorIsToldOnce)
{
    const InTheWay& c = GetParam();
    PutFile(Path("other"), "another file");
    c.make(PasswordPath());
    const fs::file_type type = fs::symlink_status(PasswordPath()).type();
    const std::string before = type == fs::file_type::regular ? FileContents(PasswordPath()) : "";

    panel.LoadOrCreatePasswordFile(dir.path().toStdString());
    EXPECT_EQ(panel.Password(), CPanelLogic::kDefaultPassword);
    EXPECT_EQ(view.MessageTexts(), std::vector<std::string>{"The password file " + PasswordPath() +
                                                            c.notice + kInForce});
    EXPECT_EQ(fs::symlink_status(PasswordPath()).type(), type);
    if (type == fs::file_type::regular) {
        EXPECT_EQ(FileContents(PasswordPath()), before);
    }

    RecordingView nextView;
    CPanelLogic next{kPanelFamilies[0], doc, nextView, CPanelLogic::PumpMode::manual};
    next.LoadOrCreatePasswordFile(dir.path().toStdString());
    EXPECT_TRUE(nextView.messages.empty());

    EXPECT_TRUE(panel.OpensLock(CPanelLogic::kDefaultPassword));
    EXPECT_EQ(panel.SetPassword("Abc1"), c.writeFailure == nullptr);
    EXPECT_EQ(panel.Password(), "Abc1");
    EXPECT_EQ(FileContents(Path("other")), "another file");
    if (c.writeFailure) {
        EXPECT_EQ(panel.PasswordWriteFailure(),
                  "Cannot write " + PasswordPath() + ": " + c.writeFailure);
        EXPECT_EQ(fs::symlink_status(PasswordPath()).type(), type);
        return;
    }
    EXPECT_EQ(ReadPasswordFile(PasswordPath()), std::optional<std::string>("Abc1"));
    struct stat info
    {};
    ASSERT_EQ(::lstat(PasswordPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

INSTANTIATE_TEST_SUITE_P(
    Panels, PasswordFileInTheWay,
    ::testing::Values(InTheWay{"Fifo", [](const std::string& p) { ::mkfifo(p.c_str(), 0600); },
                               " cannot be used (Is not a regular file)", "Is not a regular file"},
                      InTheWay{"Directory", [](const std::string& p) { fs::create_directory(p); },
                               " cannot be used (Is a directory)", "Is a directory"},
                      InTheWay{"DanglingLink",
                               [](const std::string& p) { fs::create_symlink("nowhere", p); },
                               " cannot be used (Is a symbolic link)", "Is a symbolic link"},
                      InTheWay{"LinkToAnotherFile",
                               [](const std::string& p) { fs::create_symlink("other", p); },
                               " cannot be used (Is a symbolic link)", "Is a symbolic link"},
                      // A length byte of 9 with two characters after it.
                      InTheWay{"Damaged",
                               [](const std::string& p) {
                                   PutFile(p, "\x09"
                                              "ab");
                               },
                               " is damaged", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

/*
 * Tests CPanelLogic with no processor behind it. Each panel runs in manual pump mode with a
 * RecordingView that hands out queued file names, port choices and answers, and records the
 * messages, file requests, titles and refreshes the panel asks for. A test pushes the path the
 * next file dialog should return into view.files, calls one panel entry point, and then checks the
 * document, the view's records and that the link queue stayed empty. The PasswordFile fixture
 * builds its panels inside each test, so several panels can share one temporary directory and the
 * sn.dia file in it.
 */
#include "device/PanelLogic.h"
#include "device/PasswordFile.h"
#include "model/Audio_Data.h"
#include "model/TarnQZLinkDoc.h"
#include "support/qt/RecordingView.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

// The panel's logic without a processor: files, password, copy, generator, the refused port.
namespace {

namespace fs = std::filesystem;

// doc and view are declared before panel, so both are constructed before the panel that is given
// references to them.
class PanelOffline : public ::testing::Test
{
protected:
    // Every file of a test lives in the temporary directory, which is removed with the fixture.
    std::string Path(const std::string& name) const
    {
        return dir.filePath(name.c_str()).toStdString();
    }

    QTemporaryDir dir;
    CTarnQZLinkDoc doc;
    RecordingView view;
    // In manual mode nothing pumps the link unless the test ticks it, and these tests never do.
    CPanelLogic panel{kPanelFamilies[0], doc, view, CPanelLogic::PumpMode::manual};
};

TEST_F(PanelOffline, SaveAppendsTheModelExtensionAndNamesTheProgramAfterTheFile)
{
    struct Case
    {
        std::string typed;
        std::string written;
        std::string programName;
    };
    // Family 0 uses .dia24. The extension is appended unless the typed name already ends in it, so
    // "hall.txt" is written as "hall.txt.dia24". The stored program name drops the typed name's
    // own extension, which makes it "hall".
    const Case cases[] = {
        {"show", "show.dia24", "show"},
        {"show.dia24", "show.dia24", "show"},
        {"hall.txt", "hall.txt.dia24", "hall"},
    };
    doc.Data().SetName("Working");
    for (const Case& c : cases) {
        // One name is queued per save and taken by that save's dialog.
        view.files.push_back(Path(c.typed));
        panel.OnFileSave();
        ASSERT_TRUE(fs::exists(Path(c.written))) << c.typed;
        CTarnQZLinkDoc loaded;
        ASSERT_EQ(loaded.LoadParameterFile(Path(c.written)), CTarnQZLinkDoc::FileStatus::ok);
        EXPECT_EQ(loaded.Data().Name(), c.programName);
        // The name goes into the file only; the document keeps "Working".
        EXPECT_EQ(doc.Data().Name(), "Working"); // the working set keeps its name
    }
    // Each save asks for a file once, which makes three requests for three cases.
    ASSERT_EQ(view.fileRequests.size(), 3u);
    EXPECT_EQ(view.fileRequests[0].kind, FileRequest::Kind::save);
    EXPECT_EQ(view.fileRequests[0].filters, (std::vector<FileFilter>{{"All files", {"*.dia24"}}}));
    // The dialog starts on a wildcard of the model's extension.
    EXPECT_TRUE(view.fileRequests[0].initialName.ends_with("/*.dia24"));
    EXPECT_TRUE(view.messages.empty());
    EXPECT_EQ(panel.Link().QueueCount(), 0);
}

TEST_F(PanelOffline, SaveIntoAPlaceThatCannotHoldAFileSaysSo)
{
    // A regular file named notadir means that no path beneath it can be created. The message names
    // the path after the extension was appended and gives the system's reason.
    std::ofstream(Path("notadir")) << "x";
    view.files.push_back(Path("notadir/show"));
    panel.OnFileSave();
    EXPECT_EQ(view.MessageTexts(),
              std::vector<std::string>{"MusicFile Write Error\nCannot write " +
                                       Path("notadir/show.dia24") + ": Not a directory"});
}

TEST_F(PanelOffline, OpenWhileDisconnectedRefreshesAndSendsNothing)
{
    CTarnQZLinkDoc other;
    other.Data().Output(2).SetGain(250);
    ASSERT_EQ(other.SaveParameterFile(Path("set.dia24"), "Loaded"), CTarnQZLinkDoc::FileStatus::ok);
    // Program 7 is set beforehand so the test can see that opening a file resets it to 0.
    panel.State().m_nProgram = 7;
    view.files.push_back(Path("set.dia24"));
    panel.OnFileOpen();
    EXPECT_EQ(doc.Data().Name(), "Loaded");
    EXPECT_EQ(doc.Data().Output(2).Gain(), 250);
    EXPECT_EQ(panel.State().m_nProgram, 0);
    EXPECT_EQ(panel.ShownName(), "Loaded");
    ASSERT_FALSE(view.titles.empty());
    EXPECT_EQ(view.titles.back(), "Device－0－Loaded");
    // Opening a file refreshes the strips once, waits on no transfer and queues nothing, because
    // the panel is disconnected.
    EXPECT_EQ(view.stripRefreshes, 1);
    EXPECT_EQ(view.transferWaits, 0);
    EXPECT_EQ(panel.Link().QueueCount(), 0);
}

// Any model's file loads into any panel, but a file saved for another model is opened only
// once the operator says so; a file without a model's extension is taken as it is.
TEST_F(PanelOffline, AFileOfAnotherModelIsOpenedOnlyAfterAQuestion)
{
    CTarnQZLinkDoc bigDoc;
    RecordingView bigView;
    // Family 3 uses .dia48, so only small.dia24 belongs to another model here.
    CPanelLogic big{kPanelFamilies[3], bigDoc, bigView, CPanelLogic::PumpMode::manual};
    CTarnQZLinkDoc other;
    other.Data().Output(6).SetGain(250);
    // One set with gain 250 on output 6 is saved under three names, so that gain shows whether a
    // load happened.
    for (const char* name : {"small.dia24", "big.dia48", "plain.set"})
        ASSERT_EQ(other.SaveParameterFile(Path(name), "Other"), CTarnQZLinkDoc::FileStatus::ok);
    const std::string question = "This file is for the 2 in/4 out processor (2400); the panel "
                                 "is a 4 in/8 out processor (4800). Open it anyway?";
    struct Case
    {
        const char* file;
        bool answer;
        bool asks;
        bool loaded;
    };
    // A .dia24 file answered "no" is asked about and not loaded, and answered "yes" it is loaded.
    // A .dia48 file matches the panel, and plain.set has no model extension, so both load without
    // a question and the answer is never read.
    const Case cases[] = {
        {"small.dia24", false, true, false},
        {"small.dia24", true, true, true},
        {"big.dia48", false, false, true},
        {"plain.set", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The gain is reset to 400 before each case, so a refused load is seen as 400.
        bigDoc.Data().Output(6).SetGain(400);
        bigView.questions.clear();
        bigView.replacements.clear();
        bigView.answer = c.answer;
        bigView.files.push_back(Path(c.file));
        big.OnFileOpen();
        EXPECT_EQ(bigView.questions,
                  c.asks ? std::vector<std::string>{question} : std::vector<std::string>{});
        EXPECT_EQ(bigDoc.Data().Output(6).Gain(), c.loaded ? 250 : 400);
        // Each load that happens records one replacement of the working set from a file.
        EXPECT_EQ(bigView.replacements, c.loaded
                                            ? std::vector<WorkingSetSource>{WorkingSetSource::file}
                                            : std::vector<WorkingSetSource>{});
    }
    EXPECT_TRUE(bigView.messages.empty());
}

TEST_F(PanelOffline, UnreadableParameterFilesLeaveTheWorkingSetAlone)
{
    CTarnQZLinkDoc other;
    ASSERT_EQ(other.SaveParameterFile(Path("whole.dia24"), "Whole"),
              CTarnQZLinkDoc::FileStatus::ok);
    // Three bad inputs: a missing file, a copy cut to half its size, and text that is not a
    // parameter file.
    const auto size = fs::file_size(Path("whole.dia24"));
    fs::copy_file(Path("whole.dia24"), Path("cut.dia24"));
    fs::resize_file(Path("cut.dia24"), size / 2);
    std::ofstream(Path("foreign.dia24")) << "not a parameter file";
    doc.Data().SetName("Before");
    for (const char* name : {"missing.dia24", "cut.dia24", "foreign.dia24"}) {
        view.files.push_back(Path(name));
        panel.OnFileOpen();
    }
    // Each bad input gives the same single message, leaves the name as "Before" and triggers no
    // refresh.
    EXPECT_EQ(view.MessageTexts(), std::vector<std::string>(3, "File read Error"));
    EXPECT_EQ(doc.Data().Name(), "Before");
    EXPECT_EQ(view.stripRefreshes, 0);
}

TEST_F(PanelOffline, CancelledDialogsDoNothing)
{
    // view.files is empty and no portChoice is set, so every dialog here comes back with nothing
    // and the panel takes that as a cancel.
    panel.OnFileSave();
    panel.OnFileOpen();
    EXPECT_TRUE(view.messages.empty());
    // Both dialogs were still requested.
    EXPECT_EQ(view.fileRequests.size(), 2u);
    EXPECT_FALSE(panel.Connect()); // the connect dialog is cancelled too
    EXPECT_FALSE(panel.IsConnected());
}

TEST_F(PanelOffline, APortThatCannotBeOpenedLeavesThePanelDisconnected)
{
    // Device id 5 is chosen on a path that does not exist.
    view.portChoice = PortChoice{Path("no-such-tty"), 5};
    EXPECT_FALSE(panel.Connect());
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].text,
              "Unable to open COM-port\nNo such device: " + Path("no-such-tty") +
                  " is not there; is the adapter plugged in?");
    EXPECT_EQ(view.messages[0].icon, MessageIcon::stop);
    EXPECT_FALSE(panel.IsConnected());
    // The id text stays "0" after the failure, while Port keeps the chosen path.
    EXPECT_EQ(panel.DeviceIdText(), "0");
    EXPECT_EQ(panel.Port(), Path("no-such-tty"));
    // The next connect offers the port chosen last.
    panel.Connect();
    EXPECT_EQ(view.presets.back(), Path("no-such-tty"));
}

TEST_F(PanelOffline, OperationsThatNeedTheProcessorDoNothingWhileDisconnected)
{
    // A file is queued, yet fileRequests must stay empty: while disconnected, none of the calls
    // below opens a file dialog.
    view.files.push_back(Path("bank.dat24"));
    panel.RecallProgram(3);
    panel.StoreProgram(3);
    panel.StoreProgram(0);
    panel.DeleteProgram(3);
    panel.DownloadAllPrograms();
    panel.UploadAllPrograms();
    panel.SendDeviceSetting(19);
    EXPECT_EQ(panel.Link().QueueCount(), 0);
    EXPECT_EQ(view.transferWaits, 0);
    EXPECT_TRUE(view.fileRequests.empty());
    EXPECT_TRUE(view.messages.empty());
}

TEST_F(PanelOffline, CopyChannelTakesTheSourceValuesButNotItsIdentity)
{
    CAudio_Data& data = doc.Data();
    data.Output(1).SetName("Sub");
    data.Output(1).SetGain(333);
    data.Output(1).SetSources(5);
    data.Output(1).SetOn(0);
    // The copy goes from output 1 to output 3. Name, gain, sources and on state are copied, but Id
    // stays 3.
    panel.CopyChannel(1, 3, 1);
    EXPECT_EQ(data.Output(3).Name(), "Sub");
    EXPECT_EQ(data.Output(3).Gain(), 333);
    EXPECT_EQ(data.Output(3).Sources(), 5);
    EXPECT_EQ(data.Output(3).On(), 0);
    EXPECT_EQ(data.Output(3).Id(), 3);
    EXPECT_EQ(panel.Link().QueueCount(), 0); // disconnected: nothing sent
    // One refresh is recorded, for channel 3 only.
    EXPECT_EQ(view.channelRefreshes, (std::vector<std::pair<bool, int>>{{false, 3}}));
    // Channels the model lacks are not touched.
    panel.CopyChannel(0, 5, 1);
    panel.CopyChannel(0, 2, 0);
    EXPECT_EQ(view.channelRefreshes.size(), 1u);
}

TEST_F(PanelOffline, ATonePlayingSwitchesTheInputsOff)
{
    // Generator type 2 sets tone 1 and closes the input gain once. Back at 0 the tone is cleared,
    // and the inputs were disabled and then enabled again.
    panel.SetGenerator(2);
    EXPECT_EQ(doc.Data().GenType(), 2);
    EXPECT_EQ(doc.Data().GenTone(), 1);
    EXPECT_EQ(view.inputGainCloses, 1);
    panel.SetGenerator(0);
    EXPECT_EQ(doc.Data().GenTone(), 0);
    EXPECT_EQ(view.inputsEnabled, (std::vector<bool>{false, true}));
    EXPECT_EQ(panel.Link().QueueCount(), 0);
}

TEST_F(PanelOffline, RefreshLightsEveryLampAndClearsTheCurrentProgram)
{
    // Lamps are cleared first so the test can see that the refresh lights every one of them again.
    doc.Data().Input(1).SetShown(0);
    doc.Data().Output(3).SetShown(0);
    panel.State().m_nProgram = 4;
    panel.RefreshStrips();
    EXPECT_EQ(doc.Data().Input(1).Shown(), 1);
    EXPECT_EQ(doc.Data().Output(3).Shown(), 1);
    EXPECT_EQ(panel.State().m_nProgram, 0);
    // After the refresh the title carries the name "NewProgram".
    EXPECT_EQ(panel.Title(), "Device－0－NewProgram");
}

class PasswordFile : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    // dir is declared before dirPath, so the directory exists when its path is read.
    std::string dirPath = dir.path().toStdString();
    CTarnQZLinkDoc doc;
    RecordingView view;
};

TEST_F(PasswordFile, AMissingFileIsCreatedOwnerOnlyWithTheDefault)
{
    CPanelLogic panel(kPanelFamilies[3], doc, view, CPanelLogic::PumpMode::manual);
    // The password file is named sn.dia inside the given directory.
    panel.LoadOrCreatePasswordFile(dirPath);
    EXPECT_EQ(panel.Password(), CPanelLogic::kDefaultPassword);
    struct stat info
    {};
    ASSERT_EQ(::stat((dirPath + "/sn.dia").c_str(), &info), 0);
    // The new file is readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::file_size(dirPath + "/sn.dia"), 2u); // one length byte, one character
}

TEST_F(PasswordFile, ANewPasswordSurvivesTheNextPanel)
{
    {
        CPanelLogic panel(kPanelFamilies[0], doc, view, CPanelLogic::PumpMode::manual);
        panel.LoadOrCreatePasswordFile(dirPath);
        // SetPassword returns true once the file is written.
        EXPECT_TRUE(panel.SetPassword("Abc123"));
    }
    // A second panel in the same directory reads back the password the first one stored.
    CPanelLogic next(kPanelFamilies[0], doc, view, CPanelLogic::PumpMode::manual);
    next.LoadOrCreatePasswordFile(dirPath);
    EXPECT_EQ(next.Password(), "Abc123");
    // Deleted after start-up: the file is made again.
    fs::remove(dirPath + "/sn.dia");
    EXPECT_TRUE(next.SetPassword("xyz"));
    EXPECT_EQ(ReadPasswordFile(dirPath + "/sn.dia"), std::optional<std::string>("xyz"));
}

TEST_F(PasswordFile, AnUnwritablePlaceKeepsThePasswordInThePanel)
{
    std::ofstream(dirPath + "/file") << "x";
    CPanelLogic panel(kPanelFamilies[0], doc, view, CPanelLogic::PumpMode::manual);
    // A regular file is passed where a directory is expected, so the file cannot be made, and the
    // default password applies.
    panel.LoadOrCreatePasswordFile(dirPath + "/file");
    EXPECT_EQ(panel.Password(), CPanelLogic::kDefaultPassword);
    // The write fails and SetPassword returns false, but the panel still keeps the new password in
    // memory.
    EXPECT_FALSE(panel.SetPassword("new"));
    EXPECT_EQ(panel.Password(), "new");
}

} // namespace

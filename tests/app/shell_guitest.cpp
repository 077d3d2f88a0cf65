/*
 * GUI tests that drive the whole application through its main frame: a fixture gives each test an
 * empty temporary current directory and its own settings file, starts the app on demand and
 * restores both afterwards. Commands reach the frame either through the QAction that Choose
 * triggers or through a direct OnCommand call. Tests then inspect the MDI area's child windows,
 * their views, the menus and the window titles. Start must come before Children, Active, Choose or
 * ModelOf, since each of them dereferences m_app.
 */
#include "app/ChildFrm.h"
#include "app/Commands.h"
#include "app/DevicePanel.h"
#include "app/MainFrm.h"
#include "app/TarnQZLink.h"
#include "app/TarnQZLinkView.h"
#include "controls/SBmp.h"
#include "device/Settings.h"
#include "platform/CommandTarget.h"
#include "platform/FileDialog.h"
#include "platform/Skin.h"
#include "platform/art/BitmapArt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Each test starts the program in a fresh current directory.
class Shell : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved before switching, so TearDown can give the process back its directory; the current
        // directory is process-wide and shared with later tests.
        m_previousDir = QDir::currentPath();
        ASSERT_TRUE(m_dir.isValid());
        // The program creates MusicFile and reads QzDrive.ico relative to the current directory,
        // as the icon test shows, so each test starts from an empty directory.
        QDir::setCurrent(m_dir.path());
        // UseFile returns the file that was in use, kept here for TearDown; anything the run
        // stores, such as the frame geometry, lands in the temporary directory.
        m_previousSettings = CSettings::UseFile(m_dir.filePath("VRK.conf"));
    }
    void TearDown() override
    {
        // The app is destroyed before the directory and settings file are restored, so whatever it
        // saves on shutdown still goes to the temporary files.
        m_app.reset();
        QDir::setCurrent(m_previousDir);
        CSettings::UseFile(m_previousSettings);
    }
    // Replaces any app a test already started, so loops and restart tests may call Start
    // repeatedly. The returned frame belongs to the app and is only valid until m_app is reset.
    CMainFrame& Start()
    {
        m_app = std::make_unique<CTarnQZLinkApp>();
        EXPECT_TRUE(m_app->InitInstance());
        return *m_app->MainFrame();
    }
    // QMdiArea's default list order is creation order, so index 0 is the first window opened.
    QList<QMdiSubWindow*> Children() { return m_app->MainFrame()->MdiArea()->subWindowList(); }
    // Null when no child window is open.
    QMdiSubWindow* Active() { return m_app->MainFrame()->MdiArea()->currentSubWindow(); }
    // A failed ASSERT here only leaves this helper, not the test; the streamed number tells which
    // command has no action.
    void Choose(int command)
    {
        QAction* action = m_app->MainFrame()->CommandAction(command);
        ASSERT_NE(action, nullptr) << command;
        action->trigger();
    }
    // Returns -1 for a child whose view is not a CDevicePanel, such as the start page.
    int ModelOf(QMdiSubWindow* child)
    {
        auto* panel = qobject_cast<CDevicePanel*>(CMainFrame::ViewOf(child));
        return panel ? panel->ModelIndex() : -1;
    }

    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_previousSettings;
    // Held by pointer so a test can end a run with reset and start another in the same directory.
    std::unique_ptr<CTarnQZLinkApp> m_app;
};

TEST_F(Shell, StartsWithTheStartPageInTheMainFrame)
{
    CMainFrame& frame = Start();
    EXPECT_EQ(frame.windowTitle(), "VRK");
    EXPECT_EQ(frame.geometry(), QRect(2, 5, 1010, 720));
    EXPECT_TRUE(frame.findChildren<QToolBar*>().isEmpty());
    EXPECT_TRUE(frame.findChildren<QStatusBar*>().isEmpty());
    EXPECT_EQ(frame.MenuId(), IDR_MAINFRAME);

    // The start page is the only child, maximised and untitled.
    ASSERT_EQ(Children().size(), 1);
    EXPECT_NE(qobject_cast<CChildFrame*>(Children()[0]), nullptr);
    EXPECT_TRUE(Children()[0]->isMaximized());
    EXPECT_NE(qobject_cast<CTarnQZLinkView*>(CMainFrame::ViewOf(Children()[0])), nullptr);
    EXPECT_TRUE(Children()[0]->windowTitle().isEmpty());

    // Five templates: the start page, then the four panels by model index.
    const auto& templates = m_app->Templates();
    ASSERT_EQ(templates.size(), 5u);
    const char* views[] = {"CTarnQZLinkView", "CQZ2_4View", "CQZ2_6View", "CQZ3_6View",
                           "CQZ4_8View"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(templates[i]->ViewClass(), views[i]);
        EXPECT_EQ(templates[i]->ResourceId(), i == 0 ? IDR_MAINFRAME : IDR_PANEL);
        // Model index is the template position minus one, so the start page has -1 and the panels
        // 0 to 3.
        EXPECT_EQ(templates[i]->ModelIndex(), i - 1);
    }
    EXPECT_EQ(m_app->StartTemplate(), templates[0].get());
    // PanelTemplate(2) is templates[3] because of that one-place offset.
    EXPECT_EQ(m_app->PanelTemplate(2), templates[3].get());

    // The skin runs from start-up to shutdown; no skin file here changes nothing.
    EXPECT_TRUE(SkinStarted());
    // Called explicitly while the app still exists, so the skin is seen stopped before TearDown's
    // reset.
    m_app->ExitInstance();
    EXPECT_FALSE(SkinStarted());
}

TEST_F(Shell, MusicFileAndIconFollowTheCurrentDirectory)
{
    {
        // The first run in an empty directory creates MusicFile as a directory and finds no icon
        // file.
        Start();
        EXPECT_TRUE(QFileInfo(QStringLiteral("MusicFile")).isDir());
        EXPECT_TRUE(m_app->Icon().isNull());
        // Ends the first run so the second Start sees the changed directory.
        m_app.reset();
    }
    // A regular file of that name stays as it is, and the icon file is read when present.
    QDir(QStringLiteral("MusicFile")).removeRecursively();
    // An empty regular file under the same name; the second run must leave it as a file.
    QFile blocker(QStringLiteral("MusicFile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Writes an icon image as QzDrive.ico so the second run has an icon file to read.
    ASSERT_TRUE(AppIconImage(64).save(QStringLiteral("QzDrive.ico")));
    CMainFrame& frame = Start();
    EXPECT_TRUE(QFileInfo(QStringLiteral("MusicFile")).isFile());
    EXPECT_FALSE(m_app->Icon().isNull());
    EXPECT_FALSE(frame.windowIcon().isNull());
}

TEST_F(Shell, MenusHoldEveryItemWithItsCommandNumber)
{
    CMainFrame& frame = Start();
    // Lists each menu of a menu id as "[title]", separators as "-", and items as text=vrkCommand
    // property, flagged when disabled.
    auto describe = [&](int menuId) {
        QStringList items;
        for (QMenu* menu : frame.Menus(menuId)) {
            items << "[" + menu->title() + "]";
            for (QAction* action : menu->actions()) {
                if (action->isSeparator()) {
                    items << "-";
                    continue;
                }
                items << action->text() + "=" + action->property("vrkCommand").toString() +
                             (action->isEnabled() ? "" : " (disabled)");
            }
        }
        return items;
    };
    // The start-page menu's Device items carry different command numbers from the panel menu's
    // Device items.
    EXPECT_EQ(describe(IDR_MAINFRAME), (QStringList{"[&Device]", "VRK240=32771", "VRK480=32776",
                                                    "[&Help]", "&About VRK...=57664"}));
    EXPECT_EQ(describe(IDR_PANEL), (QStringList{"[&File]",
                                                "&Open...\tCtrl+O=57601",
                                                "&Close=57602",
                                                "&Save\tCtrl+S=57603",
                                                "-",
                                                "Recent File=57616 (disabled)",
                                                "-",
                                                "E&xit=57665",
                                                "[&Edit]",
                                                "&Undo\tCtrl+Z=57643 (disabled)",
                                                "&Redo\tCtrl+Y=57644 (disabled)",
                                                "-",
                                                "Store A=32840 (disabled)",
                                                "Store B=32841 (disabled)",
                                                "Recall A=32842 (disabled)",
                                                "Recall B=32843 (disabled)",
                                                "[&Device]",
                                                "VRK240=32774",
                                                "VRK480=32773",
                                                "-",
                                                "Frame &Log...=32790",
                                                "Remote &Access...=32791",
                                                "[&Window]",
                                                "&Cascade=57650",
                                                "&Tile=57651",
                                                "&Arrange Icons=57649",
                                                "[&Help]",
                                                "&About VRK...=57664"}));
    // While the start page is active, the menu bar shows only the start-page menus.
    QStringList shown;
    for (QAction* action : frame.menuBar()->actions())
        shown << action->text();
    EXPECT_EQ(shown, (QStringList{"&Device", "&Help"}));
}

TEST_F(Shell, Menu128ClosesTheStartPageAndMenu129OpensBeside)
{
    CMainFrame& frame = Start();
    // Choosing a model from the start page replaces it, so there is still one child window.
    Choose(ID_DEVICE_VRK240);
    ASSERT_EQ(Children().size(), 1);
    EXPECT_EQ(ModelOf(Children()[0]), 0);
    EXPECT_TRUE(Children()[0]->isMaximized());
    EXPECT_EQ(frame.MenuId(), IDR_PANEL);
    EXPECT_EQ(Children()[0]->windowTitle(), QStringLiteral("Device－0－NewProgram"));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("VRK - Device－0－NewProgram"));

    QMdiSubWindow* first = Children()[0];
    // The _MORE command opens a second panel beside the first instead of replacing it.
    Choose(ID_DEVICE_VRK480_MORE);
    ASSERT_EQ(Children().size(), 2);
    EXPECT_TRUE(Children().contains(first));
    EXPECT_EQ(ModelOf(Active()), 3);
    EXPECT_NE(Active(), first);

    // With every window closed the menu is 128 again and a model command finds nothing to close.
    Choose(ID_FILE_CLOSE);
    Choose(ID_FILE_CLOSE);
    EXPECT_TRUE(Children().isEmpty());
    EXPECT_EQ(frame.MenuId(), IDR_MAINFRAME);
    // With no start page left to replace, the command simply opens one panel.
    Choose(ID_DEVICE_VRK480);
    ASSERT_EQ(Children().size(), 1);
    EXPECT_EQ(ModelOf(Children()[0]), 3);
}

// Two child windows cover each other.
bool Overlap(const QRect& a, const QRect& b)
{
    // QRect::intersects ignores rectangles that only meet edge to edge, so tiled neighbours must
    // not share a pixel.
    return a.intersects(b);
}

TEST_F(Shell, CascadeAndTileKeepEveryWindowUsableAndFillTheClientArea)
{
    struct Case
    {
        std::vector<int> commands; // what opens beside the start page
    };
    // One to three windows: the start page alone, or with one or two panels of the same or
    // different models.
    const Case cases[] = {
        {{}},
        {{ID_DEVICE_VRK240_MORE}},
        {{ID_DEVICE_VRK480_MORE}},
        {{ID_DEVICE_VRK240_MORE, ID_DEVICE_VRK480_MORE}},
        {{ID_DEVICE_VRK480_MORE, ID_DEVICE_VRK480_MORE}},
        {{ID_DEVICE_VRK240_MORE, ID_DEVICE_VRK240_MORE}},
    };
    for (const Case& c : cases) {
        // Each case runs a fresh app, which is reset at the end of the loop body.
        CMainFrame& frame = Start();
        // Shown so the MDI viewport and child geometry have real sizes.
        frame.show();
        // A panel opened from a start-page picture leaves the start page open behind it.
        for (int command : c.commands)
            frame.OnCommand(command);
        const QList<QMdiSubWindow*> children = Children();
        const QString label = QString::number(children.size()) + " windows";
        // Remembered to check that neither cascade nor tile changes which window is active.
        QMdiSubWindow* active = Active();

        frame.OnCommand(ID_WINDOW_CASCADE);
        // Lets the arrangement and pending layout settle before geometry is read.
        QCoreApplication::processEvents();
        const int step = frame.CascadeStep();
        // Stacking order runs from bottom to top, so the i-th window sits i steps down the
        // diagonal; with a step of 20 the third window is at (40, 40).
        const QList<QMdiSubWindow*> stacked =
            frame.MdiArea()->subWindowList(QMdiArea::StackingOrder);
        for (int i = 0; i < int(stacked.size()); ++i) {
            QMdiSubWindow* child = stacked[i];
            EXPECT_FALSE(child->isMaximized());
            EXPECT_EQ(child->pos(), QPoint(i * step, i * step)) << label.toStdString();
            // Cascaded windows may not shrink below the size the child's content needs.
            EXPECT_GE(child->width(), frame.UsableSize(child).width()) << label.toStdString();
            EXPECT_GE(child->height(), frame.UsableSize(child).height()) << label.toStdString();
            EXPECT_GE(child->width(), 400) << label.toStdString(); // never a stub
        }
        EXPECT_EQ(Active(), active);
        EXPECT_GT(step, 10);

        frame.OnCommand(ID_WINDOW_TILE_HORZ);
        QCoreApplication::processEvents();
        // The area the tiled windows must fill between them.
        const QSize client = frame.MdiArea()->maximumViewportSize();
        QRect covered;
        for (QMdiSubWindow* child : children) {
            EXPECT_GE(child->width(), frame.UsableSize(child).width()) << label.toStdString();
            EXPECT_GE(child->height(), frame.UsableSize(child).height()) << label.toStdString();
            // The union of all tiled windows must start at the origin and cover at least the
            // client size.
            covered = covered.united(child->geometry());
            for (QMdiSubWindow* other : children) {
                if (other == child) continue;
                EXPECT_FALSE(Overlap(child->geometry(), other->geometry())) << label.toStdString();
            }
        }
        EXPECT_EQ(covered.topLeft(), QPoint(0, 0));
        EXPECT_EQ(active->pos(), QPoint(0, 0)); // the active window takes the first place
        EXPECT_GE(covered.width(), client.width()) << label.toStdString();
        EXPECT_GE(covered.height(), client.height()) << label.toStdString();
        EXPECT_EQ(Active(), active);
        m_app.reset();
    }
}

TEST_F(Shell, TheFrameTitleNamesTheActiveDocumentMaximisedOrNot)
{
    CMainFrame& frame = Start();
    // With no document title the frame shows only the program name.
    EXPECT_EQ(frame.windowTitle(), "VRK"); // the start page's document has no title
    Choose(ID_DEVICE_VRK240);
    QMdiSubWindow* panel = Active();
    ASSERT_TRUE(panel->isMaximized());
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("VRK - Device－0－NewProgram"));
    // Restoring from maximised leaves the frame title unchanged.
    panel->showNormal();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("VRK - Device－0－NewProgram"));
    // A new title of the document reaches the caption and the frame.
    auto* view = qobject_cast<CDevicePanel*>(CMainFrame::ViewOf(panel));
    ASSERT_NE(view, nullptr);
    // Changing the document's title updates both the child caption and the frame title.
    view->ShowTitle("Device－5－Stage");
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Device－5－Stage"));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("VRK - Device－5－Stage"));
    panel->showMaximized();
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("VRK - Device－5－Stage"));
    // The new panel becomes active, so the frame names its document.
    Choose(ID_DEVICE_VRK480_MORE);
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("VRK - Device－0－NewProgram"));
    // Reactivating the earlier panel brings back its changed title.
    frame.MdiArea()->setActiveSubWindow(panel);
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("VRK - Device－5－Stage"));
    Choose(ID_FILE_CLOSE);
    Choose(ID_FILE_CLOSE);
    // With both panels closed, no document is left and the title is the bare name again.
    EXPECT_EQ(frame.windowTitle(), "VRK");
}

TEST_F(Shell, TheWindowMenuListsTheOpenWindowsAndActivatesTheChosenOne)
{
    CMainFrame& frame = Start();
    QMdiSubWindow* start = Active();
    auto* start24 = qobject_cast<CTarnQZLinkView*>(CMainFrame::ViewOf(start));
    ASSERT_NE(start24, nullptr);
    // Emitted as a click on the picture would, opening a model-0 panel beside the start page.
    emit start24->openPanel(0); // the start page's first picture
    QMdiSubWindow* first = Active();
    Choose(ID_DEVICE_VRK480_MORE);
    QMdiSubWindow* second = Active();
    qobject_cast<CDevicePanel*>(CMainFrame::ViewOf(second))->ShowTitle("Device－0－Hall");

    QMenu* menu = frame.WindowMenu();
    ASSERT_NE(menu, nullptr);
    // The window list is built when the menu is about to show.
    emit menu->aboutToShow();
    auto entries = [&] {
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) texts << action->text() + (action->isChecked() ? "*" : "");
        return texts;
    };
    // Three fixed items come first, then one numbered entry per window in creation order; the
    // active window is checked.
    EXPECT_EQ(entries(), (QStringList{"&Cascade", "&Tile", "&Arrange Icons", "&1 Start page",
                                      QStringLiteral("&2 Device－0－NewProgram"),
                                      QStringLiteral("&3 Device－0－Hall*")}));
    // Shown again, the list is rebuilt rather than added to.
    emit menu->aboutToShow();
    EXPECT_EQ(entries().size(), 6);
    // The window entries are last, so size minus two is the second window's entry.
    menu->actions().at(menu->actions().size() - 2)->trigger(); // "&2 ..."
    EXPECT_EQ(Active(), first);
    emit menu->aboutToShow();
    // Entry 4 is the second window's, now checked; entry 5, the previously active window, is not.
    EXPECT_TRUE(entries().at(4).endsWith("*"));
    EXPECT_FALSE(entries().at(5).endsWith("*"));
    menu->actions().at(menu->actions().size() - 3)->trigger(); // "&1 Start page"
    EXPECT_EQ(Active(), start);
}

TEST_F(Shell, StartPagePicturesOpenPanelsAndTheStartPageStays)
{
    Start();
    auto* start = qobject_cast<CTarnQZLinkView*>(CMainFrame::ViewOf(Children()[0]));
    ASSERT_NE(start, nullptr);
    // The title control keeps the plain arrow cursor.
    EXPECT_EQ(start->Control(CTarnQZLinkView::IDC_TITLE)->cursor().shape(), Qt::ArrowCursor);
    auto* open24 = qobject_cast<CSBmp*>(start->Control(CTarnQZLinkView::IDC_OPEN_24));
    auto* open48 = qobject_cast<CSBmp*>(start->Control(CTarnQZLinkView::IDC_OPEN_48));
    ASSERT_TRUE(open24 && open48);
    // Each click lands inside a picture and opens a panel of that picture's model.
    QTest::mouseClick(open24, Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_EQ(Children().size(), 2);
    EXPECT_EQ(ModelOf(Active()), 0);
    QTest::mouseClick(open48, Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_EQ(Children().size(), 3);
    EXPECT_EQ(ModelOf(Active()), 3);
    // The start page stays the first child, with the same view, after both panels open.
    EXPECT_EQ(CMainFrame::ViewOf(Children()[0]), start);
}

TEST_F(Shell, TwoPanelsOfOneModelHaveTheirOwnDocuments)
{
    Start();
    Choose(ID_DEVICE_VRK240);
    Choose(ID_DEVICE_VRK240_MORE);
    ASSERT_EQ(Children().size(), 2);
    auto* a = qobject_cast<CDevicePanel*>(CMainFrame::ViewOf(Children()[0]));
    auto* b = qobject_cast<CDevicePanel*>(CMainFrame::ViewOf(Children()[1]));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->ModelIndex(), b->ModelIndex());
    // Two panels of one model hold separate documents.
    EXPECT_NE(&a->Document(), &b->Document());
    a->Document().Data().SetName("Stage left");
    // Renaming one document leaves the other with its default name.
    EXPECT_EQ(b->Document().Data().Name(), "NewProgram");
}

// A panel view that records the commands offered to it.
class CRecordingView : public QWidget, public ICommandTarget
{
public:
    // Records every offered id and claims only open and save, so other commands are left to the
    // next handler.
    bool OnCommand(int id) override
    {
        seen.push_back(id);
        return id == ID_FILE_OPEN || id == ID_FILE_SAVE;
    }
    std::vector<int> seen;
};

TEST_F(Shell, CtrlOAndCtrlSReachOnlyAnActivePanel)
{
    CMainFrame& frame = Start();
    QApplication::setActiveWindow(&frame);
    // With only the start page active, Ctrl+O opens nothing.
    QTest::keyClick(&frame, Qt::Key_O, Qt::ControlModifier); // start page: nothing happens
    EXPECT_EQ(Children().size(), 1);

    CRecordingView* view = nullptr;
    // A template of model 0 whose factory builds the recording view and keeps a pointer to it.
    const CDocTemplate recording(IDR_PANEL, 0, "CRecordingView", [&](QWidget* parent) {
        view = new CRecordingView;
        view->setParent(parent);
        return view;
    });
    frame.OpenPanel(recording);
    ASSERT_NE(view, nullptr);
    // Activated again after the panel opened, so the key clicks reach the frame's shortcuts.
    QApplication::setActiveWindow(&frame);
    QTest::keyClick(&frame, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier);
    // F6 is offered as ID_NEXT_PANE and recorded even though the view declines it.
    QTest::keyClick(&frame, Qt::Key_F6);
    EXPECT_EQ(view->seen, (std::vector<int>{ID_FILE_OPEN, ID_FILE_SAVE, ID_NEXT_PANE}));
    // The start page plus the recording panel; neither key opened anything more.
    EXPECT_EQ(Children().size(), 2);
}

// The editors are top-level windows owned by their panel; the frame's accelerators reach them
// and act on that panel, whichever panel is active. A plain dialog stands in for an editor.
TEST_F(Shell, AcceleratorsInAPanelsOwnWindowActOnThatPanel)
{
    CMainFrame& frame = Start();
    std::vector<CRecordingView*> views;
    const CDocTemplate recording(IDR_PANEL, 0, "CRecordingView", [&](QWidget* parent) {
        views.push_back(new CRecordingView);
        views.back()->setParent(parent);
        return views.back();
    });
    frame.OpenPanel(recording);
    frame.OpenPanel(recording);
    ASSERT_EQ(views.size(), 2u);
    // The second panel opened is the active one.
    EXPECT_EQ(CMainFrame::ViewOf(Active()), views[1]);

    // A child dialog is a separate top-level window owned by the first panel, while the second
    // panel is active.
    QDialog editor(views[0]); // modeless, owned by the first panel
    auto* edit = new QLineEdit(&editor);
    editor.show();
    QApplication::setActiveWindow(&editor);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_O, Qt::ControlModifier);
    // The keys reached only the owning panel, in the order they were pressed.
    EXPECT_EQ(views[0]->seen, (std::vector<int>{ID_FILE_SAVE, ID_FILE_OPEN}));
    EXPECT_TRUE(views[1]->seen.empty());
    // A key the panel does not take stays the edit's.
    QTest::keyClicks(edit, "ab");
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(edit->text().isEmpty());
    EXPECT_EQ(views[0]->seen.back(), ID_EDIT_CUT); // offered, not taken

    // A window of no panel is left alone.
    QDialog stranger;
    auto* other = new QLineEdit(&stranger);
    stranger.show();
    QApplication::setActiveWindow(&stranger);
    other->setFocus();
    // Counted before, so only new offers would show.
    const size_t before = views[0]->seen.size();
    QTest::keyClick(other, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(views[0]->seen.size(), before);
    EXPECT_TRUE(views[1]->seen.empty());
}

TEST_F(Shell, CtrlSInAnEditorWindowSavesThatEditorsPanel)
{
    CMainFrame& frame = Start();
    Choose(ID_DEVICE_VRK240);
    auto* panel = qobject_cast<CDevicePanel*>(CMainFrame::ViewOf(Active()));
    ASSERT_NE(panel, nullptr);
    std::vector<FileDialogRequest> asked;
    // Records each request and returns an empty optional, as a cancelled dialog would, so no real
    // dialog opens.
    SetFileDialogHandler([&](const FileDialogRequest& request) {
        asked.push_back(request);
        return std::optional<std::string>();
    });
    QDialog editor(panel);
    auto* edit = new QLineEdit(&editor);
    editor.show();
    QApplication::setActiveWindow(&editor);
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
    // Cleared so later tests get the default file dialogs again.
    SetFileDialogHandler({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].save);
    // The panel's save request asks for the dia24 suffix.
    EXPECT_EQ(asked[0].defaultSuffix, "dia24");
    (void)frame;
}

// The Edit menu and the keys act on the active panel's history and A/B slots; what cannot run
// now is greyed when the menu opens.
TEST_F(Shell, TheEditMenuAndItsKeysActOnTheActivePanel)
{
    CMainFrame& frame = Start();
    Choose(ID_DEVICE_VRK240);
    auto* panel = qobject_cast<CDevicePanel*>(CMainFrame::ViewOf(Active()));
    ASSERT_NE(panel, nullptr);
    // Index 1 is the Edit menu of the panel menus: File, Edit, Device, Window, Help.
    QMenu* edit = frame.Menus(IDR_PANEL)[1];
    // Emits aboutToShow first, so the greying is refreshed before the enabled items are read.
    auto enabled = [&] {
        emit edit->aboutToShow();
        QStringList entries;
        for (QAction* action : edit->actions())
            if (!action->isSeparator() && action->isEnabled()) entries << action->text();
        return entries;
    };
    // As from the opened menu.
    auto pick = [&](int command) {
        emit edit->aboutToShow();
        Choose(command);
    };
    // A new panel has no history and no stored slot, so only the two stores can run.
    EXPECT_EQ(enabled(), (QStringList{"Store A", "Store B"}));

    QApplication::setActiveWindow(&frame);
    // Clicking this button switches Output(2) off, as the asserts below show.
    auto* mute = qobject_cast<QPushButton*>(panel->Control(1033)); // CH3
    ASSERT_NE(mute, nullptr);
    pick(ID_EDIT_STORE_A);
    QTest::mouseClick(mute, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(panel->Data().Output(2).On(), 0);
    // Storing A and then one change enables Undo and Recall A; Redo and Recall B stay greyed.
    EXPECT_EQ(enabled(), (QStringList{"&Undo\tCtrl+Z", "Store A", "Store B", "Recall A"}));

    // The keys reach the panel whether the focus is in it or on its child window's frame.
    QTest::keyClick(mute, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(panel->Data().Output(2).On(), 1) << "Ctrl+Z";
    QTest::keyClick(mute, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(panel->Data().Output(2).On(), 0) << "Ctrl+Y";
    panel->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), panel);
    QTest::keyClick(panel, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(panel->Data().Output(2).On(), 1) << "Ctrl+Z with the focus in the panel";
    // Ctrl+Shift+Z redoes like Ctrl+Y.
    QTest::keyClick(panel, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(panel->Data().Output(2).On(), 0) << "Ctrl+Shift+Z with the focus in the panel";
    // Recall A brings back the state stored before the mute, with the output on.
    pick(ID_EDIT_RECALL_A);
    EXPECT_EQ(panel->Data().Output(2).On(), 1);
    pick(ID_EDIT_UNDO);
    // The recall is undone in one step.
    EXPECT_EQ(panel->Data().Output(2).On(), 0) << "the recall was one step";
    pick(ID_EDIT_REDO);
    EXPECT_EQ(panel->Data().Output(2).On(), 1);

    // Another panel has a history and slots of its own.
    Choose(ID_DEVICE_VRK240_MORE);
    EXPECT_EQ(enabled(), (QStringList{"Store A", "Store B"}));
}

TEST_F(Shell, AboutBoxRunsModally)
{
    Start();
    QString title, text;
    // A zero-delay timer fires inside the modal loop that Choose starts, reads the box and clicks
    // OK; without it Choose would not return.
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        for (QLabel* label : box->findChildren<QLabel*>())
            text += label->text();
        for (QPushButton* button : box->findChildren<QPushButton*>())
            if (button->text() == "OK") button->click();
    });
    Choose(ID_APP_ABOUT);
    EXPECT_EQ(title, "About VRK");
    // All label texts of the box are joined without separators.
    EXPECT_EQ(text, "VRK Version 1.1");
}

TEST_F(Shell, ExitClosesTheMainFrame)
{
    CMainFrame& frame = Start();
    Choose(ID_DEVICE_VRK240);
    Choose(ID_APP_EXIT);
    EXPECT_FALSE(frame.isVisible());
}

// The main frame comes back where and as large as it was when the program last ended.
TEST_F(Shell, TheMainFrameKeepsItsPlaceAndSizeAcrossRuns)
{
    Start().setGeometry(40, 60, 800, 600);
    // Read back rather than assumed, since the window system may adjust the requested geometry.
    const QRect moved = m_app->MainFrame()->geometry();
    // Ending the run saves the geometry to this test's settings file, which the next Start reads.
    m_app.reset(); // ends the run
    EXPECT_EQ(Start().geometry(), moved);
}

} // namespace

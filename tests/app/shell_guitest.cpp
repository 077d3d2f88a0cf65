#include "app/ChildFrm.h"
#include "app/Commands.h"
#include "app/DevicePanel.h"
#include "app/MainFrm.h"
#include "app/TarnQZLink.h"
#include "app/TarnQZLinkView.h"
#include "controls/SBmp.h"
#include "device/Settings.h"
#include "platform/Bitmaps.h"
#include "platform/CommandTarget.h"
#include "platform/Skin.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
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
        m_previousDir = QDir::currentPath();
        ASSERT_TRUE(m_dir.isValid());
        QDir::setCurrent(m_dir.path());
        m_previousSettings = CSettings::UseFile(m_dir.filePath("VRK.conf"));
    }
    void TearDown() override
    {
        m_app.reset();
        QDir::setCurrent(m_previousDir);
        CSettings::UseFile(m_previousSettings);
    }
    CMainFrame& Start()
    {
        m_app = std::make_unique<CTarnQZLinkApp>();
        EXPECT_TRUE(m_app->InitInstance());
        return *m_app->MainFrame();
    }
    QList<QMdiSubWindow*> Children() { return m_app->MainFrame()->MdiArea()->subWindowList(); }
    QMdiSubWindow* Active() { return m_app->MainFrame()->MdiArea()->currentSubWindow(); }
    void Choose(int command)
    {
        QAction* action = m_app->MainFrame()->CommandAction(command);
        ASSERT_NE(action, nullptr) << command;
        action->trigger();
    }
    int ModelOf(QMdiSubWindow* child)
    {
        auto* panel = qobject_cast<CDevicePanel*>(CMainFrame::ViewOf(child));
        return panel ? panel->ModelIndex() : -1;
    }

    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_previousSettings;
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
        EXPECT_EQ(templates[i]->ModelIndex(), i - 1);
    }
    EXPECT_EQ(m_app->StartTemplate(), templates[0].get());
    EXPECT_EQ(m_app->PanelTemplate(2), templates[3].get());

    // The skin runs from start-up to shutdown; no skin file here changes nothing.
    EXPECT_TRUE(SkinStarted());
    m_app->ExitInstance();
    EXPECT_FALSE(SkinStarted());
}

TEST_F(Shell, MusicFileAndIconFollowTheCurrentDirectory)
{
    {
        Start();
        EXPECT_TRUE(QFileInfo(QStringLiteral("MusicFile")).isDir());
        EXPECT_TRUE(m_app->Icon().isNull());
        m_app.reset();
    }
    // A regular file of that name stays as it is, and the icon file is read when present.
    QDir(QStringLiteral("MusicFile")).removeRecursively();
    QFile blocker(QStringLiteral("MusicFile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(AppIconImage(64).save(QStringLiteral("QzDrive.ico")));
    CMainFrame& frame = Start();
    EXPECT_TRUE(QFileInfo(QStringLiteral("MusicFile")).isFile());
    EXPECT_FALSE(m_app->Icon().isNull());
    EXPECT_FALSE(frame.windowIcon().isNull());
}

TEST_F(Shell, MenusHoldEveryItemWithItsCommandNumber)
{
    CMainFrame& frame = Start();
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
    EXPECT_EQ(describe(IDR_MAINFRAME), (QStringList{"[&Device]", "VRK240=32771", "VRK480=32776",
                                                    "[&Help]", "&About VRK...=57664"}));
    EXPECT_EQ(
        describe(IDR_PANEL),
        (QStringList{"[&File]", "&Open...\tCtrl+O=57601", "&Close=57602", "&Save\tCtrl+S=57603",
                     "-", "Recent File=57616 (disabled)", "-", "E&xit=57665", "[&Device]",
                     "VRK240=32774", "VRK480=32773", "[&Window]", "&Cascade=57650", "&Tile=57651",
                     "&Arrange Icons=57649", "[&Help]", "&About VRK...=57664"}));
    QStringList shown;
    for (QAction* action : frame.menuBar()->actions())
        shown << action->text();
    EXPECT_EQ(shown, (QStringList{"&Device", "&Help"}));
}

TEST_F(Shell, Menu128ClosesTheStartPageAndMenu129OpensBeside)
{
    CMainFrame& frame = Start();
    Choose(ID_DEVICE_VRK240);
    ASSERT_EQ(Children().size(), 1);
    EXPECT_EQ(ModelOf(Children()[0]), 0);
    EXPECT_TRUE(Children()[0]->isMaximized());
    EXPECT_EQ(frame.MenuId(), IDR_PANEL);
    EXPECT_EQ(Children()[0]->windowTitle(), QStringLiteral("Device－0－NewProgram"));
    EXPECT_EQ(frame.windowTitle(), QStringLiteral("VRK - [Device－0－NewProgram]"));

    QMdiSubWindow* first = Children()[0];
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
    Choose(ID_DEVICE_VRK480);
    ASSERT_EQ(Children().size(), 1);
    EXPECT_EQ(ModelOf(Children()[0]), 3);
}

TEST_F(Shell, StartPagePicturesOpenPanelsAndTheStartPageStays)
{
    Start();
    auto* start = qobject_cast<CTarnQZLinkView*>(CMainFrame::ViewOf(Children()[0]));
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->Control(CTarnQZLinkView::IDC_TITLE)->cursor().shape(), Qt::ArrowCursor);
    auto* open24 = qobject_cast<CSBmp*>(start->Control(CTarnQZLinkView::IDC_OPEN_24));
    auto* open48 = qobject_cast<CSBmp*>(start->Control(CTarnQZLinkView::IDC_OPEN_48));
    ASSERT_TRUE(open24 && open48);
    QTest::mouseClick(open24, Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_EQ(Children().size(), 2);
    EXPECT_EQ(ModelOf(Active()), 0);
    QTest::mouseClick(open48, Qt::LeftButton, {}, QPoint(30, 30));
    ASSERT_EQ(Children().size(), 3);
    EXPECT_EQ(ModelOf(Active()), 3);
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
    EXPECT_NE(&a->Document(), &b->Document());
    a->Document().Data().SetName("Stage left");
    EXPECT_EQ(b->Document().Data().Name(), "NewProgram");
}

// A panel view that records the commands offered to it.
class CRecordingView : public QWidget, public ICommandTarget
{
public:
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
    QTest::keyClick(&frame, Qt::Key_O, Qt::ControlModifier); // start page: nothing happens
    EXPECT_EQ(Children().size(), 1);

    CRecordingView* view = nullptr;
    const CDocTemplate recording(IDR_PANEL, 0, "CRecordingView", [&](QWidget* parent) {
        view = new CRecordingView;
        view->setParent(parent);
        return view;
    });
    frame.OpenPanel(recording);
    ASSERT_NE(view, nullptr);
    QApplication::setActiveWindow(&frame);
    QTest::keyClick(&frame, Qt::Key_O, Qt::ControlModifier);
    QTest::keyClick(&frame, Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(&frame, Qt::Key_F6);
    EXPECT_EQ(view->seen, (std::vector<int>{ID_FILE_OPEN, ID_FILE_SAVE, ID_NEXT_PANE}));
    EXPECT_EQ(Children().size(), 2);
}

TEST_F(Shell, AboutBoxRunsModally)
{
    Start();
    QString title, text;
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
    const QRect moved = m_app->MainFrame()->geometry();
    m_app.reset(); // ends the run
    EXPECT_EQ(Start().geometry(), moved);
}

} // namespace

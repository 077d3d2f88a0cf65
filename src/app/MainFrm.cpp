#include "app/MainFrm.h"

#include "app/ChildFrm.h"
#include "app/Commands.h"
#include "app/DocTemplate.h"
#include "app/TarnQZLinkView.h"
#include "platform/CommandTarget.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include <functional>

namespace {

constexpr const char* kCommandProperty = "vrkCommand";
constexpr const char* kResourceProperty = "vrkResource";

struct Accelerator
{
    QKeyCombination keys;
    int command;
};

const Accelerator kAccelerators[] = {
    {Qt::CTRL | Qt::Key_N, ID_FILE_NEW},         {Qt::CTRL | Qt::Key_O, ID_FILE_OPEN},
    {Qt::CTRL | Qt::Key_S, ID_FILE_SAVE},        {Qt::CTRL | Qt::Key_P, ID_FILE_PRINT},
    {Qt::CTRL | Qt::Key_Z, ID_EDIT_UNDO},        {Qt::CTRL | Qt::Key_X, ID_EDIT_CUT},
    {Qt::CTRL | Qt::Key_C, ID_EDIT_COPY},        {Qt::CTRL | Qt::Key_V, ID_EDIT_PASTE},
    {Qt::ALT | Qt::Key_Backspace, ID_EDIT_UNDO}, {Qt::SHIFT | Qt::Key_Delete, ID_EDIT_CUT},
    {Qt::CTRL | Qt::Key_Insert, ID_EDIT_COPY},   {Qt::SHIFT | Qt::Key_Insert, ID_EDIT_PASTE},
    {QKeyCombination(Qt::Key_F6), ID_NEXT_PANE}, {Qt::SHIFT | Qt::Key_F6, ID_PREV_PANE},
};

} // namespace

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent), m_pMdi(new QMdiArea(this))
{
    setWindowTitle(QStringLiteral("VRK"));
    setGeometry(2, 5, 1010, 720);
    m_pMdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdi->setBackground(QColor(128, 128, 128));
    setCentralWidget(m_pMdi);
    BuildMenus();
    BuildAccelerators();
    connect(m_pMdi, &QMdiArea::subWindowActivated, this, [this] { UpdateMenu(); });
    UpdateMenu();
}

CMainFrame::~CMainFrame()
{
    // The child windows go after this frame's own part: their activation changes must no
    // longer reach it.
    m_pMdi->disconnect(this);
}

QAction* CMainFrame::AddCommand(QMenu* menu, const QString& text, int commandId)
{
    // Text after a tab is the accelerator shown at the right; the keys live in the table.
    QAction* action = menu->addAction(text);
    action->setProperty(kCommandProperty, commandId);
    connect(action, &QAction::triggered, this, [this, commandId] { OnCommand(commandId); });
    return action;
}

void CMainFrame::BuildMenus()
{
    auto* device128 = new QMenu(QStringLiteral("&Device"), this);
    AddCommand(device128, QStringLiteral("VRK240"), ID_DEVICE_VRK240);
    AddCommand(device128, QStringLiteral("VRK480"), ID_DEVICE_VRK480);
    auto* help128 = new QMenu(QStringLiteral("&Help"), this);
    AddCommand(help128, QStringLiteral("&About VRK..."), ID_APP_ABOUT);
    m_menus[IDR_MAINFRAME] = {device128, help128};

    auto* file = new QMenu(QStringLiteral("&File"), this);
    AddCommand(file, QStringLiteral("&Open...\tCtrl+O"), ID_FILE_OPEN);
    AddCommand(file, QStringLiteral("&Close"), ID_FILE_CLOSE);
    AddCommand(file, QStringLiteral("&Save\tCtrl+S"), ID_FILE_SAVE);
    file->addSeparator();
    // Panels open and save their files themselves and never fill the recent-file list.
    AddCommand(file, QStringLiteral("Recent File"), ID_FILE_MRU_FILE1)->setEnabled(false);
    file->addSeparator();
    AddCommand(file, QStringLiteral("E&xit"), ID_APP_EXIT);
    auto* device129 = new QMenu(QStringLiteral("&Device"), this);
    AddCommand(device129, QStringLiteral("VRK240"), ID_DEVICE_VRK240_MORE);
    AddCommand(device129, QStringLiteral("VRK480"), ID_DEVICE_VRK480_MORE);
    auto* window = new QMenu(QStringLiteral("&Window"), this);
    AddCommand(window, QStringLiteral("&Cascade"), ID_WINDOW_CASCADE);
    AddCommand(window, QStringLiteral("&Tile"), ID_WINDOW_TILE_HORZ);
    AddCommand(window, QStringLiteral("&Arrange Icons"), ID_WINDOW_ARRANGE);
    auto* help129 = new QMenu(QStringLiteral("&Help"), this);
    AddCommand(help129, QStringLiteral("&About VRK..."), ID_APP_ABOUT);
    m_menus[IDR_PANEL] = {file, device129, window, help129};
}

void CMainFrame::BuildAccelerators()
{
    for (const Accelerator& accel : kAccelerators) {
        auto* shortcut = new QShortcut(QKeySequence(accel.keys), this);
        shortcut->setContext(Qt::WindowShortcut);
        const int command = accel.command;
        connect(shortcut, &QShortcut::activated, this, [this, command] { OnCommand(command); });
    }
}

QList<QMenu*> CMainFrame::Menus(int menuId) const
{
    const auto found = m_menus.find(menuId);
    return found == m_menus.end() ? QList<QMenu*>() : found->second;
}

QAction* CMainFrame::CommandAction(int commandId) const
{
    for (QMenu* menu : Menus(m_nMenuId))
        for (QAction* action : menu->actions())
            if (action->property(kCommandProperty).toInt() == commandId) return action;
    return nullptr;
}

QIcon CMainFrame::ChildIcon() const
{
    if (!windowIcon().isNull()) return windowIcon();
    // Without the icon file a child window shows no icon at all (not the toolkit's own).
    QPixmap none(16, 16);
    none.fill(Qt::transparent);
    return QIcon(none);
}

QWidget* CMainFrame::ViewOf(QMdiSubWindow* child)
{
    return child ? child->widget() : nullptr;
}

void CMainFrame::UpdateMenu()
{
    QMdiSubWindow* active = m_pMdi->currentSubWindow();
    const int wanted = active && active->property(kResourceProperty).toInt() == IDR_PANEL
                           ? IDR_PANEL
                           : IDR_MAINFRAME;
    if (wanted == m_nMenuId) return;
    m_nMenuId = wanted;
    QMenuBar* bar = menuBar();
    for (QAction* action : bar->actions())
        if (action->menu()) bar->removeAction(action);
    for (QMenu* menu : Menus(wanted))
        bar->addMenu(menu);
}

bool CMainFrame::OnCommand(int commandId)
{
    // The active view first (a panel's "&Open..." and "&Save").
    if (auto* target = dynamic_cast<ICommandTarget*>(ViewOf(m_pMdi->currentSubWindow())))
        if (target->OnCommand(commandId)) return true;

    switch (commandId) {
    case ID_DEVICE_VRK240:
    case ID_DEVICE_VRK480:
        CloseActiveDocument();
        return OpenModel(commandId == ID_DEVICE_VRK240 ? 0 : 3);
    case ID_DEVICE_VRK240_MORE:
        return OpenModel(0);
    case ID_DEVICE_VRK480_MORE:
        return OpenModel(3);
    case ID_FILE_CLOSE:
        CloseActiveDocument();
        return true;
    case ID_APP_EXIT:
        close();
        return true;
    case ID_WINDOW_CASCADE:
        m_pMdi->cascadeSubWindows();
        return true;
    case ID_WINDOW_TILE_HORZ:
        m_pMdi->tileSubWindows();
        return true;
    case ID_WINDOW_ARRANGE:
        ArrangeIcons();
        return true;
    case ID_APP_ABOUT:
        if (onAbout) onAbout();
        return true;
    default:
        return false;
    }
}

bool CMainFrame::OpenModel(int modelIndex)
{
    const CDocTemplate* tmpl = panelTemplate ? panelTemplate(modelIndex) : nullptr;
    return tmpl && OpenPanel(*tmpl);
}

void CMainFrame::CloseActiveDocument()
{
    QMdiSubWindow* active = m_pMdi->currentSubWindow();
    if (!active) return;
    // The window goes at once, so that what opens next finds the close done.
    if (active->close() && active->testAttribute(Qt::WA_DeleteOnClose)) delete active;
    UpdateMenu();
}

void CMainFrame::ArrangeIcons()
{
    // Minimised child windows in a row along the bottom edge.
    int x = 0;
    for (QMdiSubWindow* child : m_pMdi->subWindowList()) {
        if (!child->isMinimized()) continue;
        child->move(x, m_pMdi->viewport()->height() - child->height());
        x += child->width();
    }
}

QMdiSubWindow* CMainFrame::OpenPanel(const CDocTemplate& panelTemplate)
{
    auto* child = new QMdiSubWindow;
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->setProperty(kResourceProperty, panelTemplate.ResourceId());
    QWidget* view = panelTemplate.CreateView(child);
    child->setWidget(view);
    child->setWindowTitle(view->windowTitle());
    child->setWindowIcon(ChildIcon());
    m_pMdi->addSubWindow(child);
    child->showMaximized();
    m_pMdi->setActiveSubWindow(child);
    child->raise();
    UpdateMenu();
    return child;
}

QMdiSubWindow* CMainFrame::OpenStartPage(const CDocTemplate& startTemplate)
{
    auto* child = new CChildFrame;
    child->setProperty(kResourceProperty, startTemplate.ResourceId());
    QWidget* view = startTemplate.CreateView(child);
    // The start page's pictures open panels; the start page stays open behind them.
    if (auto* start = qobject_cast<CTarnQZLinkView*>(view))
        connect(start, &CTarnQZLinkView::openPanel, this, [this](int model) { OpenModel(model); });
    child->setWidget(view);
    child->setWindowTitle(QString());
    child->setWindowIcon(ChildIcon());
    m_pMdi->addSubWindow(child);
    child->show();
    m_pMdi->setActiveSubWindow(child);
    UpdateMenu();
    return child;
}

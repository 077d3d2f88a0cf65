#include "app/MainFrm.h"

#include "app/ChildFrm.h"
#include "app/Commands.h"
#include "app/DocTemplate.h"
#include "app/TarnQZLinkView.h"
#include "platform/CommandTarget.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>

#include <algorithm>
#include <cmath>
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
    {Qt::CTRL | Qt::Key_Y, ID_EDIT_REDO},        {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, ID_EDIT_REDO},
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
    // The accelerators also reach the panels' own top-level windows (the editors).
    qApp->installEventFilter(this);
    connect(m_pMdi, &QMdiArea::subWindowActivated, this, [this] {
        UpdateMenu();
        UpdateTitle();
    });
    UpdateMenu();
}

CMainFrame::~CMainFrame()
{
    // The child windows go after this frame's own part: their activation changes must no
    // longer reach it.
    m_pMdi->disconnect(this);
    qApp->removeEventFilter(this);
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
    // The active panel's history and A/B comparison; entries it cannot run now are greyed.
    auto* edit = new QMenu(QStringLiteral("&Edit"), this);
    AddCommand(edit, QStringLiteral("&Undo\tCtrl+Z"), ID_EDIT_UNDO);
    AddCommand(edit, QStringLiteral("&Redo\tCtrl+Y"), ID_EDIT_REDO);
    edit->addSeparator();
    AddCommand(edit, QStringLiteral("Store A"), ID_EDIT_STORE_A);
    AddCommand(edit, QStringLiteral("Store B"), ID_EDIT_STORE_B);
    AddCommand(edit, QStringLiteral("Recall A"), ID_EDIT_RECALL_A);
    AddCommand(edit, QStringLiteral("Recall B"), ID_EDIT_RECALL_B);
    EnableEntries(edit);
    connect(edit, &QMenu::aboutToShow, this, [this, edit] { EnableEntries(edit); });
    auto* device129 = new QMenu(QStringLiteral("&Device"), this);
    AddCommand(device129, QStringLiteral("VRK240"), ID_DEVICE_VRK240_MORE);
    AddCommand(device129, QStringLiteral("VRK480"), ID_DEVICE_VRK480_MORE);
    device129->addSeparator();
    AddCommand(device129, QStringLiteral("Frame &Log..."), ID_DEVICE_FRAME_LOG);
    AddCommand(device129, QStringLiteral("Remote &Access..."), ID_DEVICE_REMOTE);
    auto* window = new QMenu(QStringLiteral("&Window"), this);
    AddCommand(window, QStringLiteral("&Cascade"), ID_WINDOW_CASCADE);
    AddCommand(window, QStringLiteral("&Tile"), ID_WINDOW_TILE_HORZ);
    AddCommand(window, QStringLiteral("&Arrange Icons"), ID_WINDOW_ARRANGE);
    // The open windows follow, numbered, as every MDI Window menu lists them.
    m_pWindowMenu = window;
    connect(window, &QMenu::aboutToShow, this, [this] { FillWindowMenu(); });
    auto* help129 = new QMenu(QStringLiteral("&Help"), this);
    AddCommand(help129, QStringLiteral("&About VRK..."), ID_APP_ABOUT);
    m_menus[IDR_PANEL] = {file, edit, device129, window, help129};
}

void CMainFrame::EnableEntries(QMenu* menu)
{
    auto* target = dynamic_cast<ICommandTarget*>(ViewOf(m_pMdi->currentSubWindow()));
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        action->setEnabled(target &&
                           target->IsCommandEnabled(action->property(kCommandProperty).toInt()));
    }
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
        Cascade();
        return true;
    case ID_WINDOW_TILE_HORZ:
        Tile();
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
    UpdateTitle();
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

// ---- title ----------------------------------------------------------------------------------

QString CMainFrame::FrameTitle() const
{
    const QString app = QStringLiteral("VRK");
    QMdiSubWindow* active = m_pMdi->currentSubWindow();
    const QString document = active ? active->windowTitle() : QString();
    return document.isEmpty() ? app : app + QStringLiteral(" - ") + document;
}

void CMainFrame::UpdateTitle()
{
    if (m_bSettingTitle) return;
    m_bSettingTitle = true;
    // A maximised child watches the frame's title and writes its own form over any change it
    // sees; this frame's filter, put in front of it, keeps the change from it.
    installEventFilter(this);
    setWindowTitle(FrameTitle());
    m_bSettingTitle = false;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && m_bSettingTitle && event->type() == QEvent::WindowTitleChange)
        return true;
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
        RouteAccelerator(static_cast<QWidget*>(watched), static_cast<QKeyEvent*>(event)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

ICommandTarget* CMainFrame::PanelOwning(QWidget* window) const
{
    // A top-level window other than the frame, owned (through its parents) by a view in this
    // frame's client area.
    for (QWidget* owner = window->parentWidget(); owner; owner = owner->parentWidget()) {
        if (owner->window() != this) continue;
        if (auto* target = dynamic_cast<ICommandTarget*>(owner)) return target;
    }
    return nullptr;
}

bool CMainFrame::RouteAccelerator(QWidget* receiver, QKeyEvent* key)
{
    QWidget* window = receiver->window();
    if (window == this) return false; // the frame's own shortcuts take it
    // Modal dialogs and boxes (a file dialog over a panel) keep their keys, as their own loop
    // would.
    if (window->isModal() || QApplication::activeModalWidget()) return false;
    const QKeyCombination pressed(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key()));
    for (const Accelerator& accel : kAccelerators) {
        if (accel.keys != pressed) continue;
        ICommandTarget* panel = PanelOwning(window);
        // A command the panel does not handle leaves the key to the window (an edit's Ctrl+C).
        return panel && panel->OnCommand(accel.command);
    }
    return false;
}

void CMainFrame::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The toolkit writes its own title while a child is maximised ("VRK - [...]") and its old
    // one back on restoring; the frame's title is always the active document's.
    if (event->type() == QEvent::WindowTitleChange && windowTitle() != FrameTitle()) UpdateTitle();
}

// ---- cascade and tile -------------------------------------------------------------------------

int CMainFrame::CascadeStep() const
{
    return style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, m_pMdi);
}

QSize CMainFrame::UsableSize(QMdiSubWindow* child) const
{
    QWidget* view = ViewOf(child);
    if (!view) return child->minimumSizeHint();
    // A view that scrolls its form (the start page) is usable at the form's size too.
    QSize form = view->minimumSize();
    if (auto* scroll = qobject_cast<QScrollArea*>(view); scroll && scroll->widget())
        form = scroll->widget()->minimumSize();
    const int frame = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, child);
    return form + QSize(2 * frame, CascadeStep() + frame);
}

namespace {

// The windows an arrangement moves: all but the minimised ones, bottom first, each shown as a
// normal window.
QList<QMdiSubWindow*> ArrangedWindows(QMdiArea* mdi)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* child : mdi->subWindowList(QMdiArea::StackingOrder)) {
        if (child->isMinimized() || child->isHidden()) continue;
        if (child->isMaximized()) child->showNormal();
        windows << child;
    }
    // The arrangement starts at the top-left corner of the frame's client area.
    mdi->horizontalScrollBar()->setValue(0);
    mdi->verticalScrollBar()->setValue(0);
    return windows;
}

} // namespace

void CMainFrame::Cascade()
{
    QMdiSubWindow* active = m_pMdi->currentSubWindow();
    const QList<QMdiSubWindow*> windows = ArrangedWindows(m_pMdi);
    const QSize client = m_pMdi->maximumViewportSize();
    const int step = CascadeStep();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* child = windows[i];
        // Each window reaches to the client area's far corner less the steps still to come,
        // and never below its form: the frame scrolls instead.
        const QSize fit = client - QSize((n - 1) * step, (n - 1) * step);
        child->setGeometry(QRect(QPoint(i * step, i * step), fit.expandedTo(UsableSize(child))));
    }
    if (active) m_pMdi->setActiveSubWindow(active);
}

void CMainFrame::Tile()
{
    QMdiSubWindow* active = m_pMdi->currentSubWindow();
    // The windows in their order on screen, the active one first: it takes the top-left place.
    QList<QMdiSubWindow*> windows = ArrangedWindows(m_pMdi);
    std::reverse(windows.begin(), windows.end());
    const int n = int(windows.size());
    if (n == 0) return;
    // Horizontal tiling: up to three windows one above the other across the full width, more
    // in columns of as many rows as needed. A window is never smaller than its form: its row
    // or column grows and the frame scrolls.
    const int columns = n <= 3 ? 1 : int(std::sqrt(double(n)));
    const int rows = (n + columns - 1) / columns;
    const QSize client = m_pMdi->maximumViewportSize();
    int x = 0;
    for (int column = 0; column < columns; ++column) {
        const int first = column * rows;
        const int last = std::min(n, first + rows);
        if (first >= last) break;
        // The last column and the last row take what integer division left over.
        int width = column + 1 == columns ? client.width() - x : client.width() / columns;
        for (int i = first; i < last; ++i)
            width = std::max(width, UsableSize(windows[i]).width());
        int y = 0;
        for (int i = first; i < last; ++i) {
            const int share = client.height() / (last - first);
            const int height =
                std::max(i + 1 == last ? std::max(share, client.height() - y) : share,
                         UsableSize(windows[i]).height());
            windows[i]->setGeometry(x, y, width, height);
            y += height;
        }
        x += width;
    }
    if (active) m_pMdi->setActiveSubWindow(active);
}

// ---- the Window menu's list -------------------------------------------------------------------

void CMainFrame::FillWindowMenu()
{
    for (QAction* entry : m_windowEntries)
        delete entry;
    m_windowEntries.clear();
    const QList<QMdiSubWindow*> children = m_pMdi->subWindowList(QMdiArea::CreationOrder);
    if (children.isEmpty()) return;
    m_windowEntries << m_pWindowMenu->addSeparator();
    QMdiSubWindow* active = m_pMdi->currentSubWindow();
    for (int i = 0; i < int(children.size()); ++i) {
        QMdiSubWindow* child = children[i];
        const QString title =
            child->windowTitle().isEmpty() ? QStringLiteral("Start page") : child->windowTitle();
        QAction* entry = m_pWindowMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(title));
        entry->setCheckable(true);
        entry->setChecked(child == active);
        QPointer<QMdiSubWindow> target(child);
        connect(entry, &QAction::triggered, this, [this, target] {
            if (target) m_pMdi->setActiveSubWindow(target);
        });
        m_windowEntries << entry;
    }
}

// ---- opening ----------------------------------------------------------------------------------

void CMainFrame::LeaveAcceleratorsToFrame(QWidget* view)
{
    // A view that also answers a key of the table itself (a panel's undo) would make the key
    // ambiguous while the focus is inside it, and then neither would run: inside the frame the
    // table's command reaches the view through OnCommand.
    auto inTable = [](const QKeySequence& keys) {
        return std::any_of(
            std::begin(kAccelerators), std::end(kAccelerators),
            [&keys](const Accelerator& accel) { return keys == QKeySequence(accel.keys); });
    };
    for (QAction* action : view->actions()) {
        const QList<QKeySequence> shortcuts = action->shortcuts();
        const bool taken = std::any_of(shortcuts.begin(), shortcuts.end(), inTable);
        if (taken) view->removeAction(action);
    }
}

void CMainFrame::AddChild(QMdiSubWindow* child)
{
    // The child's caption follows its document's title, and the frame's title the active one.
    if (QWidget* view = ViewOf(child))
        connect(view, &QWidget::windowTitleChanged, child, &QWidget::setWindowTitle);
    connect(child, &QWidget::windowTitleChanged, this, [this] { UpdateTitle(); });
    m_pMdi->addSubWindow(child);
}

QMdiSubWindow* CMainFrame::OpenPanel(const CDocTemplate& panelTemplate)
{
    auto* child = new QMdiSubWindow;
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->setProperty(kResourceProperty, panelTemplate.ResourceId());
    QWidget* view = panelTemplate.CreateView(child);
    LeaveAcceleratorsToFrame(view);
    child->setWidget(view);
    child->setWindowTitle(view->windowTitle());
    child->setWindowIcon(ChildIcon());
    AddChild(child);
    if (panelOpened) panelOpened(view);
    child->showMaximized();
    m_pMdi->setActiveSubWindow(child);
    child->raise();
    UpdateMenu();
    UpdateTitle();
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
    AddChild(child);
    child->show();
    m_pMdi->setActiveSubWindow(child);
    UpdateMenu();
    UpdateTitle();
    return child;
}

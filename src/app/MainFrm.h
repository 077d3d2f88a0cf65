#pragma once
#include <QMainWindow>

#include <functional>
#include <map>

class CDocTemplate;
class ICommandTarget;
class QKeyEvent;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

// The main frame: "VRK" at 2,5, 1010 x 720, the child windows in its client area, menu 128
// while the start page or nothing is active and menu 129 while a device panel is active,
// accelerator table 128; no toolbar, no status bar.
class CMainFrame : public QMainWindow
{
    Q_OBJECT
public:
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // A new document and panel of the template's model in a new maximised child window.
    QMdiSubWindow* OpenPanel(const CDocTemplate& panelTemplate);
    // The start page in its child window (start-up).
    QMdiSubWindow* OpenStartPage(const CDocTemplate& startTemplate);

    // Runs a menu or accelerator command: the active view first, then the frame.
    bool OnCommand(int commandId);

    QMdiArea* MdiArea() const { return m_pMdi; }
    // The menu shown: 128 or 129.
    int MenuId() const { return m_nMenuId; }
    // The menu item of a command in the menu shown, or nullptr.
    QAction* CommandAction(int commandId) const;
    // The menus of a menu resource, in menu-bar order.
    QList<QMenu*> Menus(int menuId) const;
    // The view shown in a child window.
    static QWidget* ViewOf(QMdiSubWindow* child);
    // The smallest size a child window is given by Cascade and Tile: its form with the frame.
    QSize UsableSize(QMdiSubWindow* child) const;
    // The cascade's step: the height of a child window's caption.
    int CascadeStep() const;
    // "VRK - " and the active document's title; "VRK" alone when it has none.
    QString FrameTitle() const;
    // The Window menu (menu 129).
    QMenu* WindowMenu() const { return m_pWindowMenu; }

    // Set by the application: the templates the model commands open and the About command.
    std::function<const CDocTemplate*(int modelIndex)> panelTemplate;
    std::function<void()> onAbout;
    // Told of every panel view OpenPanel made, once it is in its child window.
    std::function<void(QWidget* view)> panelOpened;

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QIcon ChildIcon() const;
    void AddChild(QMdiSubWindow* child);
    void LeaveAcceleratorsToFrame(QWidget* view);
    void UpdateTitle();
    void Cascade();
    void Tile();
    void FillWindowMenu();
    // A key pressed in a panel's own top-level window (an editor): an accelerator the panel
    // handles runs on that panel; true when it did.
    bool RouteAccelerator(QWidget* receiver, QKeyEvent* key);
    ICommandTarget* PanelOwning(QWidget* window) const;
    void BuildMenus();
    // The menu's entries enabled as the active view can run them.
    void EnableEntries(QMenu* menu);
    void BuildAccelerators();
    void UpdateMenu();
    void CloseActiveDocument();
    void ArrangeIcons();
    bool OpenModel(int modelIndex);
    QAction* AddCommand(QMenu* menu, const QString& text, int commandId);

    QMdiArea* m_pMdi;
    QMenu* m_pWindowMenu = nullptr;
    QList<QAction*> m_windowEntries; // the open windows listed in the Window menu
    bool m_bSettingTitle = false;
    std::map<int, QList<QMenu*>> m_menus;
    int m_nMenuId = 0;
};

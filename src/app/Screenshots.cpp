/*
 * Takes the program through its windows and hands each one to callbacks the caller supplies.
 * TourEveryWindow builds the application, opens the start page, menus, panels and dialogs,
 * connects two panels to simulated processors, and calls the tour's window callback for each
 * picture; it calls the menu callback only when one is set. WriteScreenshots binds those callbacks
 * to a CShooter, which grabs each widget, saves it as PNG and counts the writes that fail. The
 * final result adds the tour's counted failed steps to the shooter's failed pictures. The order
 * matters: panels are opened before they are looked up by their place in the MDI area, and the
 * simulators outlive the panels connected to them.
 */
#include "app/Screenshots.h"

#include "app/AboutDlg.h"
#include "app/Commands.h"
#include "app/DevicePanel.h"
#include "app/MainFrm.h"
#include "app/PanelHooks.h"
#include "app/PanelWindows.h"
#include "app/TarnQZLink.h"
#include "controls/FontStatic.h"
#include "controls/OutSelLine.h"
#include "controls/SBmp.h"
#include "controls/SLamp.h"
#include "controls/SxGroupBox.h"
#include "controls/XPStyleButton.h"
#include "controls/xSkinButton.h"
#include "device/LineScanner.h"
#include "link/ui/ConnectDlg.h"
#include "link/ui/DisplayDlg.h"
#include "link/ui/FrameLogWnd.h"
#include "manage/RemoteAccessDlg.h"
#include "platform/ImageFile.h"
#include "platform/ScreenFit.h"
#include "sim/SimLine.h"
#include "sim/SimProcessor.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTextStream>

namespace {

// Writes the tour's windows to PNG files.
class CShooter
{
public:
    explicit CShooter(const QString& dir) : m_dir(dir) {}

    void Shoot(QWidget* widget, const QString& name)
    {
        // Pending layout and paint events are handled first, so grab renders the widget as it now
        // stands. A null pixmap or a failed save is reported on stderr and counted, and only a
        // written path is printed on stdout.
        QApplication::processEvents();
        const QString path = m_dir.filePath(name + ".png");
        const QPixmap picture = widget->grab();
        if (picture.isNull() || !SavePngWhole(picture.toImage(), path)) {
            QTextStream(stderr) << "could not write " << path << "\n";
            ++m_nFailures;
            return;
        }
        QTextStream(stdout) << path << "\n";
    }

    // The main frame with a menu of its menu bar dropped down.
    void ShootMenu(CMainFrame& frame, QMenu* menu, const QString& name)
    {
        QMenuBar* bar = frame.menuBar();
        // actionGeometry gives the menu title's rectangle in bar coordinates; its bottom-left
        // corner, mapped to global, opens the popup just under the title.
        const QRect item = bar->actionGeometry(menu->menuAction());
        menu->popup(bar->mapToGlobal(item.bottomLeft()));
        QApplication::processEvents();
        // The popup is a top-level window of its own and does not appear in the frame's grab. It
        // is grabbed separately and painted onto the frame's picture at its position, translated
        // from global to frame coordinates.
        QPixmap picture = frame.grab();
        {
            QPainter p(&picture);
            const QPoint at = frame.mapFromGlobal(menu->mapToGlobal(QPoint(0, 0)));
            p.drawPixmap(at, menu->grab());
        }
        // The menu is hidden before the next one opens, so each picture shows one dropped-down
        // menu.
        menu->hide();
        const QString path = m_dir.filePath(name + ".png");
        if (!SavePngWhole(picture.toImage(), path))
            ++m_nFailures;
        else
            QTextStream(stdout) << path << "\n";
    }

    int Failures() const { return m_nFailures; }

private:
    QDir m_dir;
    // Pictures that could not be grabbed or written; WriteScreenshots adds them to the tour's
    // result.
    int m_nFailures = 0;
};

// Builds a page with no parent that shows the custom controls at fixed places, and the caller owns
// it. Every child is placed by absolute coordinates inside the 640 by 300 page, and the group box
// frames them at 624 by 286.
QWidget* ControlsGallery()
{
    auto* page = new QWidget;
    page->resize(640, 300);
    page->setAutoFillBackground(true);

    auto* group = new CSxGroupBox("Skinned controls", page);
    group->setGeometry(8, 6, 624, 286);

    // The buttons run left to right, each placed 8 pixels after the previous button's width.
    int x = 20;
    for (const char* caption : {"Connection", "Program", "Ch_Setup"}) {
        auto* button = new CxSkinButton(caption, page);
        button->move(x, 30);
        button->SetTextColor(Qt::white);
        button->SetSkin(207, 206, 206, 0, 0, 208, 0, 0, 0);
        x += button->width() + 8;
    }
    // Same skin as the three before it, but disabled, so the disabled look stands next to the
    // enabled one.
    auto* disabled = new CxSkinButton("Device", page);
    disabled->move(x, 30);
    disabled->SetSkin(207, 206, 206, 0, 0, 208, 0, 0, 0);
    disabled->setEnabled(false);

    x = 20;
    const QColor lamps[] = {QColor(255, 0, 0), QColor(255, 255, 0), QColor(0, 255, 0),
                            QColor(34, 188, 211)};
    // Four lamp buttons 60 pixels apart. Only the first three are lit (i != 3), so the last one
    // shows the unlit state.
    for (int i = 0; i < 4; ++i) {
        auto* lamp = new CXPStyleButton(QStringLiteral("CH%1").arg(i + 1), page);
        lamp->setGeometry(x, 70, 52, 18);
        lamp->SetFlat(true);
        lamp->SetLampColor(lamps[i]);
        lamp->SetLit(i != 3);
        x += 60;
    }
    // After the loop x is 20 + 4 * 60 = 260, so this button starts at 270.
    auto* group1 = new CXPStyleButton("Group1", page);
    group1->setGeometry(x + 10, 66, 90, 26);
    group1->SetFlat(false);
    group1->SetTextColor(QColor(20, 80, 215));

    // Four meters stacked 22 pixels apart from y 110, at 110, 132, 154 and 176. Each is laid out
    // before its level is set.
    int y = 110;
    for (int level : {2, 5, 19, 8}) {
        auto* meter = new CSLamp(page);
        meter->setGeometry(20, y, 75, 14);
        meter->Layout();
        meter->SetLevel(level);
        y += 22;
    }

    auto* lines = new COutSelLine(page);
    lines->setGeometry(130, 110, 60, 90);
    auto* label = new CFontStatic(QString(), page);
    label->setGeometry(220, 110, 240, 30);
    label->SetTextStyle("transmitting Data", 20, QColor(0, 0, 128), 0x21);

    auto* etched = new CSxGroupBox("Etched", page);
    etched->setGeometry(220, 150, 120, 50);
    auto* line = new CSxGroupBox("Top line", page);
    line->setGeometry(350, 150, 120, 50);
    line->SetStyle(CSxGroupBox::TopLine);
    line->SetTextColor(QColor(0, 0, 160));

    auto* picture = new CSBmp(page);
    picture->SetBitmap(212);
    picture->move(220, 215);

    // The page is shown and events are handled before the anchors are computed. The anchors are
    // given in global coordinates, so mapToGlobal must reflect where the shown page lies.
    page->show();
    QApplication::processEvents();
    const QPoint origin = lines->mapToGlobal(QPoint(0, 0));
    // Input anchors sit 20 pixels left of the line widget and 22 pixels apart; input 2, for
    // example, is at origin.y() + 5 + 44 = origin.y() + 49.
    for (int i = 0; i < 4; ++i)
        lines->SetInputAnchor(QRect(origin.x() - 20, origin.y() + 5 + 22 * i, 10, 10), i);
    // Output anchors sit 70 pixels right of the line widget and 11 pixels apart; output 7 is at
    // origin.y() + 2 + 77 = origin.y() + 79.
    for (int o = 0; o < 8; ++o)
        lines->SetOutputAnchor(QRect(origin.x() + 70, origin.y() + 2 + 11 * o, 10, 10), o);
    // Outputs 0 to 3 get masks 1, 2, 4 and 8. Outputs 4 to 7 all get 5, which is bits 0 and 2
    // together.
    for (int o = 0; o < 8; ++o)
        lines->SetRouting(o < 4 ? 1 << (o % 4) : 5, o);
    return page;
}

// Connects a panel to a simulated processor and waits until its working state is shown.
bool ConnectToSimulator(CDevicePanel& panel, const std::string& path, bool settleMeters)
{
    // The hook answers the connect button's port question with the simulator's path. It is cleared
    // straight after the click, so no later connect gets the same answer.
    Hooks().choosePort = [path](CDevicePanel&, const std::string&) {
        return std::optional<PortChoice>(PortChoice{path, 1});
    };
    panel.OnBottomButton(BottomButton::connection);
    Hooks().choosePort = nullptr;
    QElapsedTimer waited;
    waited.start();
    // Waits at most 30 seconds for the processor's state to be recalled once. Events are handled
    // in 50 ms slices so the link's traffic keeps flowing.
    while (panel.Logic().RecalledCount() == 0 && waited.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // A few level answers, so the meters move.
    const qint64 recalled = waited.elapsed();
    // With settleMeters, events keep running for another 1.5 seconds counted from the moment the
    // state arrived.
    while (settleMeters && waited.elapsed() < recalled + 1500)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // True only if a state arrived; a timeout gives false.
    return panel.Logic().RecalledCount() > 0;
}

// The frame with one child window maximised, and the panel alone at its own size.
void VisitPanel(const WindowTour& tour, CMainFrame& frame, QMdiSubWindow* child,
                const QString& name)
{
    // The child is activated before it is maximised, so the maximised one is in front. The panel's
    // view is then taken on its own under the name with "-form" appended, when the child has a
    // view.
    frame.MdiArea()->setActiveSubWindow(child);
    child->showMaximized();
    tour.window(&frame, name);
    if (QWidget* view = CMainFrame::ViewOf(child)) tour.window(view, name + "-form");
}

// The connect dialog's scan of a line with two processors, id 2 open elsewhere in the program:
// once while it asks, once with what it found.
bool ShootScan(QWidget& frame, const WindowTour& tour)
{
    // Two processors on one simulated line. A second command object opens the line as device 2, so
    // the scan finds that id already taken.
    CSimLine line({{3, 1}, {0, 2}});
    if (!line.Start()) return false;
    CCommand otherPanel;
    if (otherPanel.OpenPort(line.SlavePath(), nullptr, 2) != CCommand::OpenResult::ok) return false;
    // The extra ports belong to the connect dialog class as a whole. The previous list is kept
    // here and put back before returning, so later dialogs see the ports they saw before.
    const auto previousExtras = CConnectDlg::ExtraPorts();
    CConnectDlg::SetExtraPorts(
        {{line.SlavePath(), "SIMLINE", "SIMLINE", 0,
          "Simulated line: VRK480 (4 in/8 out) as device id 1, VRK240 (2 in/4 out) as device id "
          "2"}});
    CConnectDlg dlg("SIMLINE", &frame);
    dlg.show();
    // Types the last id to try, starts the scan, and handles events until the scanner is gone, has
    // made untilTried tries, or 30 seconds pass.
    const auto scan = [&dlg](const char* last, int untilTried) {
        dlg.ControlAs<QLineEdit>(CConnectDlg::IDC_SCAN_LAST)->setText(last);
        dlg.ControlAs<QPushButton>(CConnectDlg::IDC_SCAN)->click();
        QElapsedTimer waited;
        waited.start();
        while (dlg.Scanner() && dlg.Scanner()->Result().tried < untilTried &&
               waited.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    // The first scan, up to 250, is stopped being waited on after 4 tries, so the next picture
    // catches it while it is still asking.
    scan("250", 4);
    const bool asking = dlg.Scanner() != nullptr;
    tour.window(&dlg, "10-connect-scanning");
    // The scan button is clicked again only while that scan is still running, before the second
    // scan begins.
    if (asking) dlg.ControlAs<QPushButton>(CConnectDlg::IDC_SCAN)->click();
    scan("4", 4);
    tour.window(&dlg, "10-connect-scan-found");
    dlg.hide();
    CConnectDlg::SetExtraPorts(previousExtras);
    // Success needs both a picture taken mid-scan and exactly two scan lines at the end.
    return asking && dlg.ScanLines().size() == 2;
}

} // namespace

// Returns 1 at once if the application cannot start; otherwise it returns the number of failed
// steps. Pictures are taken in program order, not in the order of the numbers in their names.
int TourEveryWindow(const WindowTour& tour)
{
    // Without a menu callback, menus are simply skipped.
    const auto visitMenu = [&tour](CMainFrame& frame, QMenu* menu, const QString& name) {
        if (tour.menu) tour.menu(frame, menu, name);
    };
    int failures = 0;

    // The application lives on the stack, and its destructor runs ExitInstance when the tour
    // returns.
    CTarnQZLinkApp app;
    if (!app.InitInstance()) return 1;
    CMainFrame& frame = *app.MainFrame();
    tour.window(&frame, "01-main-start-page");
    const auto menus128 = frame.Menus(IDR_MAINFRAME);
    visitMenu(frame, menus128[0], "02-menu-128-device");

    {
        CAboutDlg about(&frame);
        about.show();
        tour.window(&about, "03-about");
    }

    // The 2-in panel is opened first and the 4-in panel second. Their subwindows therefore become
    // entries 0 and 1 of the MDI area's list read below, which is in creation order by default.
    frame.OnCommand(ID_DEVICE_VRK240);
    tour.window(&frame, "04-panel-2in4out");
    const auto menus129 = frame.Menus(IDR_PANEL);
    visitMenu(frame, menus129[0], "05-menu-129-file");
    visitMenu(frame, menus129[1], "05-menu-129-edit");
    visitMenu(frame, menus129[3], "06-menu-129-window");
    visitMenu(frame, menus129[2], "18-menu-129-device");
    frame.OnCommand(ID_DEVICE_VRK480_MORE);
    tour.window(&frame, "07-panel-4in8out");
    frame.OnCommand(ID_WINDOW_TILE_HORZ);
    tour.window(&frame, "08-two-panels-tiled");

    {
        // Both reachable panels alone, then connected to simulated processors.
        const QList<QMdiSubWindow*> children = frame.MdiArea()->subWindowList();
        // value() gives null for a missing index. A panel that failed to open therefore shows up
        // as null, and the else branch counts it.
        QMdiSubWindow* child24 = children.value(0);
        QMdiSubWindow* child48 = children.value(1);
        auto* panel24 = qobject_cast<CDevicePanel*>(CMainFrame::ViewOf(child24));
        auto* panel48 = qobject_cast<CDevicePanel*>(CMainFrame::ViewOf(child48));
        if (panel24 && panel48) {
            VisitPanel(tour, frame, child24, "14-panel-2in4out-disconnected");
            VisitPanel(tour, frame, child48, "15-panel-4in8out-disconnected");
            // Model indexes 0 and 3, matching the 2-in and 4-in panels opened above.
            CSimProcessor sim24(0), sim48(3);
            std::string error;
            // The frame log listens from before the connect, so it shows the whole exchange.
            CFrameLogWnd& frameLog = panel24->ShowFrameLog();
            // The conditions stop at the first one that fails. error holds text only when a Start
            // failed; a connect that timed out leaves it empty.
            if (sim24.Start(&error) && sim48.Start(&error) &&
                ConnectToSimulator(*panel24, sim24.SlavePath(), tour.settleMeters) &&
                ConnectToSimulator(*panel48, sim48.SlavePath(), tour.settleMeters)) {
                VisitPanel(tour, frame, child24, "16-panel-2in4out-connected");
                VisitPanel(tour, frame, child48, "17-panel-4in8out-connected");
                tour.window(&frameLog, "19-frame-log");
                frameLog.hide();
                // Stopped: a tour starts no server (no port is taken, no token file written).
                CRemoteAccessDlg& remote = CRemoteAccessDlg::ShowFor(*panel24);
                tour.window(&remote, "21-remote-access");
                remote.hide();
                ShootPanelWindows(*panel24, QStringLiteral("2in4out"), tour.window);
                ShootPanelWindows(*panel48, QStringLiteral("4in8out"), tour.window);
            } else {
                QTextStream(stderr) << "no simulated processor: " << error.c_str() << "\n";
                ++failures;
            }
            // The panels close their ports before the processors go.
            delete child24;
            delete child48;
        } else {
            QTextStream(stderr) << "the panels were not found\n";
            ++failures;
        }
    }

    {
        QMessageBox box(QMessageBox::NoIcon, "VRK", "can't Open the Com", QMessageBox::Ok, &frame);
        box.show();
        tour.window(&box, "09-message-box");
    }

    {
        // The connect dialog as this machine and `--simulate` fill it.
        CConnectDlg dlg("", &frame);
        dlg.show();
        tour.window(&dlg, "10-connect");
        dlg.hide();
        if (!ShootScan(frame, tour)) {
            QTextStream(stderr) << "the connect dialog's scan found nothing\n";
            ++failures;
        }
        const auto previousExtras = CConnectDlg::ExtraPorts();
        auto previous = CConnectDlg::SetPortLister([](auto& list, std::string*) {
            list.clear();
            return true;
        });
        CConnectDlg::SetExtraPorts({});
        CConnectDlg none("", &frame);
        none.show();
        tour.window(&none, "11-connect-no-ports");
        CConnectDlg::SetPortLister(previous);
        CConnectDlg::SetExtraPorts(previousExtras);
    }
    {
        // busy is a local that outlives the dialog within this block. The progress source answers
        // 137 of 390 on every call.
        CDisplayDlg box(&frame);
        bool busy = true;
        box.SetBusyFlag(&busy);
        box.SetProgressSource([] { return TransferProgress{137, 390}; });
        box.show();
        // The dialog's own timer is stopped, so the two pictures differ by exactly the one tick
        // that OnTimer delivers by hand between them.
        box.Timer().stop();
        tour.window(&box, "12-transfer");
        box.OnTimer(CDisplayDlg::kTimerId);
        tour.window(&box, "13-transfer-blink");
    }

    // The gallery has no parent; unique_ptr deletes it when the tour returns.
    std::unique_ptr<QWidget> gallery(ControlsGallery());
    tour.window(gallery.get(), "20-controls");
    return failures;
}

int WriteScreenshots(const QString& dirPath)
{
    // mkpath's result goes unchecked; a directory that cannot be used shows up later as failed
    // saves.
    QDir().mkpath(dirPath);
    // The pictures show every window whole: the offscreen platform's small screen is nobody's,
    // and a window fitted to it would show only what its scroll area lets through.
    RemoveScreenFit();
    CShooter shooter(dirPath);
    WindowTour tour;
    tour.window = [&shooter](QWidget* window, const QString& name) { shooter.Shoot(window, name); };
    tour.menu = [&shooter](CMainFrame& frame, QMenu* menu, const QString& name) {
        shooter.ShootMenu(frame, menu, name);
    };
    // The tour's failed steps plus the pictures that could not be written.
    return TourEveryWindow(tour) + shooter.Failures();
}

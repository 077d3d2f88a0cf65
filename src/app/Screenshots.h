#pragma once
#include <QString>

#include <functional>

class CMainFrame;
class QMenu;
class QWidget;

// Every window of the program in turn, as a new user meets it: the main frame with the start
// page, its menus, the About box, both reachable panels (alone, tiled, connected to simulated
// processors), the frame log, every window a connected panel opens, a message box, the connect
// dialog, the transfer box and the skinned controls.
struct WindowTour
{
    // Each window, and each picture that is no window of its own (a panel's form, a page of the
    // report, the controls gallery).
    std::function<void(QWidget* window, const QString& name)> window;
    // The main frame with one of its menus dropped down; nothing when empty.
    std::function<void(CMainFrame& frame, QMenu* menu, const QString& name)> menu;
    // The connected panels' meters show a few levels before their windows come.
    bool settleMeters = true;
};

// Runs the tour; returns the number of steps that failed (no simulated processor, ...).
int TourEveryWindow(const WindowTour& tour);

// Renders every window of the tour to PNG files in `dir` (offscreen works). Returns the number
// of failures.
int WriteScreenshots(const QString& dir);

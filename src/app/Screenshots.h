#pragma once
#include <QString>

// Renders every window of the program to PNG files in `dir` (offscreen works): the main frame
// with the start page, its menus, the About box, both reachable panels, the connect dialog, the
// transfer box, a message box and the skinned controls. Returns the number of failures.
int WriteScreenshots(const QString& dir);

#pragma once
#include <QString>

// The program keeps its password file, its icon and "MusicFile" in the current directory.
// Started from the desktop entry (vrk --vrk-dir) it works in one known directory instead, so a
// desktop start and a terminal start there find the same password.

// VRK_DIR when set and not empty, else ~/VRK.
QString DesktopWorkingDirectory();

// Creates `dir` when missing, copies the icon file from `dataDir` into it when it has none,
// and makes it the current directory. False (with a reason) when it cannot be entered.
bool EnterWorkingDirectory(const QString& dir, const QString& dataDir, QString* error);

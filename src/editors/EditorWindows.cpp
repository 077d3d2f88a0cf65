#include "editors/EditorWindows.h"

void InstallEditorWindows() {}

void ShootEditorWindows(CDevicePanel&, const QString&, const ShootWindow&) {}

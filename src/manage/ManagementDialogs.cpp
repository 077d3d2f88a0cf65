#include "manage/ManagementDialogs.h"

void InstallManagementDialogs() {}

void ShootManagementDialogs(CDevicePanel&, const QString&, const ShootWindow&) {}

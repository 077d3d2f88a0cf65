#include "report/ReportDialogs.h"

void InstallReportDialogs() {}

void ShootReportDialogs(CDevicePanel&, const QString&, const ShootWindow&) {}

#include "app/PanelWindows.h"

#include "editors/EditorWindows.h"
#include "manage/ManagementDialogs.h"
#include "report/ReportDialogs.h"

void InstallPanelWindows()
{
    InstallEditorWindows();
    InstallManagementDialogs();
    InstallReportDialogs();
}

void ShootPanelWindows(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot)
{
    ShootEditorWindows(panel, suffix, shoot);
    ShootManagementDialogs(panel, suffix, shoot);
    ShootReportDialogs(panel, suffix, shoot);
}

#include "app/PanelWindows.h"

#include "editors/EditorWindows.h"
#include "manage/ManagementDialogs.h"
#include "platform/ScreenFit.h"
#include "report/ReportDialogs.h"

void InstallPanelWindows()
{
    InstallEditorWindows();
    InstallManagementDialogs();
    InstallReportDialogs();
    // These windows, and every other one the program shows, open within the screen.
    InstallScreenFit();
}

void ShootPanelWindows(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot)
{
    ShootEditorWindows(panel, suffix, shoot);
    ShootManagementDialogs(panel, suffix, shoot);
    ShootReportDialogs(panel, suffix, shoot);
}

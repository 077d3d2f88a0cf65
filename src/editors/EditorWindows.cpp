/*
 * Turns table rows into objects. MakeEditorPage picks a page class from the row's page kind, and
 * MakeEditorWindow looks up the window row for the panel's model and slot and picks a window class
 * from its window kind. InstallEditorWindows registers the window factory in the hooks, so the
 * panel builds its editors through it. ShootEditorWindows runs the tabbed, equaliser and crossover
 * shot functions one after another.
 */
#include "editors/EditorWindows.h"

#include "app/DevicePanel.h"
#include "app/PanelHooks.h"
#include "editors/CrossoverPage.h"
#include "editors/CrossoverWindow.h"
#include "editors/DelayPage.h"
#include "editors/EQDlg.h"
#include "editors/EditorPage.h"
#include "editors/EqualiserWindow.h"
#include "editors/GainPage.h"
#include "editors/LimiterPage.h"
#include "editors/MixerPage.h"
#include "editors/TabbedEditorWindow.h"
#include "editors/TabbedWindowShots.h"

std::unique_ptr<CEditorPage> MakeEditorPage(CDevicePanel& panel, EditorRequest& request,
                                            const EditorPageRow& row, QWidget* parent)
{
    switch (row.kind) {
    case EditorPageKind::gain:
        return std::make_unique<CGainPage>(panel, request, row, parent);
    case EditorPageKind::delay:
        return std::make_unique<CDelayPage>(panel, request, row, parent);
    case EditorPageKind::limiter:
        return std::make_unique<CLimiterPage>(panel, request, row, parent);
    case EditorPageKind::mixer:
        return std::make_unique<CMixerPage>(panel, request, row, parent);
    case EditorPageKind::equaliser:
        return std::make_unique<CEQDlg>(panel, request, row, parent);
    case EditorPageKind::crossover:
        return std::make_unique<CCrossoverPage>(panel, request, row, parent);
    }
    // A kind that matches no case still gets a page showing only the channel boxes, never null.
    return std::make_unique<CChannelBoxesPage>(panel, request, row, parent);
}

std::unique_ptr<IPanelEditor> MakeEditorWindow(CDevicePanel& panel, EditorSlot slot)
{
    const EditorWindowRow& row = EditorWindowOf(panel.ModelIndex(), slot);
    // The window receives the panel's own request for this slot, so edits to it reach the panel.
    EditorRequest& request = panel.Context(slot);
    switch (row.kind) {
    case EditorWindowKind::tabbed:
        return std::make_unique<CTabbedEditorWindow>(panel, row, request);
    case EditorWindowKind::equaliser:
        return std::make_unique<CEqualiserWindow>(panel, row, request);
    case EditorWindowKind::crossover:
        return std::make_unique<CCrossoverWindow>(panel, row, request);
    }
    // An unmatched window kind yields null, so callers must check the result.
    return nullptr;
}

void InstallEditorWindows()
{
    // From here on, the panel creates each editor window through this factory.
    Hooks().makeEditor = MakeEditorWindow;
}

void ShootEditorWindows(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot)
{
    ShootTabbedEditorWindows(panel, suffix, shoot);
    ShootEqualiserWindow(panel, suffix, shoot);
    ShootCrossoverWindow(panel, suffix, shoot);
}

#include "editors/EditorWindows.h"

#include "app/DevicePanel.h"
#include "app/PanelHooks.h"
#include "editors/EditorPage.h"
#include "editors/TabbedEditorWindow.h"

std::unique_ptr<CEditorPage> MakeEditorPage(CDevicePanel& panel, EditorRequest& request,
                                            const EditorPageRow& row, QWidget* parent)
{
    switch (row.kind) {
    case EditorPageKind::gain:
    case EditorPageKind::delay:
    case EditorPageKind::limiter:
    case EditorPageKind::mixer:
    case EditorPageKind::equaliser:
        break;
    }
    return std::make_unique<CChannelBoxesPage>(panel, request, row, parent);
}

std::unique_ptr<IPanelEditor> MakeEditorWindow(CDevicePanel& panel, EditorSlot slot)
{
    const EditorWindowRow& row = EditorWindowOf(panel.ModelIndex(), slot);
    EditorRequest& request = panel.Context(slot);
    switch (row.kind) {
    case EditorWindowKind::tabbed:
        return std::make_unique<CTabbedEditorWindow>(panel, row, request);
    case EditorWindowKind::equaliser:
    case EditorWindowKind::crossover:
        break;
    }
    return nullptr;
}

void InstallEditorWindows()
{
    Hooks().makeEditor = MakeEditorWindow;
}

void ShootEditorWindows(CDevicePanel&, const QString&, const ShootWindow&) {}

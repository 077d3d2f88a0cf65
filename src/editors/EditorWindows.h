#pragma once
#include "app/PanelEditor.h"
#include "app/PanelWindows.h"
#include "editors/EditorTable.h"

#include <memory>

class CEditorPage;
struct EditorRequest;

// Plugs the editor windows into every panel (the panel's editor buttons open them).
void InstallEditorWindows();
// Renders every editor window of a panel connected to a simulated processor.
void ShootEditorWindows(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot);

// The window of a panel's editor slot, as the model's row says.
std::unique_ptr<IPanelEditor> MakeEditorWindow(CDevicePanel& panel, EditorSlot slot);
// A page of a row's kind, made inside `parent`.
std::unique_ptr<CEditorPage> MakeEditorPage(CDevicePanel& panel, EditorRequest& request,
                                            const EditorPageRow& row, QWidget* parent);

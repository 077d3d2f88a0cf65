#pragma once
#include "app/PanelWindows.h"
#include "editors/EditorWindow.h"

class CCrossoverPage;

// The crossover window (4, 6 or 8 output columns): while shown it owns the graph in its
// crossover view of the selected output.
class CCrossoverWindow : public CEditorWindow
{
    Q_OBJECT
public:
    CCrossoverWindow(CDevicePanel& panel, const EditorWindowRow& row, EditorRequest& request);
    ~CCrossoverWindow() override;

    void ShowEditor() override;

    CCrossoverPage* Page() const { return m_page; }

protected:
    void OnSectionDragged(int index) override;

private:
    // The columns are a page of the window's own kind, made from the window's row.
    EditorPageRow m_pageRow;
    CCrossoverPage* m_page = nullptr;
};

// The crossover window of a panel connected to a simulated processor.
void ShootCrossoverWindow(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot);

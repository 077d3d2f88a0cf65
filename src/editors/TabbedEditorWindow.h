#pragma once
#include "editors/EditorWindow.h"

#include <vector>

class CEditorPage;
class QTabBar;

// The input window ("Gain", "Delay") and the output window ("Mixer", "Gain", "Delay",
// "Limit"): a tab control filling the window, every page made once inside it, only the
// selected one visible.
class CTabbedEditorWindow : public CEditorWindow
{
    Q_OBJECT
public:
    CTabbedEditorWindow(CDevicePanel& panel, const EditorWindowRow& row, EditorRequest& request);

    void ShowEditor() override;

    int ShownPage() const { return m_nShown; }
    CEditorPage* Page(int index) const;
    QTabBar* Tabs() const { return m_tabs; }

private:
    // The operator picked another tab.
    void OnTabChanged(int index);
    void ShowPage(int index);

    QTabBar* m_tabs = nullptr;
    std::vector<CEditorPage*> m_pages;
    int m_nShown = -1;
};

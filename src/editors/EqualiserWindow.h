#pragma once
#include "app/PanelWindows.h"
#include "editors/EditorWindow.h"

class CEQDlg;
class QTabBar;

// The input or output equaliser window: one tab per channel of the side ("CH_A" ... or
// "CH_1" ...) over the equaliser page. While shown it owns the graph in its equaliser view.
class CEqualiserWindow : public CEditorWindow
{
    Q_OBJECT
public:
    // The tab control's number in the 2-input windows.
    static constexpr int IDC_TABS = 2119;

    CEqualiserWindow(CDevicePanel& panel, const EditorWindowRow& row, EditorRequest& request);

    void ShowEditor() override;

    CEQDlg* Page() const { return m_page; }
    QTabBar* Tabs() const { return m_tabs; }

protected:
    void OnSectionDragged(int band) override;

private:
    // The operator picked another channel's tab.
    void OnTabChanged(int index);
    int GraphModeOfSide() const;

    QTabBar* m_tabs = nullptr;
    CEQDlg* m_page = nullptr;
};

// The equaliser window of a panel connected to a simulated processor, with a peaking band and a
// shelf on its channel.
void ShootEqualiserWindow(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot);

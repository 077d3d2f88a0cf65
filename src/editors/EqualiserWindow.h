#pragma once
#include "app/PanelWindows.h"
#include "editors/EditorWindow.h"

class CAudio_Channel;
class CEQDlg;
class QPushButton;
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
    QPushButton* ImportButton() const { return m_import; }
    QPushButton* ExportButton() const { return m_export; }

    // A measurement program's filter list into the shown channel's six bands (and its group's),
    // as one step of the panel's history; what could not be taken as written is told in a box.
    void OnImport();
    // The shown channel's bands as a filter list.
    void OnExport();

protected:
    void OnSectionDragged(int band) override;

private:
    // The operator picked another channel's tab.
    void OnTabChanged(int index);
    int GraphModeOfSide() const;
    int ShownChannel() const;
    CAudio_Channel& Record(int channel) const;

    QTabBar* m_tabs = nullptr;
    CEQDlg* m_page = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_export = nullptr;
};

// The equaliser window of a panel connected to a simulated processor, with a peaking band and a
// shelf on its channel.
void ShootEqualiserWindow(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot);

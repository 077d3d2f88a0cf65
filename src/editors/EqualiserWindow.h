#pragma once
#include "app/PanelWindows.h"
#include "editors/EditorWindow.h"

#include "measure/EqFit.h"

class CAudio_Channel;
class CEQDlg;
class CFitDialog;
class QCheckBox;
class QComboBox;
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
    // The fit dialog goes with the window (and a fit not applied with it).
    void HideEditor() override;

    CEQDlg* Page() const { return m_page; }
    QTabBar* Tabs() const { return m_tabs; }
    QPushButton* ImportButton() const { return m_import; }
    QPushButton* ExportButton() const { return m_export; }

    // A measurement program's filter list into the shown channel's six bands (and its group's),
    // as one step of the panel's history; what could not be taken as written is told in a box.
    void OnImport();
    // The shown channel's bands as a filter list.
    void OnExport();

    // The measurement row under the bands: a measured response for the shown channel (a file
    // that is none is refused with the reader's line-numbered reason), the check box that
    // shows or hides all the graph draws of it, the smoothing, the fit, and the predicted
    // response written as a measurement program reads it.
    void OnLoadMeasurement();
    void OnExportPredicted();
    // The fit dialog of the shown channel, made on first use and shown.
    CFitDialog* OpenFit();
    // A fit's bands into the shown channel and its group's, as one step of the panel's history.
    void ApplyFit(const FitResult& result, const FitOptions& options);
    QPushButton* MeasurementButton() const { return m_measurement; }
    QCheckBox* MeasurementShownBox() const { return m_measurementShown; }
    QComboBox* SmoothingCombo() const { return m_smoothing; }
    QPushButton* FitButton() const { return m_fit; }
    QPushButton* ExportPredictedButton() const { return m_exportPredicted; }
    CFitDialog* FitDialog() const { return m_fitDialog; }

protected:
    void OnSectionDragged(int band) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The operator picked another channel's tab.
    void OnTabChanged(int index);
    int GraphModeOfSide() const;
    int ShownChannel() const;
    CAudio_Channel& Record(int channel) const;
    void BuildMeasurementRow(int top, int width);
    // The check box and the smoothing as the graph has them.
    void ShowOverlayChoices();
    // A measurement named in the program's settings for this panel's model and channel is
    // loaded when the channel has none yet (the file may have gone: then nothing).
    void RestoreMeasurement(int channel);
    QString MeasurementKey(int channel) const;
    // The fit dialog (when there is one) works on the shown channel.
    void FitFollows(int channel);

    QTabBar* m_tabs = nullptr;
    CEQDlg* m_page = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_measurement = nullptr;
    QCheckBox* m_measurementShown = nullptr;
    QComboBox* m_smoothing = nullptr;
    QPushButton* m_fit = nullptr;
    QPushButton* m_exportPredicted = nullptr;
    CFitDialog* m_fitDialog = nullptr;
};

// The equaliser window of a panel connected to a simulated processor, with a peaking band and a
// shelf on its channel.
void ShootEqualiserWindow(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot);

#pragma once
#include "platform/DialogTemplate.h"
#include "report/PrinterJob.h"

#include <memory>
#include <optional>

class CAudio_Data;
class CListCtrlPrint;
class QTableWidget;
struct PanelFamily;

// "DataView": every parameter of every channel of the panel's working set as one table (one row
// per parameter, one column per channel), built once on opening, and its print. Read-only.
// Beside "Print", the table goes to a PDF file without a printer, alone or with the response
// curves of every channel.
class CDataViewDlg : public CDialogBase
{
    Q_OBJECT
public:
    static constexpr int IDD = 176;
    static constexpr int IDC_LIST = 1367;
    static constexpr int IDC_PRINT = 1766;
    static constexpr int IDC_SAVE_PDF = 1767;
    static constexpr int IDC_SAVE_CURVES = 1768;
    static constexpr int kColumnWidth = 70;

    // `model` is the panel's model index; the set is read once, here.
    CDataViewDlg(const CAudio_Data& data, int model, QWidget* parent = nullptr);
    ~CDataViewDlg() override;

    QTableWidget* List() const { return m_pList; }
    int InputCount() const { return m_nInputs; }
    int OutputCount() const { return m_nOutputs; }
    const QString& ReportHeader() const { return m_strHeader; }

    // "Print": the list printer with the print dialog.
    PrintStatus OnPrint();
    // "Save PDF...": the same printer on a PDF file the operator names.
    PrintStatus OnSavePdf();
    // "Save report with curves...": the table, then the response of every channel.
    PrintStatus OnSaveCurves();

private:
    void FillList();
    void PrepareJob(CListCtrlPrint& job);
    std::optional<QString> ChoosePdf(const char* title, const char* defaultName);

    std::unique_ptr<CAudio_Data> m_data;
    const PanelFamily& m_family;
    QTableWidget* m_pList = nullptr;
    int m_nInputs = 0;
    int m_nOutputs = 0;
    QString m_strHeader;
};

/*
 * Builds the read-only parameter dialog from a control template, turns its custom control into a
 * table widget, fills that table once from a CReportTable of a private copy of the data, and wires
 * three buttons to print jobs. "Print" and "Save PDF..." each build a fresh CListCtrlPrint that
 * reads the cells back from the widget through PrepareJob. "Save report with curves..." instead
 * hands the copied data and the family to a CCurveReport. Both save handlers first ask for the
 * path through ChoosePdf, and return cancelled without printing when the operator cancels.
 */
#include "report/DataViewDlg.h"

#include "device/PanelFamily.h"
#include "device/ReportTable.h"
#include "model/Audio_Data.h"
#include "platform/FileDialog.h"
#include "report/CurveReport.h"
#include "report/ListCtrlPrint.h"

#include <QDate>
#include <QFileInfo>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {

// The Print button's right edge (493 + 50 = 543) lines up with the list's (7 + 536), and the other
// two buttons sit left of it in the same row under the list.
constexpr ControlSpec kControls[] = {
    {CDataViewDlg::IDC_LIST, ControlKind::Custom, "", 7, 7, 536, 296},
    {CDataViewDlg::IDC_SAVE_CURVES, ControlKind::PushButton, "Save report with curves...", 327, 310,
     104, 14},
    {CDataViewDlg::IDC_SAVE_PDF, ControlKind::PushButton, "Save PDF...", 437, 310, 50, 14},
    {CDataViewDlg::IDC_PRINT, ControlKind::PushButton, "Print", 493, 310, 50, 14},
};
// Wide enough for the 13 columns of the 4 in/8 out model.
constexpr DialogTemplate kDataView{CDataViewDlg::IDD, "DataView", 550,      331,
                                   "MS Sans Serif",   8,          kControls};

const QColor kListBackground(247, 247, 255);
const QColor kListText(0, 0, 255);
// The list printer fills it with the page number first, then the page count.
const QString kPageFormat = QStringLiteral("Page %d of %d");

// A model with no family falls back to the last entry of kPanelFamilies, so the dialog always has
// a family to lay its table out by.
const PanelFamily& FamilyOrLargest(int model)
{
    const PanelFamily* family = FamilyOfModel(model);
    return family ? *family : kPanelFamilies.back();
}

// Control factory for the template: it answers only for IDC_LIST, returns null for every other id,
// and makes the list a table that selects whole rows and cannot be edited.
QWidget* MakeList(const ControlSpec& spec, QWidget* parent)
{
    if (spec.id != CDataViewDlg::IDC_LIST) return nullptr;
    auto* list = new QTableWidget(parent);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
    list->verticalHeader()->hide();
    // Rows as high as a line of the list's font, as a report list has them.
    list->verticalHeader()->setMinimumSectionSize(1);
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 5);
    // Fixed sections keep each column at kColumnWidth, and the print job takes these widths as the
    // columns' proportions.
    list->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->horizontalHeader()->setHighlightSections(false);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, kListBackground);
    palette.setColor(QPalette::Text, kListText);
    list->setPalette(palette);
    return list;
}

// Adds ".pdf" only when the name has no suffix at all: "report" becomes "report.pdf", while
// "report.txt" is kept as it is.
QString WithPdfSuffix(const QString& path)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".pdf") : path;
}

} // namespace

CDataViewDlg::CDataViewDlg(const CAudio_Data& data, int model, QWidget* parent)
    : CDialogBase(kDataView, parent, MakeList), m_data(std::make_unique<CAudio_Data>(data)),
      m_family(FamilyOrLargest(model)), m_pList(ControlAs<QTableWidget>(IDC_LIST))
{
    // Needs m_pList and m_family, which the initializer list has already set.
    FillList();
    connect(ControlAs<QPushButton>(IDC_PRINT), &QPushButton::clicked, this, [this] { OnPrint(); });
    connect(ControlAs<QPushButton>(IDC_SAVE_PDF), &QPushButton::clicked, this,
            [this] { OnSavePdf(); });
    connect(ControlAs<QPushButton>(IDC_SAVE_CURVES), &QPushButton::clicked, this,
            [this] { OnSaveCurves(); });
}

CDataViewDlg::~CDataViewDlg() = default;

// The report table is local: its headings, cells and header text are copied into the widget and
// m_strHeader, which the print jobs read later.
void CDataViewDlg::FillList()
{
    const CReportTable table(*m_data, m_family);
    m_nInputs = m_family.inputs;
    m_nOutputs = m_family.outputs;
    m_pList->setColumnCount(table.ColumnCount());
    m_pList->setRowCount(CReportTable::kRows);
    for (int c = 0; c < table.ColumnCount(); ++c) {
        auto* heading = new QTableWidgetItem(QString::fromStdString(table.Heading(c)));
        heading->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        m_pList->setHorizontalHeaderItem(c, heading);
        m_pList->setColumnWidth(c, kColumnWidth);
    }
    for (int row = 0; row < CReportTable::kRows; ++row) {
        for (int c = 0; c < table.ColumnCount(); ++c) {
            auto* cell = new QTableWidgetItem(QString::fromStdString(table.Cell(row, c)));
            cell->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
            m_pList->setItem(row, c, cell);
        }
    }
    m_pList->setCurrentItem(nullptr);
    m_strHeader = QString::fromStdString(table.Header());
}

// The list printer reads its cells from the widget by reference, so the job must not outlive the
// dialog; both callers keep it local to the handler.
void CDataViewDlg::PrepareJob(CListCtrlPrint& job)
{
    job.SetParent(this);
    job.SetDocName(QStringLiteral("VRK parameter report"));
    job.SetList(PrintListOf(*m_pList));
    job.SetText(CListCtrlPrint::headerText, m_strHeader);
    job.SetText(CListCtrlPrint::pageFormat, kPageFormat);
}

PrintStatus CDataViewDlg::OnPrint()
{
    CListCtrlPrint job;
    PrepareJob(job);
    return job.OnFilePrint();
}

std::optional<QString> CDataViewDlg::ChoosePdf(const char* title, const char* defaultName)
{
    FileDialogRequest request;
    request.save = true;
    request.title = title;
    request.defaultName = defaultName;
    request.filter = "PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*||";
    request.defaultSuffix = "pdf"; // the replace question names the file written
    const std::optional<std::string> chosen = ChooseFile(request, this);
    if (!chosen) return std::nullopt;
    return WithPdfSuffix(QString::fromStdString(*chosen));
}

PrintStatus CDataViewDlg::OnSavePdf()
{
    const std::optional<QString> path = ChoosePdf("Save PDF", "report.pdf");
    if (!path) return PrintStatus::cancelled;
    CListCtrlPrint job;
    PrepareJob(job);
    return job.PrintToPdf(*path);
}

PrintStatus CDataViewDlg::OnSaveCurves()
{
    const std::optional<QString> path =
        ChoosePdf("Save report with curves", "report-with-curves.pdf");
    if (!path) return PrintStatus::cancelled;
    // The report gets the chosen file's name without its folder, and today's date.
    CCurveReport report(*m_data, m_family, QFileInfo(*path).fileName(), QDate::currentDate());
    report.SetParent(this);
    return report.PrintToPdf(*path);
}

/*
 * Builds the "Program" dialog with two mirrored groups, user and factory. Each group has a list, a
 * number label, a name edit, recall and store buttons, OK and Delete. The constructor wires both
 * groups from kGroupIds in one loop and passes the side index (0 user, 1 factory) to every
 * handler. FillLists sizes the lists from the user-program count and fills them from the logic's
 * name table. SelectInitially then picks a program in each group from the current program.
 * Group::selected carries the chosen program number from a row click or the initial pick to OnOK
 * and OnDelete. These forward it to the panel logic, then update the list cell and the window
 * title.
 */
#include "manage/ProgramDlg.h"

#include "app/DevicePanel.h"
#include "manage/ManagementDialogs.h"
#include "model/Audio_Data.h"
#include "platform/MessageBox.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {

constexpr const char* kNotConnectedText = "Please to Open COM-Port";
constexpr const char* kEmptyNameText = "Program Name is not empty";

using D = CProgramDlg;
constexpr ControlSpec kControls[] = {
    {D::IDC_USER_GROUP, ControlKind::GroupBox, "User  Program", 7, 4, 214, 262},
    {D::IDC_USER_RECALL, ControlKind::RadioButton, "Recall program from Device", 16, 18, 120, 10},
    {D::IDC_USER_STORE, ControlKind::RadioButton, "Store program to Device", 16, 31, 120, 10},
    {D::IDC_USER_OK, ControlKind::PushButton, "OK", 150, 16, 60, 14},
    {D::IDC_USER_DELETE, ControlKind::PushButton, "Delete", 150, 33, 60, 14},
    {D::IDC_USER_NUMBER, ControlKind::CentredLabel, "", 16, 50, 24, 13},
    {D::IDC_USER_NAME, ControlKind::Edit, "", 44, 50, 166, 13},
    {D::IDC_USER_LIST, ControlKind::Custom, "", 16, 68, 196, 192},
    {D::IDC_FACTORY_GROUP, ControlKind::GroupBox, "Factory  Program", 229, 4, 214, 262},
    {D::IDC_FACTORY_RECALL, ControlKind::RadioButton, "Recall program from Device", 238, 18, 120,
     10},
    {D::IDC_FACTORY_STORE, ControlKind::RadioButton, "Store program to Device", 238, 31, 120, 10},
    {D::IDC_FACTORY_OK, ControlKind::PushButton, "OK", 372, 16, 60, 14},
    {D::IDC_FACTORY_DELETE, ControlKind::PushButton, "Delete", 372, 33, 60, 14},
    {D::IDC_FACTORY_NUMBER, ControlKind::CentredLabel, "", 238, 50, 24, 13},
    {D::IDC_FACTORY_NAME, ControlKind::Edit, "", 266, 50, 166, 13},
    {D::IDC_FACTORY_LIST, ControlKind::Custom, "", 238, 68, 196, 192},
};
constexpr DialogTemplate kProgram{D::IDD, "Program", 450, 272, "MS Sans Serif", 8, kControls};

// The controls of each group, user first.
struct GroupIds
{
    // The field order matches the order of the initialisers in kGroupIds.
    int list, name, number, recall, store, ok, del;
};
constexpr GroupIds kGroupIds[] = {
    {D::IDC_USER_LIST, D::IDC_USER_NAME, D::IDC_USER_NUMBER, D::IDC_USER_RECALL, D::IDC_USER_STORE,
     D::IDC_USER_OK, D::IDC_USER_DELETE},
    {D::IDC_FACTORY_LIST, D::IDC_FACTORY_NAME, D::IDC_FACTORY_NUMBER, D::IDC_FACTORY_RECALL,
     D::IDC_FACTORY_STORE, D::IDC_FACTORY_OK, D::IDC_FACTORY_DELETE},
};

const QColor kListBackground(247, 247, 255);
const QColor kListText(0, 0, 255);
// This red caption colour is passed to MakeGroupBox for both group boxes.
const QColor kGroupCaption(255, 0, 0);
constexpr int kNumberColumnPx = 70;
constexpr int kNameColumnPx = 247;

QTableWidget* MakeList(QWidget* parent)
{
    // The table has two columns, program number and name, and no rows until FillLists runs.
    auto* list = new QTableWidget(0, 2, parent);
    list->setHorizontalHeaderLabels({QStringLiteral("Program"), QStringLiteral("Name")});
    list->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    list->horizontalHeader()->setStretchLastSection(false);
    list->setColumnWidth(0, kNumberColumnPx);
    list->setColumnWidth(1, kNameColumnPx);
    list->verticalHeader()->hide();
    // Each row is one text line tall plus 4 pixels.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 4);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells cannot be edited; the name is typed in the group's separate name edit.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setShowGrid(true);
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, kListBackground);
    palette.setColor(QPalette::Text, kListText);
    list->setPalette(palette);
    return list;
}

QTableWidgetItem* Cell(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

} // namespace

std::string CProgramDlg::TitleText(TitleVariant variant, int current, const std::string& name)
{
    // Program 0 or the current variant gives "Current Program:" followed by the name. Otherwise
    // the label, name and number are joined; for example user, 5 and "Live" give "User
    // Program:Live(5)". The name is the working set's, not the selected list entry's.
    if (current == 0 || variant == TitleVariant::current) return "Current Program:" + name;
    const char* label = variant == TitleVariant::user ? "User Program:" : "Factory Program:";
    return label + name + "(" + std::to_string(current) + ")";
}

CProgramDlg::CProgramDlg(CDevicePanel& panel, QWidget* parent)
    : CDialogBase(kProgram, parent,
                  [](const ControlSpec& spec, QWidget* form) -> QWidget* {
                      if (spec.kind == ControlKind::Custom) return MakeList(form);
                      return MakeGroupBox(spec, form, kGroupCaption);
                  }),
      m_panel(panel)
{
    // Each handler captures side by value, so one loop serves both groups.
    for (int side = 0; side < 2; ++side) {
        const GroupIds& ids = kGroupIds[side];
        Group& group = m_group[side];
        group.list = ControlAs<QTableWidget>(ids.list);
        group.name = ControlAs<QLineEdit>(ids.name);
        group.name->setMaxLength(kNameLength);
        group.number = ControlAs<QLabel>(ids.number);
        group.number->setFrameShape(QFrame::StyledPanel);
        group.action = new QButtonGroup(this);
        group.action->addButton(ControlAs<QRadioButton>(ids.recall), 0);
        group.action->addButton(ControlAs<QRadioButton>(ids.store), 1);
        // Recall starts checked, which matches SelectInitially making both name edits read-only.
        group.action->button(0)->setChecked(true);
        connect(group.action, &QButtonGroup::idClicked, this,
                [this, side](int id) { m_group[side].name->setReadOnly(id == 0); });
        connect(group.list, &QTableWidget::cellClicked, this, [this, side] { OnRowClicked(side); });
        connect(ControlAs<QPushButton>(ids.ok), &QPushButton::clicked, this,
                [this, side] { OnOK(side); });
        connect(ControlAs<QPushButton>(ids.del), &QPushButton::clicked, this,
                [this, side] { OnDelete(side); });
    }
    FillLists();
    SelectInitially();
}

void CProgramDlg::FillLists()
{
    // The count is clamped to 0..kStoredPrograms so that every program number used as an index
    // stays inside the name table's range.
    m_nUserCount = std::clamp(m_panel.Data().UserPrograms(), 0, CPanelLogic::kStoredPrograms);
    const auto& names = m_panel.Logic().ProgramNames();
    for (int side = 0; side < 2; ++side) {
        QTableWidget* list = m_group[side].list;
        const int first = FirstProgram(side);
        const int last = side == 0 ? m_nUserCount : CPanelLogic::kStoredPrograms;
        // Row count is last-first+1, never below 0. For example, with 20 user programs the user
        // list has rows for 1..20 and the factory list starts at 21. With a count of 0 the user
        // list is empty (first 1, last 0) and the factory list starts at 1.
        list->setRowCount(std::max(0, last - first + 1));
        for (int p = first; p <= last; ++p) {
            // Row r always holds program first+r; FirstProgram is used to map back.
            list->setItem(p - first, 0, Cell(QString::number(p)));
            list->setItem(p - first, 1,
                          Cell(QString::fromStdString(names[static_cast<size_t>(p)])));
        }
    }
}

void CProgramDlg::SelectInitially()
{
    const int current = m_panel.State().m_nProgram;
    // By default the user list opens at program 1 and the factory list at the first factory
    // program.
    int user = 1, factory = m_nUserCount + 1;
    TitleVariant title = TitleVariant::current;
    // The side is chosen by kUserSplit, not by the user count. With 20 user programs and current
    // 12, the factory group gets 12. Its row, 12-21, is negative, so no row is selected although
    // the label and name show 12. Program 0 or an out-of-range value keeps the defaults and the
    // "current" title.
    if (current >= 1 && current <= kUserSplit) {
        user = current;
        title = TitleVariant::user;
    } else if (current > kUserSplit && current <= CPanelLogic::kStoredPrograms) {
        factory = current;
        title = TitleVariant::factory;
    }
    ShowSelection(0, user);
    ShowSelection(1, factory);
    for (Group& group : m_group)
        group.name->setReadOnly(true);
    ShowTitle(title);
}

void CProgramDlg::ShowSelection(int side, int program)
{
    Group& group = m_group[side];
    group.selected = program;
    group.number->setText(QString::number(program));
    // The program number is clamped before indexing the names, and a row is selected only if the
    // program lies in this list.
    const size_t p = static_cast<size_t>(std::clamp(program, 0, CPanelLogic::kStoredPrograms));
    group.name->setText(QString::fromStdString(m_panel.Logic().ProgramNames()[p]));
    const int row = program - FirstProgram(side);
    if (row >= 0 && row < group.list->rowCount()) group.list->selectRow(row);
}

void CProgramDlg::ShowTitle(TitleVariant variant)
{
    setWindowTitle(QString::fromStdString(
        TitleText(variant, m_panel.State().m_nProgram, m_panel.Data().Name())));
}

void CProgramDlg::OnRowClicked(int side)
{
    Group& group = m_group[side];
    const QList<QTableWidgetItem*> selected = group.list->selectedItems();
    if (selected.isEmpty()) return;
    // With single row selection, any selected cell's row is the chosen row.
    const int row = selected.front()->row();
    group.number->setText(group.list->item(row, 0)->text());
    group.name->setText(group.list->item(row, 1)->text());
    group.name->setFocus();
    // The program number is taken from the row position, not from the label text.
    group.selected = row + FirstProgram(side);
}

void CProgramDlg::OnOK(int side)
{
    CPanelLogic& logic = m_panel.Logic();
    // The connection is checked here and again by the logic, which may also report notConnected.
    if (!logic.IsConnected()) {
        ShowMessageBox(kNotConnectedText, MB_OK, {}, this);
        return;
    }
    Group& group = m_group[side];
    // Button id 1 is Store and id 0 is Recall.
    const bool store = group.action->checkedId() == 1;
    const std::string name = group.name->text().toStdString();
    const int p = group.selected;
    // Both calls receive the selected program and the edit's name; the logic rejects an empty name
    // with emptyName.
    const CPanelLogic::ProgramResult result =
        store ? logic.StoreNamedProgram(p, name) : logic.RecallNamedProgram(p, name);
    if (result == CPanelLogic::ProgramResult::notConnected) {
        ShowMessageBox(kNotConnectedText, MB_OK, {}, this);
        return;
    }
    if (result == CPanelLogic::ProgramResult::emptyName) {
        ShowMessageBox(kEmptyNameText, MB_OK, {}, this);
        return;
    }
    if (store) {
        // After a store, the list cell is refreshed from the logic's name table rather than from
        // the edit, so it shows what the logic kept.
        const int row = p - FirstProgram(side);
        if (QTableWidgetItem* cell = group.list->item(row, 1))
            cell->setText(QString::fromStdString(logic.ProgramNames()[static_cast<size_t>(p)]));
    }
    // A recall whose answers have arrived meanwhile has set the current program back to 0.
    ShowTitle(side == 0 ? TitleVariant::user : TitleVariant::factory);
}

void CProgramDlg::OnDelete(int side)
{
    Group& group = m_group[side];
    // Only notConnected counts as failure. Any other result resets the title, clears the list cell
    // and empties the name edit.
    if (m_panel.Logic().DeleteNamedProgram(group.selected) ==
        CPanelLogic::ProgramResult::notConnected) {
        ShowMessageBox(kNotConnectedText, MB_OK, {}, this);
        return;
    }
    ShowTitle(TitleVariant::current);
    // item() gives null for a row outside the list, so in that case only the name edit is cleared.
    if (QTableWidgetItem* cell = group.list->item(group.selected - FirstProgram(side), 1))
        cell->setText({});
    group.name->clear();
}

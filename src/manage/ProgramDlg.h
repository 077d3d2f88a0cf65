#pragma once
#include "platform/DialogTemplate.h"

#include <array>
#include <string>

class CDevicePanel;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QTableWidget;

// "Program": recall, store and delete the processor's stored programs. User programs 1 to N
// stand in the left list, factory programs N+1 to 30 in the right one.
class CProgramDlg : public CDialogBase
{
    Q_OBJECT
public:
    static constexpr int IDD = 158;
    static constexpr int IDC_USER_GROUP = 1352;
    static constexpr int IDC_FACTORY_GROUP = 1353;
    static constexpr int IDC_USER_RECALL = 1192;
    static constexpr int IDC_USER_STORE = 1193;
    static constexpr int IDC_USER_NAME = 1194;
    static constexpr int IDC_USER_NUMBER = 1196;
    static constexpr int IDC_USER_LIST = 1197;
    static constexpr int IDC_USER_OK = 1198;
    static constexpr int IDC_USER_DELETE = 1204;
    static constexpr int IDC_FACTORY_RECALL = 1195;
    static constexpr int IDC_FACTORY_STORE = 1199;
    static constexpr int IDC_FACTORY_NAME = 1200;
    static constexpr int IDC_FACTORY_NUMBER = 1201;
    static constexpr int IDC_FACTORY_LIST = 1202;
    static constexpr int IDC_FACTORY_OK = 1203;
    static constexpr int IDC_FACTORY_DELETE = 1205;
    static constexpr int kNameLength = 15;
    // Programs up to this one open as a user selection, later ones as a factory selection,
    // whatever the user-program count is.
    static constexpr int kUserSplit = 10;

    enum class TitleVariant { current, user, factory };
    // The dialog's title for a current program and the working set's program name.
    static std::string TitleText(TitleVariant variant, int current, const std::string& name);

    explicit CProgramDlg(CDevicePanel& panel, QWidget* parent = nullptr);

    int UserCount() const { return m_nUserCount; }
    int SelectedProgram(bool factory) const { return m_group[factory ? 1 : 0].selected; }

private:
    struct Group
    {
        QTableWidget* list = nullptr;
        QLineEdit* name = nullptr;
        QLabel* number = nullptr;
        QButtonGroup* action = nullptr; // 0 recall, 1 store
        int selected = 0;
    };

    void FillLists();
    void SelectInitially();
    void ShowTitle(TitleVariant variant);
    void ShowSelection(int side, int program);
    int FirstProgram(int side) const { return side == 0 ? 1 : m_nUserCount + 1; }
    void OnRowClicked(int side);
    void OnOK(int side);
    void OnDelete(int side);

    CDevicePanel& m_panel;
    int m_nUserCount = 20;
    std::array<Group, 2> m_group; // user, factory
};

#pragma once
#include "editors/EditorPage.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class CNumEdit;
class CNumSpin;

// The "Limit" page of the output window: per output the threshold, attack and release, each
// an edit with its spin. The release shows as a multiple of the attack time ("4X (40ms)"),
// rewritten whenever the attack or the release changes and on every load.
class CLimiterPage : public CEditorPage
{
    Q_OBJECT
public:
    enum Field { threshold, attack, release };

    CLimiterPage(CDevicePanel& panel, EditorRequest& request, const EditorPageRow& row,
                 QWidget* parent = nullptr);

    void Load() override;

    CNumEdit* Edit(int channel, Field field) const;
    CNumSpin* Spin(int channel, Field field) const;

    // A spin (or its edit) of a channel changed.
    void OnFieldChanged(int channel, Field field);

    // The release text: the multiple N of release step r (2, 4, 6, 8, 16, 32), "X (" (or "X("),
    // the attack as the attack edit shows it times N, and "ms)"; whole milliseconds above
    // attack step 6, one decimal below. Empty for a release step outside 0 to 5.
    static std::string ReleaseText(int release, std::string_view attackText, int attackStep,
                                   bool withoutBlank);

private:
    struct Controls
    {
        std::array<CNumEdit*, 3> edits{};
        std::array<CNumSpin*, 3> spins{};
    };

    void BuildColumn(int channel);
    // The record's value of a field, and its setter.
    int FieldValue(int channel, Field field) const;
    void SetFieldValue(int channel, Field field, int step);
    void ShowField(int channel, Field field, int step);
    void WriteReleaseText(int channel);

    std::vector<Controls> m_columns;
};

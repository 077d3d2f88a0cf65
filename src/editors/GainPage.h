#pragma once
#include "editors/EditorPage.h"

#include <array>
#include <vector>

class CFader;
class CGroupButton;
class CNumEdit;

// The "Gain" page of the input and output windows: per channel a fader and a dB edit, and the
// group buttons that make the channel groups. An edit reaches the channel's group under the
// page's rule and redraws the graph (the channel curve follows the gain).
class CGainPage : public CEditorPage
{
    Q_OBJECT
public:
    CGainPage(CDevicePanel& panel, EditorRequest& request, const EditorPageRow& row,
              QWidget* parent = nullptr);

    void Load() override;

    CFader* Fader(int channel) const;
    CNumEdit* GainEdit(int channel) const;
    CGroupButton* GroupButton(int channel, int group) const;

    // What the operator's fader, edit and group buttons do.
    void OnFaderMoved(int channel, int step, int delta);
    void OnGainTyped(int channel);
    void OnGroupButton(int channel, int group);

protected:
    void OnChannelSelected(int channel) override;

private:
    struct Controls
    {
        CFader* fader = nullptr;
        CNumEdit* edit = nullptr;
        std::array<CGroupButton*, 4> groups{};
    };

    void BuildColumn(int channel);
    // The record and the channel's controls take the step.
    void SetChannelGain(int channel, int step);
    void ApplyToGroup(int channel, int step, int delta);
    void ShowGroupButtons(int channel);

    std::vector<Controls> m_columns;
};

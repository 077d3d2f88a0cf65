#pragma once
#include "editors/EditorPage.h"

#include <array>
#include <vector>

class CFader;
class CNumEdit;
class CNumSpin;

// The "Delay" page of the input and output windows: the "Temp" edit with its spin, and per
// channel a fader and three edits ("Ms", "CM", "FT") that show the same delay step and follow
// each other. A new temperature converts the distances anew and, while connected, goes to the
// processor at once with the delay unit (the one value an editor sends itself).
class CDelayPage : public CEditorPage
{
    Q_OBJECT
public:
    enum Unit { ms, cm, ft };

    CDelayPage(CDevicePanel& panel, EditorRequest& request, const EditorPageRow& row,
               QWidget* parent = nullptr);

    void Load() override;

    CFader* Fader(int channel) const;
    CNumEdit* DelayEdit(int channel, Unit unit) const;
    CNumEdit* TemperatureEdit() const { return m_temperature; }
    CNumSpin* TemperatureSpin() const { return m_temperatureSpin; }

    // What the operator's fader, edits and the temperature spin do.
    void OnFaderMoved(int channel, int step, int delta);
    void OnDelayTyped(int channel, Unit unit);
    void OnTemperature();

private:
    struct Controls
    {
        CFader* fader = nullptr;
        std::array<CNumEdit*, 3> edits{};
    };

    void BuildTemperature();
    void BuildColumn(int channel);
    // The record and the channel's controls take the step.
    void SetChannelDelay(int channel, int step);
    void ShowDelay(int channel, int step);
    void ApplyToGroup(int channel, int step, int delta);
    void ShowTemperature(int temperature);

    CNumEdit* m_temperature = nullptr;
    CNumSpin* m_temperatureSpin = nullptr;
    std::vector<Controls> m_columns;
};

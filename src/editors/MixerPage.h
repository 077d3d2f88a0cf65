#pragma once
#include "editors/EditorPage.h"

#include <array>
#include <vector>

class QCheckBox;

// The "Mixer" page of the output window: per output one check box per input of the model;
// input k feeds the output while bit k of its source bits is set. A change redraws the
// panel's routing lines into that output at once. No groups, no graph.
class CMixerPage : public CEditorPage
{
    Q_OBJECT
public:
    CMixerPage(CDevicePanel& panel, EditorRequest& request, const EditorPageRow& row,
               QWidget* parent = nullptr);

    void Load() override;

    QCheckBox* SourceBox(int output, int input) const;

    // The operator checked or cleared input k's box of an output.
    void OnSourceClicked(int output, int input, bool checked);

private:
    std::vector<std::array<QCheckBox*, 4>> m_boxes;
};

#pragma once
#include "editors/EditorPage.h"

#include <array>
#include <vector>

class CFilter;
class CNumEdit;
class CNumSpin;
class QCheckBox;
class QComboBox;

// The columns of the crossover window: per output its high-pass and low-pass section, each with
// its cut-off frequency, family, slope and on/bypass box. Every change reaches the same section of
// the other outputs of the output's group.
class CCrossoverPage : public CEditorPage
{
    Q_OBJECT
public:
    enum SectionKind { highPass = 0, lowPass = 1 };
    // The controls of a column; the 4-output window numbers them from 2200 in steps of four
    // (box 2200 + i, high-pass edit 2204 + i, ...), the wider windows likewise in steps of
    // their output count.
    enum class Part {
        box = 0,
        highPassEdit,
        highPassSpin,
        highPassFamily,
        highPassSlope,
        lowPassEdit,
        lowPassSpin,
        lowPassFamily,
        lowPassSlope,
    };
    static constexpr int kFirstControl = 2200;
    static constexpr int kFirstOnBox = 2530; // high-pass 2530 + 2i, low-pass 2531 + 2i

    static int ControlNumber(int channels, Part part, int channel);
    static int OnBoxNumber(SectionKind section, int channel);

    CCrossoverPage(CDevicePanel& panel, EditorRequest& request, const EditorPageRow& row,
                   QWidget* parent = nullptr);

    // Every column from its sections; each section's bypass flag goes back to it, which marks it
    // for sending again. The request's output highlighted.
    void Load() override;
    // 6: the selected output's high-pass was dragged, 7: its low-pass.
    void OnSectionDragged(int index) override;
    int SelectedChannel() const;

protected:
    // A press in another column's box: the graph shows that output and the panel's lamps
    // follow it.
    void OnChannelSelected(int channel) override;

private:
    struct SectionControls
    {
        CNumEdit* freq = nullptr;
        CNumSpin* spin = nullptr;
        QComboBox* family = nullptr;
        QComboBox* slope = nullptr;
        QCheckBox* on = nullptr;
    };
    using Column = std::array<SectionControls, 2>;

    void FindControls(int channel);
    void ConnectControls(int channel, SectionKind section);
    SectionControls& Controls(int channel, SectionKind section);
    CFilter& SectionOf(int channel, SectionKind section) const;
    // A high-pass at 20 Hz or a low-pass at 20000 Hz: bypassed by its frequency.
    bool AtFlatEnd(int channel, SectionKind section) const;

    void LoadSection(int channel, SectionKind section);
    void ShowOnBox(int channel, SectionKind section, bool bypassed);
    // The box and the edit: a bypassed section reads "20" or "20000", a playing one its
    // frequency.
    void ShowBypass(int channel, SectionKind section, bool bypassed);
    void ShowFrequency(int channel, SectionKind section);
    void ShowCombos(int channel, SectionKind section);

    void OnFreq(int channel, SectionKind section);
    void OnFamily(int channel, SectionKind section);
    void OnSlope(int channel, SectionKind section);
    void OnOnBox(int channel, SectionKind section);
    void ApplyFreqToGroup(int channel, SectionKind section);

    std::vector<Column> m_columns;
};

/*
 * Lays out the crossover page from a compile-time table with one column per output, each holding a
 * high-pass block and a low-pass block, and wires every control to a handler that edits that
 * output's high-pass or low-pass CFilter. Control ids are computed from part and channel, so
 * Number, the template, MakeControls and FindControls must all agree on it. Load shows every
 * section. Each handler writes the filter, repeats the change on the channels GroupMembers
 * returns, refreshes their controls and redraws the graph.
 */
#include "editors/CrossoverPage.h"

#include "app/DevicePanel.h"
#include "app/EditorRequest.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "controls/SxGroupBox.h"
#include "model/Audio_Data.h"
#include "model/DataDefine.h"
#include "model/NumScale.h"
#include "platform/DialogTemplate.h"
#include "response/Filter.h"
#include "response/graph/FStatic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// The combo index is the stored value: ShowCombos selects filter.Family() and filter.Slope()
// directly, so this order must follow the filter's numbering.
constexpr const char* kFamilyNames[] = {"L_R", "Bessel", "BTWorth"};
constexpr const char* kSlopeNames[] = {"12dB", "18dB", "24dB", "48dB"};

// One output's column, in dialog units.
constexpr int kColumnLeft = 5;
constexpr int kColumnPitch = 60;
constexpr int kColumnWidth = 56;
constexpr int kColumnTop = 4;
constexpr int kColumnHeight = 170;
constexpr int kPageHeight = kColumnTop + kColumnHeight + 4;
// Each block has a label, an edit, arrows, a unit label, two drop lists and a check box, seven per
// block; the channel's group box is added at run time by AddChannelBox.
constexpr int kControlsPerColumn = 14; // the group box is the page's own channel box

// Ids are grouped by part, then by channel, so one part's ids are contiguous: with 8 channels,
// part 2 of channel 3 is kFirstControl + 19.
constexpr int Number(int channels, CCrossoverPage::Part part, int channel)
{
    return CCrossoverPage::kFirstControl + static_cast<int>(part) * channels + channel;
}

// N is the channel count, used only for the ids; i is the column. For i = 1 the edit is at x 70,
// the arrows at 98 and the unit label at 109.
template <int N> constexpr std::array<ControlSpec, kControlsPerColumn> Column(int i)
{
    using Part = CCrossoverPage::Part;
    const int in = kColumnLeft + kColumnPitch * i + 5;
    const int arrows = in + 28;
    const int unit = in + 39;
    // Top of the high-pass block and of the low-pass block.
    constexpr int kHigh = 15;
    constexpr int kLow = 94;
    return {{
        {kNoId, ControlKind::Label, "Hpf", in, kHigh, 20, 9},
        {Number(N, Part::highPassEdit, i), ControlKind::Custom, "", in, kHigh + 10, 28, 12},
        {Number(N, Part::highPassSpin, i), ControlKind::Custom, "", arrows, kHigh + 10, 9, 12},
        {kNoId, ControlKind::Label, "Hz", unit, kHigh + 12, 10, 9},
        {Number(N, Part::highPassFamily, i), ControlKind::DropList, "", in, kHigh + 26, 46, 60},
        {Number(N, Part::highPassSlope, i), ControlKind::DropList, "", in, kHigh + 42, 46, 60},
        {CCrossoverPage::kFirstOnBox + 2 * i, ControlKind::CheckBox, "On", in, kHigh + 58, 46, 12},
        {kNoId, ControlKind::Label, "Lpf", in, kLow, 20, 9},
        {Number(N, Part::lowPassEdit, i), ControlKind::Custom, "", in, kLow + 10, 28, 12},
        {Number(N, Part::lowPassSpin, i), ControlKind::Custom, "", arrows, kLow + 10, 9, 12},
        {kNoId, ControlKind::Label, "Hz", unit, kLow + 12, 10, 9},
        {Number(N, Part::lowPassFamily, i), ControlKind::DropList, "", in, kLow + 26, 46, 60},
        {Number(N, Part::lowPassSlope, i), ControlKind::DropList, "", in, kLow + 42, 46, 60},
        {CCrossoverPage::kFirstOnBox + 2 * i + 1, ControlKind::CheckBox, "On", in, kLow + 58, 46,
         12},
    }};
}

template <int N> constexpr auto ColumnsOf()
{
    // Copies the columns one after another, so column i's controls occupy entries 14i to 14i + 13.
    std::array<ControlSpec, kControlsPerColumn * N> all{};
    for (int i = 0; i < N; ++i) {
        const auto column = Column<N>(i);
        for (int k = 0; k < kControlsPerColumn; ++k)
            all[static_cast<size_t>(i * kControlsPerColumn + k)] = column[static_cast<size_t>(k)];
    }
    return all;
}

constexpr auto kControls4 = ColumnsOf<4>();
constexpr auto kControls6 = ColumnsOf<6>();
constexpr auto kControls8 = ColumnsOf<8>();

constexpr DialogTemplate PageTemplate(int dialog, std::span<const ControlSpec> controls, int n)
{
    // The page width leaves one margin plus one pitch per column: 5 + 480 = 485 dialog units for 8
    // columns; the height is 4 + 170 + 4 = 178.
    return {dialog, "", kColumnLeft + kColumnPitch * n, kPageHeight, "MS Sans Serif", 8, controls};
}

constexpr DialogTemplate kPage4 = PageTemplate(188, kControls4, 4);
constexpr DialogTemplate kPage6 = PageTemplate(194, kControls6, 6);
constexpr DialogTemplate kPage8 = PageTemplate(172, kControls8, 8);

const DialogTemplate& TemplateFor(int channels)
{
    // Counts between the template sizes take the next smaller page: 7 uses the six-column page,
    // and anything under 6 uses the four-column one.
    if (channels >= 8) return kPage8;
    if (channels >= 6) return kPage6;
    return kPage4;
}

// The numeric edits and their arrows are the page's own widgets.
ControlFactory MakeControls(int channels)
{
    using Part = CCrossoverPage::Part;
    return [channels](const ControlSpec& spec, QWidget* parent) -> QWidget* {
        if (spec.kind != ControlKind::Custom) return nullptr;
        // Integer division recovers the part because each part's ids are contiguous; `channels`
        // must be the count the template was built with. With 4 channels, id kFirstControl + 9
        // gives part 2.
        const int part = (spec.id - CCrossoverPage::kFirstControl) / channels;
        // Only the arrows become CNumSpin; every other custom control is a numeric edit. Specs of
        // other kinds get nothing from this factory.
        if (part == static_cast<int>(Part::highPassSpin) ||
            part == static_cast<int>(Part::lowPassSpin))
            return new CNumSpin(parent);
        return new CNumEdit(parent);
    };
}

} // namespace

int CCrossoverPage::ControlNumber(int channels, Part part, int channel)
{
    return Number(channels, part, channel);
}

int CCrossoverPage::OnBoxNumber(SectionKind section, int channel)
{
    return kFirstOnBox + 2 * channel + (section == lowPass ? 1 : 0);
}

CCrossoverPage::CCrossoverPage(CDevicePanel& panel, EditorRequest& request,
                               const EditorPageRow& row, QWidget* parent)
    : CEditorPage(panel, request, row, parent), m_columns(static_cast<size_t>(row.channels))
{
    const DialogTemplate& form = TemplateFor(Channels());
    BuildForm(this, form, MakeControls(Channels()));
    const CDialogUnits units(font());
    for (int c = 0; c < Channels(); ++c) {
        // The group box is placed over column c, converted from dialog units with the page's font.
        const QRect place =
            units.ToPixels(kColumnLeft + kColumnPitch * c, kColumnTop, kColumnWidth, kColumnHeight);
        if (CSxGroupBox* box = AddChannelBox(c, place))
            SetControlId(box, ControlNumber(Channels(), Part::box, c));
        FindControls(c);
        // Items are added before ConnectControls: the first addItem moves an empty combo from
        // index -1 to 0, and that change must not reach OnFamily or OnSlope.
        for (SectionKind section : {highPass, lowPass}) {
            SectionControls& controls = Controls(c, section);
            for (const char* name : kFamilyNames)
                controls.family->addItem(QString::fromUtf8(name));
            for (const char* name : kSlopeNames)
                controls.slope->addItem(QString::fromUtf8(name));
            controls.freq->SetKind(section == highPass ? kNumHighPass : kNumLowPass);
            controls.spin->SetBuddy(controls.freq);
            // The arrows step the frequency between kFreqMin and kFreqMax.
            controls.spin->SetRange(kFreqMin, kFreqMax);
            ConnectControls(c, section);
        }
    }
    WatchChannelPresses();
}

void CCrossoverPage::FindControls(int channel)
{
    const int n = Channels();
    Column& column = m_columns[static_cast<size_t>(channel)];
    auto find = [this, n, channel](Part part) { return ::Control(this, Number(n, part, channel)); };
    // qobject_cast gives null when the widget found is of another type.
    column[highPass] = {qobject_cast<CNumEdit*>(find(Part::highPassEdit)),
                        qobject_cast<CNumSpin*>(find(Part::highPassSpin)),
                        qobject_cast<QComboBox*>(find(Part::highPassFamily)),
                        qobject_cast<QComboBox*>(find(Part::highPassSlope)),
                        ::ControlAs<QCheckBox>(this, OnBoxNumber(highPass, channel))};
    column[lowPass] = {qobject_cast<CNumEdit*>(find(Part::lowPassEdit)),
                       qobject_cast<CNumSpin*>(find(Part::lowPassSpin)),
                       qobject_cast<QComboBox*>(find(Part::lowPassFamily)),
                       qobject_cast<QComboBox*>(find(Part::lowPassSlope)),
                       ::ControlAs<QCheckBox>(this, OnBoxNumber(lowPass, channel))};
}

void CCrossoverPage::ConnectControls(int channel, SectionKind section)
{
    const SectionControls& controls = Controls(channel, section);
    auto onFreq = [this, channel, section] { OnFreq(channel, section); };
    // Both the edit and the arrows lead to the same handler, which reads the value from the
    // arrows.
    connect(controls.freq, &CNumEdit::Notified, this, onFreq);
    connect(controls.spin, &CNumSpin::Notified, this, onFreq);
    // currentIndexChanged also fires when the program changes the index, which is why ShowCombos
    // blocks signals.
    connect(controls.family, &QComboBox::currentIndexChanged, this,
            [this, channel, section] { OnFamily(channel, section); });
    connect(controls.slope, &QComboBox::currentIndexChanged, this,
            [this, channel, section] { OnSlope(channel, section); });
    // clicked fires only on the user's action, so the setChecked in ShowOnBox never re-enters
    // OnOnBox.
    connect(controls.on, &QCheckBox::clicked, this,
            [this, channel, section] { OnOnBox(channel, section); });
}

CCrossoverPage::SectionControls& CCrossoverPage::Controls(int channel, SectionKind section)
{
    return m_columns[static_cast<size_t>(channel)][section];
}

CFilter& CCrossoverPage::SectionOf(int channel, SectionKind section) const
{
    CAudio_OutData& output = OutRecord(channel);
    return section == highPass ? output.HighPass() : output.LowPass();
}

bool CCrossoverPage::AtFlatEnd(int channel, SectionKind section) const
{
    const int freq = SectionOf(channel, section).Freq();
    // The high-pass is flat at kFreqMin, the low-pass at kFreqMax.
    return section == highPass ? freq == kFreqMin : freq == kFreqMax;
}

int CCrossoverPage::SelectedChannel() const
{
    // The request's channel is clamped into range, so a stale value still highlights a real
    // column.
    return std::clamp(Request().m_nChannel, 0, Channels() - 1);
}

// ---- showing ----------------------------------------------------------------------------------

void CCrossoverPage::Load()
{
    for (int c = 0; c < Channels(); ++c) {
        LoadSection(c, highPass);
        LoadSection(c, lowPass);
    }
    HighlightChannel(SelectedChannel());
}

void CCrossoverPage::LoadSection(int channel, SectionKind section)
{
    CFilter& filter = SectionOf(channel, section);
    const int bypass = filter.Bypass();
    // The frequency goes to the arrows first; ShowBypass then writes the edit's text.
    Controls(channel, section).spin->SetPos(filter.Freq());
    ShowBypass(channel, section, bypass != 0);
    // The flag goes back to the section, which marks it: every crossover section is sent again
    // each time the window is shown.
    filter.SetBypass(bypass);
    ShowCombos(channel, section);
}

void CCrossoverPage::ShowOnBox(int channel, SectionKind section, bool bypassed)
{
    QCheckBox* on = Controls(channel, section).on;
    // A checked box means bypassed, and its text changes to match.
    on->setChecked(bypassed);
    on->setText(bypassed ? QStringLiteral("ByPass") : QStringLiteral("On"));
}

void CCrossoverPage::ShowBypass(int channel, SectionKind section, bool bypassed)
{
    ShowOnBox(channel, section, bypassed);
    CNumEdit* edit = Controls(channel, section).freq;
    // A bypassed section shows its flat-end frequency in the edit, while the filter keeps its
    // stored one.
    if (bypassed)
        edit->setText(section == highPass ? QStringLiteral("20") : QStringLiteral("20000"));
    else
        edit->setText(QString::number(SectionOf(channel, section).Freq()));
}

void CCrossoverPage::ShowFrequency(int channel, SectionKind section)
{
    const CFilter& filter = SectionOf(channel, section);
    // Refreshes the arrows and the box only; the edit's text is not set here.
    Controls(channel, section).spin->SetPos(filter.Freq());
    ShowOnBox(channel, section, filter.Bypass() != 0);
}

void CCrossoverPage::ShowCombos(int channel, SectionKind section)
{
    const SectionControls& controls = Controls(channel, section);
    const CFilter& filter = SectionOf(channel, section);
    // Shown values are no edits: the change handlers stay quiet.
    const QSignalBlocker quietFamily(controls.family);
    const QSignalBlocker quietSlope(controls.slope);
    controls.family->setCurrentIndex(filter.Family());
    controls.slope->setCurrentIndex(filter.Slope());
}

void CCrossoverPage::OnChannelSelected(int channel)
{
    if (CFStatic* graph = Panel().Graph()) graph->SelectOutput(channel);
    Panel().LampsFromOverlay(EditorSlot::xover);
}

// ---- handlers ---------------------------------------------------------------------------------

void CCrossoverPage::OnFreq(int channel, SectionKind section)
{
    SectionControls& controls = Controls(channel, section);
    const int freq = controls.spin->GetPos();
    CFilter& filter = SectionOf(channel, section);
    // The high-pass stays at or below the low-pass: a frequency across the other section is
    // refused by putting the value back.
    const bool crosses = section == highPass ? SectionOf(channel, lowPass).Freq() < freq
                                             : freq < SectionOf(channel, highPass).Freq();
    if (crosses) {
        controls.spin->SetPos(filter.Freq());
        ShowBypass(channel, section, filter.Bypass() != 0);
        return;
    }
    filter.SetFreq(freq);
    ShowOnBox(channel, section, filter.Bypass() != 0);
    ApplyFreqToGroup(channel, section);
    RedrawGraph();
}

void CCrossoverPage::ApplyFreqToGroup(int channel, SectionKind section)
{
    // The filter's accepted frequency is copied, not the value typed into the control.
    const int freq = SectionOf(channel, section).Freq();
    for (int member : GroupMembers(channel)) {
        // The member's own opposite section is not consulted.
        SectionOf(member, section).SetFreq(freq);
        ShowFrequency(member, section);
    }
}

void CCrossoverPage::OnFamily(int channel, SectionKind section)
{
    const int family = Controls(channel, section).family->currentIndex();
    // -1 means the combo has no selection, and nothing is written.
    if (family < 0) return;
    SectionOf(channel, section).SetFamily(family);
    for (int member : GroupMembers(channel)) {
        SectionOf(member, section).SetFamily(family);
        ShowCombos(member, section);
    }
    RedrawGraph();
}

void CCrossoverPage::OnSlope(int channel, SectionKind section)
{
    const int slope = Controls(channel, section).slope->currentIndex();
    if (slope < 0) return;
    SectionOf(channel, section).SetSlope(slope);
    for (int member : GroupMembers(channel)) {
        SectionOf(member, section).SetSlope(slope);
        ShowCombos(member, section);
    }
    RedrawGraph();
}

void CCrossoverPage::OnOnBox(int channel, SectionKind section)
{
    // The click has already flipped the check mark; forcing it back to checked means that at the
    // flat end the box keeps showing bypassed, and otherwise ShowBypass sets it to the new state.
    Controls(channel, section).on->setChecked(true);
    // At its flat end a section is bypassed by its frequency and stays so.
    if (AtFlatEnd(channel, section)) return;
    CFilter& filter = SectionOf(channel, section);
    // A flag of 0 means not bypassed, so the click toggles it.
    const bool bypass = filter.Bypass() == 0;
    ShowBypass(channel, section, bypass);
    filter.SetBypass(bypass ? 1 : 0);
    for (int member : GroupMembers(channel)) {
        // A member at its own flat end keeps its state, as the clicked channel would.
        if (AtFlatEnd(member, section)) continue;
        SectionOf(member, section).SetBypass(bypass ? 1 : 0);
        ShowBypass(member, section, bypass);
    }
    RedrawGraph();
}

void CCrossoverPage::OnSectionDragged(int index)
{
    // Graph section 6 is the high-pass and 7 the low-pass. ShowFrequency reads the filter, so the
    // dragged frequency is already stored there; other sections only redraw.
    if (index == 6 || index == 7) {
        const int channel = SelectedChannel();
        const SectionKind section = index == 6 ? highPass : lowPass;
        ShowFrequency(channel, section);
        ApplyFreqToGroup(channel, section);
    }
    RedrawGraph();
}

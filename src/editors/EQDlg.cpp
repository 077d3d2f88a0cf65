/*
 * Builds the equaliser page from a dialog template of six 16-control band columns, in which each
 * Custom control becomes a spin or an edit depending on its id range. After that, each band's
 * controls are found by id, its combos are filled, each edit is paired with its arrows, and the
 * signals are connected. Load points the graph and the highlight at the request's channel, clamped
 * into range, and shows every band's section. Each handler reads its control and returns if the
 * section already holds that value. Otherwise it writes the section, copies that one property to
 * the same band of every group member, and redraws. OnSectionDragged runs the other way, from the
 * section into the controls.
 */
#include "editors/EQDlg.h"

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
#include <QLabel>

#include <algorithm>
#include <array>

namespace {

constexpr const char* kBandCaptions[CEQDlg::kBands] = {"EQ1", "EQ2", "EQ3", "EQ4", "EQ5", "EQ6"};
// The type combo's index is used directly as the section's type value, both when loading and when
// setting.
constexpr const char* kTypeNames[] = {"PEQ", "Lo -- Shf", "Hi -- Shf"};
constexpr const char* kShelfSlopeNames[] = {"6", "12"};
constexpr double kGainStepSize = 0.1;
constexpr double kGainOffset = 30.0;

// One band's column, in dialog units.
constexpr int kColumnLeft = 5;
// Columns are 66 units apart but 62 wide, leaving a 4-unit gap between band frames.
constexpr int kColumnPitch = 66;
constexpr int kColumnWidth = 62;
// Must match the number of entries BandColumn returns, since MakeControls copies exactly this many
// per band.
constexpr int kControlsPerBand = 16;

constexpr std::array<ControlSpec, kControlsPerBand> BandColumn(int i)
{
    // For band 2: the frame at x = 5 + 66 * 2 = 137, edits at 142, arrows at 172, unit labels at
    // 183.
    const int x = kColumnLeft + kColumnPitch * i;
    const int in = x + 5; // edits and combo boxes
    const int arrows = in + 30;
    const int unit = in + 41; // "Hz", "Oct"/"dB", "Q", "dB"
    return {{
        {kNoId, ControlKind::GroupBox, kBandCaptions[i], x, 4, kColumnWidth, 116},
        {CEQDlg::IDC_TYPE + i, ControlKind::DropList, "", in, 16, 52, 60},
        {CEQDlg::IDC_FREQ + i, ControlKind::Custom, "", in, 33, 30, 12},
        {CEQDlg::IDC_FREQ_SPIN + i, ControlKind::Custom, "", arrows, 33, 9, 12},
        {kNoId, ControlKind::Label, "Hz", unit, 35, 15, 9},
        {CEQDlg::IDC_BW + i, ControlKind::Custom, "", in, 49, 30, 12},
        {CEQDlg::IDC_BW_SPIN + i, ControlKind::Custom, "", arrows, 49, 9, 12},
        // Over the bandwidth edit; only one of the two is shown.
        {CEQDlg::IDC_SLOPE + i, ControlKind::DropList, "", in, 49, 39, 40},
        {CEQDlg::IDC_BW_LABEL + i, ControlKind::Label, "Oct", unit, 51, 15, 9},
        {CEQDlg::IDC_Q + i, ControlKind::Custom, "", in, 65, 30, 12},
        {CEQDlg::IDC_Q_SPIN + i, ControlKind::Custom, "", arrows, 65, 9, 12},
        {kNoId, ControlKind::Label, "Q", unit, 67, 15, 9},
        {CEQDlg::IDC_GAIN + i, ControlKind::Custom, "", in, 81, 30, 12},
        {CEQDlg::IDC_GAIN_SPIN + i, ControlKind::Custom, "", arrows, 81, 9, 12},
        {kNoId, ControlKind::Label, "dB", unit, 83, 15, 9},
        {CEQDlg::IDC_ON + i, ControlKind::CheckBox, "On", in, 99, 52, 12},
    }};
}

constexpr auto MakeControls()
{
    // Bands are laid out one after another: band i's control k lands at index i * 16 + k, so band
    // 1's type combo is entry 17.
    std::array<ControlSpec, kControlsPerBand * CEQDlg::kBands> all{};
    for (int i = 0; i < CEQDlg::kBands; ++i) {
        const auto column = BandColumn(i);
        for (int k = 0; k < kControlsPerBand; ++k)
            all[static_cast<size_t>(i * kControlsPerBand + k)] = column[static_cast<size_t>(k)];
    }
    return all;
}

constexpr auto kControls = MakeControls();
// The page is 5 + 66 * 6 = 401 dialog units wide, just enough for six columns, and 124 high.
constexpr DialogTemplate kEqPage{
    CEQDlg::IDD, "",       kColumnLeft + kColumnPitch* CEQDlg::kBands, 124, "MS Sans Serif",
    8,           kControls};

bool InBandRange(int id, int first)
{
    // True for ids first through first + 5, one per band.
    return id >= first && id < first + CEQDlg::kBands;
}

QWidget* MakeControl(const ControlSpec& spec, QWidget* parent)
{
    if (spec.kind == ControlKind::GroupBox)
        return new CSxGroupBox(QString::fromUtf8(spec.caption), parent);
    // Any other kind that is not Custom gets no widget from this factory.
    if (spec.kind != ControlKind::Custom) return nullptr;
    // A Custom id inside one of the four arrow ranges becomes a spin and every other Custom id an
    // edit: 1252 is band 2's bandwidth arrows, 1242 its edit.
    for (int first :
         {CEQDlg::IDC_FREQ_SPIN, CEQDlg::IDC_BW_SPIN, CEQDlg::IDC_Q_SPIN, CEQDlg::IDC_GAIN_SPIN})
        if (InBandRange(spec.id, first)) return new CNumSpin(parent);
    return new CNumEdit(parent);
}

// A numeric edit with its arrows: the arrows' range is the edit's too.
void SetUpPair(CNumEdit* edit, CNumSpin* spin, int kind, int minimum, int maximum)
{
    edit->SetKind(kind);
    spin->SetBuddy(edit);
    spin->SetRange(minimum, maximum);
}

} // namespace

CEQDlg::CEQDlg(CDevicePanel& panel, EditorRequest& request, const EditorPageRow& row,
               QWidget* parent)
    : CEditorPage(panel, request, row, parent)
{
    BuildForm(this, kEqPage, MakeControl);
    for (int i = 0; i < kBands; ++i) {
        // Controls can only be looked up by id after BuildForm has created them.
        FindControls(i);
        BandControls& c = m_bands[i];
        for (const char* name : kTypeNames)
            c.type->addItem(QString::fromUtf8(name));
        for (const char* name : kShelfSlopeNames)
            c.slope->addItem(QString::fromUtf8(name));
        SetUpPair(c.freq, c.freqSpin, kNumInteger, kFreqMin, kFreqMax);
        SetUpPair(c.bandwidth, c.bandwidthSpin, kNumBandwidth, 0, kBandwidthStepMax);
        // Bandwidth and Q share one step and one range; the two edits only show that step in
        // different kinds.
        SetUpPair(c.q, c.qSpin, kNumQ, 0, kBandwidthStepMax);
        // The gain edit gets its step size and offset before it is paired with its arrows.
        c.gain->SetStepSize(kGainStepSize);
        c.gain->SetOffset(kGainOffset);
        SetUpPair(c.gain, c.gainSpin, kNumLinear, 0, kEqGainStepMax);
        // Every band starts in the peaking layout until Load shows its real type.
        ShowShapeControls(i, false);
        ConnectControls(i);
    }
}

void CEQDlg::FindControls(int band)
{
    BandControls& c = m_bands[band];
    c.type = ::ControlAs<QComboBox>(this, IDC_TYPE + band);
    c.freq = ::ControlAs<CNumEdit>(this, IDC_FREQ + band);
    c.freqSpin = ::ControlAs<CNumSpin>(this, IDC_FREQ_SPIN + band);
    c.bandwidth = ::ControlAs<CNumEdit>(this, IDC_BW + band);
    c.bandwidthSpin = ::ControlAs<CNumSpin>(this, IDC_BW_SPIN + band);
    c.q = ::ControlAs<CNumEdit>(this, IDC_Q + band);
    c.qSpin = ::ControlAs<CNumSpin>(this, IDC_Q_SPIN + band);
    c.slope = ::ControlAs<QComboBox>(this, IDC_SLOPE + band);
    c.gain = ::ControlAs<CNumEdit>(this, IDC_GAIN + band);
    c.gainSpin = ::ControlAs<CNumSpin>(this, IDC_GAIN_SPIN + band);
    c.on = ::ControlAs<QCheckBox>(this, IDC_ON + band);
    c.bandwidthLabel = ::ControlAs<QLabel>(this, IDC_BW_LABEL + band);
}

void CEQDlg::ConnectControls(int band)
{
    const BandControls& c = m_bands[band];
    // The edit and its arrows both call the same handler, and every handler reads the spin's
    // position, whichever of the pair notified.
    auto both = [this, band](CNumEdit* edit, CNumSpin* spin, void (CEQDlg::*handler)(int)) {
        connect(edit, &CNumEdit::Notified, this, [this, band, handler] { (this->*handler)(band); });
        connect(spin, &CNumSpin::Notified, this, [this, band, handler] { (this->*handler)(band); });
    };
    both(c.freq, c.freqSpin, &CEQDlg::OnFreq);
    both(c.bandwidth, c.bandwidthSpin, &CEQDlg::OnBandwidth);
    both(c.q, c.qSpin, &CEQDlg::OnQ);
    both(c.gain, c.gainSpin, &CEQDlg::OnGain);
    connect(c.type, &QComboBox::currentIndexChanged, this, [this, band] { OnType(band); });
    connect(c.slope, &QComboBox::currentIndexChanged, this, [this, band] { OnSlope(band); });
    // clicked fires only on a user click, not on the setChecked calls in Load and ShowOnBox, so
    // those don't re-enter OnOnBox.
    connect(c.on, &QCheckBox::clicked, this, [this, band] { OnOnBox(band); });
}

int CEQDlg::Channel() const
{
    // An out-of-range request channel is pulled to the nearer end: 9 on a 4-channel page gives 3,
    // -1 gives 0.
    return std::clamp(Request().m_nChannel, 0, Channels() - 1);
}

CFilter& CEQDlg::Section(int band) const
{
    // The channel is read again on every call, so each section refers to the request's current
    // channel.
    return Record(Channel()).Band(band);
}

void CEQDlg::Load()
{
    const int channel = Channel();
    if (CFStatic* graph = Panel().Graph()) {
        if (Input())
            graph->SelectInput(channel);
        else
            graph->SelectOutput(channel);
    }
    HighlightChannel(channel);
    for (int i = 0; i < kBands; ++i) {
        const BandControls& c = m_bands[i];
        const CFilter& section = Section(i);
        // The combo boxes first: their change handlers find the section's own values and leave.
        c.type->setCurrentIndex(section.Type());
        c.slope->setCurrentIndex(section.Slope());
        // Both spins take the same code, since bandwidth and Q are two views of one step.
        c.bandwidthSpin->SetPos(section.BandwidthCode());
        c.qSpin->SetPos(section.BandwidthCode());
        c.freqSpin->SetPos(section.Freq());
        // The layout is set explicitly because OnType leaves early when the section already holds
        // the type.
        ShowShapeControls(i, section.Type() != CFilter::peaking);
        c.gainSpin->SetPos(section.GainCode());
        ShowOnBox(i, section.Bypass() != 0, QStringLiteral("Bypass"));
    }
}

void CEQDlg::ShowShapeControls(int band, bool shelf)
{
    const BandControls& c = m_bands[band];
    c.slope->setVisible(shelf);
    c.bandwidth->setVisible(!shelf);
    c.bandwidthSpin->setVisible(!shelf);
    c.q->setEnabled(!shelf);
    c.qSpin->setEnabled(!shelf);
    c.bandwidthLabel->setText(shelf ? QStringLiteral("dB") : QStringLiteral("Oct"));
}

void CEQDlg::ShowOnBox(int band, bool bypassed, const QString& bypassText)
{
    const BandControls& c = m_bands[band];
    // A checked box means bypassed; the caption changes to the given bypass text.
    c.on->setChecked(bypassed);
    c.on->setText(bypassed ? bypassText : QStringLiteral("On"));
    // A bypassed band plays flat: its gain reads 0 dB while the edit keeps the band's step.
    if (bypassed)
        c.gain->setText(QStringLiteral("0.0"));
    else
        c.gain->UpdateText();
}

// ---- handlers ---------------------------------------------------------------------------------

void CEQDlg::OnType(int band)
{
    const int type = m_bands[band].type->currentIndex();
    CFilter& section = Section(band);
    // An index of -1, meaning no current item, or an unchanged type is ignored.
    if (type < 0 || type == section.Type()) return;
    const bool wasShelf = section.Type() != CFilter::peaking;
    const bool shelf = type != CFilter::peaking;
    section.SetType(type);
    // The layout only changes when crossing between peaking and shelf: Lo Shf to Hi Shf keeps the
    // slope combo.
    if (shelf != wasShelf) ShowShapeControls(band, shelf);
    ApplyToGroup(band, GroupKind::type);
    RedrawGraph();
}

void CEQDlg::OnFreq(int band)
{
    const int freq = m_bands[band].freqSpin->GetPos();
    CFilter& section = Section(band);
    if (freq == section.Freq()) return;
    section.SetFreq(freq);
    ApplyToGroup(band, GroupKind::freq);
    RedrawGraph();
}

void CEQDlg::OnBandwidth(int band)
{
    const BandControls& c = m_bands[band];
    const int step = c.bandwidthSpin->GetPos();
    // The twin spin is updated before the early return, so the Q arrows follow even when the
    // section already holds the step.
    c.qSpin->SetPos(step);
    CFilter& section = Section(band);
    if (step == section.BandwidthCode()) return;
    section.SetBandwidthStep(step);
    ApplyToGroup(band, GroupKind::bandwidth);
    RedrawGraph();
}

void CEQDlg::OnQ(int band)
{
    const BandControls& c = m_bands[band];
    const int step = c.qSpin->GetPos();
    c.bandwidthSpin->SetPos(step);
    CFilter& section = Section(band);
    if (step == section.BandwidthCode()) return;
    section.SetBandwidthStep(step);
    // Q and bandwidth have their own kinds, but ApplyToGroup copies the same bandwidth step for
    // both.
    ApplyToGroup(band, GroupKind::q);
    RedrawGraph();
}

void CEQDlg::OnGain(int band)
{
    const int step = m_bands[band].gainSpin->GetPos();
    CFilter& section = Section(band);
    if (step == section.GainCode()) return;
    section.SetGainStep(step);
    // Reaching the 0 dB step shows the band as bypassed, but the section's bypass flag itself is
    // left as it was.
    ShowOnBox(band, step == kEqGainStepZeroDb, QStringLiteral("ByPass"));
    ApplyToGroup(band, GroupKind::gain);
    RedrawGraph();
}

void CEQDlg::OnSlope(int band)
{
    const int slope = m_bands[band].slope->currentIndex();
    CFilter& section = Section(band);
    if (slope < 0 || slope == section.Slope()) return;
    section.SetSlope(slope);
    ApplyToGroup(band, GroupKind::slope);
    RedrawGraph();
}

void CEQDlg::OnOnBox(int band)
{
    // The click's own toggle is undone at once; the box's real state is then set by ShowOnBox, or
    // left checked for a band at 0 dB.
    m_bands[band].on->setChecked(true);
    CFilter& section = Section(band);
    // A band at 0 dB is flat whatever the box says: it stays bypassed.
    if (section.GainCode() == kEqGainStepZeroDb) return;
    // Bypass toggles: a playing band (0) becomes bypassed (1), its box checked with "ByPass" and
    // its gain reading 0.0.
    const bool bypass = section.Bypass() == 0;
    ShowOnBox(band, bypass, QStringLiteral("ByPass"));
    section.SetBypass(bypass ? 1 : 0);
    // The onBox kind copies the gain step along with the bypass flag to each member.
    ApplyToGroup(band, GroupKind::onBox);
    RedrawGraph();
}

void CEQDlg::ApplyToGroup(int band, GroupKind kind)
{
    const CFilter& edited = Section(band);
    // Members of the current channel's group get the same band index as the edited band.
    for (int member : GroupMembers(Channel())) {
        CFilter& section = Record(member).Band(band);
        switch (kind) {
        case GroupKind::freq:
            section.SetFreq(edited.Freq());
            break;
        case GroupKind::gain:
            section.SetGainStep(edited.GainCode());
            break;
        case GroupKind::bandwidth:
        case GroupKind::q:
            section.SetBandwidthStep(edited.BandwidthCode());
            break;
        case GroupKind::onBox:
            section.SetGainStep(edited.GainCode());
            section.SetBypass(edited.Bypass());
            break;
        case GroupKind::type:
            section.SetType(edited.Type());
            break;
        case GroupKind::slope:
            section.SetSlope(edited.Slope());
            break;
        }
    }
}

void CEQDlg::OnSectionDragged(int band)
{
    // Any index outside the six bands only redraws the graph.
    if (band < 0 || band >= kBands) {
        RedrawGraph();
        return;
    }
    const BandControls& c = m_bands[band];
    const CFilter& section = Section(band);
    const int freq = section.Freq();
    const int bandwidth = section.BandwidthCode();
    const int gain = section.GainCode();
    // Positions are compared before they are overwritten, so the group only receives the values
    // the drag actually changed.
    const bool freqChanged = freq != c.freqSpin->Position();
    const bool bandwidthChanged = bandwidth != c.bandwidthSpin->Position();
    const bool gainChanged = gain != c.gainSpin->Position();
    c.freqSpin->SetPos(freq);
    c.bandwidthSpin->SetPos(bandwidth);
    c.qSpin->SetPos(bandwidth);
    c.gainSpin->SetPos(gain);
    if (freqChanged) ApplyToGroup(band, GroupKind::freq);
    if (bandwidthChanged) ApplyToGroup(band, GroupKind::bandwidth);
    if (gainChanged) ApplyToGroup(band, GroupKind::gain);
    // The box is set from the section's own bypass flag after the drag.
    ShowOnBox(band, section.Bypass() != 0, QStringLiteral("ByPass"));
    RedrawGraph();
}

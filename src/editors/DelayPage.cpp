/*
 * Builds the delay page: a temperature row at the top, then one column per channel with a fader
 * and three unit edits that all hold the same delay step. A fader move and a typed value end the
 * same way. The step goes into the channel's record, each group member gets a step worked out by
 * MemberStep from the row's group rule, and the graph is redrawn. Load reads the temperature from
 * the panel's data and each channel's delay from its record. The temperature is handed to every CM
 * and FT edit so they convert the shared step.
 */
#include "editors/DelayPage.h"

#include "app/DevicePanel.h"
#include "app/EditorRequest.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "editors/Fader.h"
#include "editors/GroupEdit.h"
#include "editors/PageLayout.h"
#include "model/Audio_Data.h"
#include "model/DataDefine.h"

#include <algorithm>

using namespace PageLayout;

namespace {

// Upper limit shared by each fader, each unit edit and the group step calculation.
constexpr int kMax = kDelayStepMax;
// The system item that carries the delay unit and the temperature.
constexpr int kDelayUnitItem = 20;

constexpr int kTemperatureRowTop = kMargin;
// Channel columns start one row plus a 10-pixel gap below the temperature row.
constexpr int kColumnsTop = kTemperatureRowTop + kRowHeight + 10;
// One channel column (pixels inside its box).
constexpr int kColumnWidth = 100;
constexpr int kFaderWidth = 18;
constexpr int kFaderHeight = 200;
constexpr int kEditsTop = kCaptionTop + kFaderHeight + 8;
constexpr int kEditWidth = 60;
constexpr int kEditPitch = kRowHeight + 4;
// Three edit rows under the fader plus 4 pixels of bottom padding.
constexpr int kColumnHeight = kEditsTop + 3 * kEditPitch + 4;

struct UnitColumn
{
    int kind;
    const char* label;
};
constexpr std::array<UnitColumn, 3> kUnits{{
    {.kind = kNumDelayMs, .label = "Ms"},
    {.kind = kNumDelayCm, .label = "CM"},
    {.kind = kNumDelayFt, .label = "FT"},
}};

} // namespace

CDelayPage::CDelayPage(CDevicePanel& panel, EditorRequest& request, const EditorPageRow& row,
                       QWidget* parent)
    : CEditorPage(panel, request, row, parent), m_columns(static_cast<size_t>(row.channels))
{
    setFont(PageFont());
    BuildTemperature();
    for (int c = 0; c < Channels(); ++c)
        BuildColumn(c);
    // The page is never narrower than 160 pixels, whatever the channel count.
    setFixedSize(std::max(Width(Channels(), kMargin, kColumnWidth), 160),
                 kColumnsTop + kColumnHeight + kMargin);
    WatchChannelPresses();
}

void CDelayPage::BuildTemperature()
{
    AddLabel(this, QStringLiteral("Temp"), QRect(kMargin, kTemperatureRowTop, 34, kRowHeight));
    m_temperature = new CNumEdit(this);
    m_temperature->setGeometry(kMargin + 36, kTemperatureRowTop, 76, kRowHeight);
    // The temperature is shown only; the arrows change it.
    m_temperature->setReadOnly(true);
    m_temperature->SetKind(kNumTemperature);
    m_temperatureSpin = new CNumSpin(this);
    m_temperatureSpin->setGeometry(m_temperature->geometry().right() + 1, kTemperatureRowTop,
                                   kSpinWidth, kRowHeight);
    // The spin drives the read-only edit and only moves between 0 and kTemperatureMax.
    m_temperatureSpin->SetBuddy(m_temperature);
    m_temperatureSpin->SetRange(0, kTemperatureMax);
    connect(m_temperatureSpin, &CNumSpin::Notified, this, [this] { OnTemperature(); });
}

void CDelayPage::BuildColumn(int c)
{
    const QRect box = Column(c, kMargin, kColumnsTop, kColumnWidth, kColumnHeight);
    AddChannelBox(c, box);
    Controls& column = m_columns[static_cast<size_t>(c)];

    column.fader = new CFader(kMax, this);
    // The fader is centred in its column: (100 - 18) / 2 = 41 pixels from the box's left edge.
    column.fader->setGeometry(box.left() + (kColumnWidth - kFaderWidth) / 2,
                              box.top() + kCaptionTop, kFaderWidth, kFaderHeight);
    connect(column.fader, &CFader::StepChanged, this,
            [this, c](int step, int delta) { OnFaderMoved(c, step, delta); });

    const int editLeft = box.left() + 8;
    // u walks kUnits in the same order as the Unit enum (ms, cm, ft), so edits[ms] is the "Ms"
    // edit and the lambda can cast u back to a Unit.
    for (int u = 0; u < 3; ++u) {
        const int top = box.top() + kEditsTop + u * kEditPitch;
        auto* edit = new CNumEdit(this);
        edit->setGeometry(editLeft, top, kEditWidth, kRowHeight);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // All three edits take the raw step from 0 to kMax; only their kind changes how that step
        // is shown.
        edit->SetRange(0, kMax);
        edit->SetKind(kUnits[static_cast<size_t>(u)].kind);
        connect(edit, &CNumEdit::Notified, this,
                [this, c, u] { OnDelayTyped(c, static_cast<Unit>(u)); });
        AddLabel(this, QString::fromLatin1(kUnits[static_cast<size_t>(u)].label),
                 QRect(editLeft + kEditWidth + 4, top, 22, kRowHeight));
        column.edits[static_cast<size_t>(u)] = edit;
    }
    CNumEdit* shownMs = column.edits[ms];
    // The filter answers true only when the asked position is kMax and the Ms edit also holds
    // kMax; the edit is captured by pointer, so its value is read each time the filter runs.
    column.fader->SetThumbFilter(
        [shownMs](int position) { return position == kMax && shownMs->Value() == kMax; });
}

CFader* CDelayPage::Fader(int c) const
{
    // Returns null outside 0..Channels()-1; the page's own callers only pass in-range channels and
    // use the result unchecked.
    return c >= 0 && c < Channels() ? m_columns[static_cast<size_t>(c)].fader : nullptr;
}

CNumEdit* CDelayPage::DelayEdit(int c, Unit unit) const
{
    if (c < 0 || c >= Channels() || unit < ms || unit > ft) return nullptr;
    return m_columns[static_cast<size_t>(c)].edits[static_cast<size_t>(unit)];
}

void CDelayPage::Load()
{
    ShowTemperature(Panel().Data().Temperature());
    for (int c = 0; c < Channels(); ++c)
        ShowDelay(c, Record(c).Delay());
    HighlightChannel(Request().m_nChannel);
}

void CDelayPage::ShowTemperature(int temperature)
{
    // A stored temperature outside 0..kTemperatureMax is shown at the nearer end; the panel's data
    // is not changed here.
    const int t = std::clamp(temperature, 0, kTemperatureMax);
    m_temperatureSpin->SetPos(t);
    for (int c = 0; c < Channels(); ++c) {
        // Only the CM and FT edits need the temperature; the Ms edit shows the step without it.
        DelayEdit(c, cm)->SetTemperature(t);
        DelayEdit(c, ft)->SetTemperature(t);
    }
}

void CDelayPage::ShowDelay(int c, int step)
{
    Fader(c)->SetStep(step);
    for (CNumEdit* edit : m_columns[static_cast<size_t>(c)].edits)
        edit->SetValue(step);
}

void CDelayPage::OnFaderMoved(int c, int step, int delta)
{
    // The fader already stands at the step, so only the edits are updated here rather than going
    // through ShowDelay.
    for (CNumEdit* edit : m_columns[static_cast<size_t>(c)].edits)
        edit->SetValue(step);
    Record(c).SetDelay(step);
    ApplyToGroup(c, step, delta);
    RedrawGraph();
}

void CDelayPage::OnDelayTyped(int c, Unit unit)
{
    const int step = DelayEdit(c, unit)->GetValue();
    // delta must be taken before ShowDelay moves the fader: fader at 100 and 150 typed gives delta
    // 50, whereas reading it afterwards would give 0.
    const int delta = step - Fader(c)->Step();
    ShowDelay(c, step);
    Record(c).SetDelay(step);
    ApplyToGroup(c, step, delta);
    RedrawGraph();
}

void CDelayPage::ApplyToGroup(int c, int step, int delta)
{
    // Each group member's new step comes from MemberStep using the row's group rule, the edited
    // step, its delta, the member's own current delay and kMax; the result is written to both the
    // member's record and its controls.
    for (int member : GroupMembers(c))
        SetChannelDelay(member,
                        MemberStep(Row().groupRule, step, delta, Record(member).Delay(), kMax));
}

void CDelayPage::SetChannelDelay(int c, int step)
{
    Record(c).SetDelay(step);
    ShowDelay(c, step);
}

void CDelayPage::OnTemperature()
{
    const int t = m_temperatureSpin->GetPos();
    // The edits are converted first, then the data takes the value, and only then is the system
    // item holding the temperature queued for sending.
    ShowTemperature(t);
    Panel().Data().SetTemperature(t);
    // Only while connected: the panel's logic queues nothing otherwise.
    Panel().Logic().SendDeviceSetting(kDelayUnitItem);
}

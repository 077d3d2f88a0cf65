/*
 * Builds one column per channel: a fader, a dB edit and the group buttons. It keeps these in step
 * with the channel's record. Load copies each record's gain into its fader and edit, and each
 * button's pressed look from the panel's groups. A fader move or a typed value goes to the other
 * control, the record and the group members under the row's rule, then redraws the graph.
 */
#include "editors/GainPage.h"

#include "app/DevicePanel.h"
#include "app/EditorRequest.h"
#include "controls/NumEdit.h"
#include "editors/Fader.h"
#include "editors/GroupButton.h"
#include "editors/GroupEdit.h"
#include "editors/PageLayout.h"
#include "model/Audio_Channel.h"
#include "model/DataDefine.h"

using namespace PageLayout;

namespace {

// Top step of both the fader and the edit; both take steps 0 to kMax.
constexpr int kMax = kGainStepMax;
// One channel column (pixels inside its box).
constexpr int kColumnWidth = 84;
constexpr int kFaderWidth = 18;
constexpr int kFaderHeight = 210;
constexpr int kEditTop = kCaptionTop + kFaderHeight + 8;
constexpr int kEditWidth = 50;
constexpr int kButtonsTop = kEditTop + kRowHeight + 10;
constexpr int kButtonWidth = 70;
constexpr int kButtonPitch = kRowHeight + 4;

// The buttons start below the edit, and at least one button pitch is kept, so a row with no group
// buttons still gets the space of one.
int ColumnHeight(int groupButtons)
{
    return kButtonsTop + std::max(groupButtons, 1) * kButtonPitch + 4;
}

QColor ColourOf(const GroupColour& colour)
{
    return QColor(colour.red, colour.green, colour.blue);
}

} // namespace

// m_columns is sized from row.channels before BuildColumn indexes it by channel, so Channels()
// must not exceed that count.
CGainPage::CGainPage(CDevicePanel& panel, EditorRequest& request, const EditorPageRow& row,
                     QWidget* parent)
    : CEditorPage(panel, request, row, parent), m_columns(static_cast<size_t>(row.channels))
{
    setFont(PageFont());
    for (int c = 0; c < Channels(); ++c)
        BuildColumn(c);
    setFixedSize(Width(Channels(), kMargin, kColumnWidth),
                 kMargin + ColumnHeight(row.groupButtons) + kMargin);
    WatchChannelPresses();
}

void CGainPage::BuildColumn(int c)
{
    const QRect box = Column(c, kMargin, kMargin, kColumnWidth, ColumnHeight(Row().groupButtons));
    AddChannelBox(c, box);
    Controls& column = m_columns[static_cast<size_t>(c)];

    column.fader = new CFader(kMax, this);
    // The fader is centred in the column: (84 - 18) / 2 = 33 pixels from the box's left.
    column.fader->setGeometry(box.left() + (kColumnWidth - kFaderWidth) / 2,
                              box.top() + kCaptionTop, kFaderWidth, kFaderHeight);
    CNumEdit* edit = new CNumEdit(this);
    column.edit = edit;
    // The thumb is accepted at the fader's own value, or at the top position only when the edit
    // also shows kMax.
    column.fader->SetThumbFilter([fader = column.fader, edit](int position) {
        return (position == kMax && edit->Value() == kMax) || position == fader->value();
    });
    connect(column.fader, &CFader::StepChanged, this,
            [this, c](int step, int delta) { OnFaderMoved(c, step, delta); });

    const int editLeft = box.left() + 8;
    edit->setGeometry(editLeft, box.top() + kEditTop, kEditWidth, kRowHeight);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edit->SetRange(0, kMax);
    edit->SetStepSize(0.1);
    edit->SetOffset(40.0);
    edit->SetKind(kNumLinear);
    connect(edit, &CNumEdit::Notified, this, [this, c] { OnGainTyped(c); });
    AddLabel(this, QStringLiteral("dB"),
             QRect(editLeft + kEditWidth + 4, box.top() + kEditTop, 20, kRowHeight));

    // Captions count from Group1. Each column holds four buttons, so groupButtons must stay at
    // most 4.
    for (int k = 0; k < Row().groupButtons; ++k) {
        auto* button = new CGroupButton(QStringLiteral("Group%1").arg(k + 1),
                                        ColourOf(Row().groupColours[static_cast<size_t>(k)]), this);
        button->setGeometry(box.left() + (kColumnWidth - kButtonWidth) / 2,
                            box.top() + kButtonsTop + k * kButtonPitch, kButtonWidth, kRowHeight);
        connect(button, &QAbstractButton::clicked, this, [this, c, k] { OnGroupButton(c, k); });
        column.groups[static_cast<size_t>(k)] = button;
    }
}

CFader* CGainPage::Fader(int c) const
{
    return c >= 0 && c < Channels() ? m_columns[static_cast<size_t>(c)].fader : nullptr;
}

CNumEdit* CGainPage::GainEdit(int c) const
{
    return c >= 0 && c < Channels() ? m_columns[static_cast<size_t>(c)].edit : nullptr;
}

// The group bound is the row's count, so slots past it are never returned.
CGroupButton* CGainPage::GroupButton(int c, int group) const
{
    if (c < 0 || c >= Channels() || group < 0 || group >= Row().groupButtons) return nullptr;
    return m_columns[static_cast<size_t>(c)].groups[static_cast<size_t>(group)];
}

void CGainPage::Load()
{
    for (int c = 0; c < Channels(); ++c) {
        const int gain = Record(c).Gain();
        Fader(c)->SetStep(gain);
        GainEdit(c)->SetValue(gain);
        ShowGroupButtons(c);
    }
    HighlightChannel(Request().m_nChannel);
}

void CGainPage::OnFaderMoved(int c, int step, int delta)
{
    GainEdit(c)->SetValue(step);
    Record(c).SetGain(step);
    ApplyToGroup(c, step, delta);
    RedrawGraph();
}

void CGainPage::OnGainTyped(int c)
{
    const int step = GainEdit(c)->GetValue();
    // The delta is taken before the fader moves. With the fader at 100 and 130 typed, it is 30,
    // and members under the same-movement rule add 30 to their own steps.
    const int delta = step - Fader(c)->Step();
    Fader(c)->SetStep(step);
    Record(c).SetGain(step);
    ApplyToGroup(c, step, delta);
    RedrawGraph();
}

void CGainPage::ApplyToGroup(int c, int step, int delta)
{
    // Each member's step comes from its own current gain. Under the none rule it keeps that step,
    // which is still written back to its record and controls.
    for (int member : GroupMembers(c))
        SetChannelGain(member,
                       MemberStep(Row().groupRule, step, delta, Record(member).Gain(), kMax));
}

void CGainPage::SetChannelGain(int c, int step)
{
    Record(c).SetGain(step);
    Fader(c)->SetStep(step);
    GainEdit(c)->SetValue(step);
}

void CGainPage::OnGroupButton(int c, int group)
{
    // Membership is kept in the panel's groups for this side (input or output); the column's
    // buttons are then redrawn from them.
    ChannelGroups::Toggle(Panel().Groups(), Input(), group, c, Record(c));
    ShowGroupButtons(c);
}

void CGainPage::ShowGroupButtons(int c)
{
    for (int k = 0; k < Row().groupButtons; ++k)
        GroupButton(c, k)->SetPressed(ChannelGroups::IsMember(Panel().Groups(), Input(), k, c));
}

void CGainPage::OnChannelSelected(int c)
{
    // Focus moves to the edit only for rows that ask for it.
    if (Row().focusEditOnSelect) GainEdit(c)->setFocus();
}

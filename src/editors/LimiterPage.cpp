/*
 * Lays out side labels and, per channel, an edit with its spin for each of threshold, attack and
 * release. It moves values between those controls and the channel's output record. Load shows
 * every field held to its spin range and writes the release text. A change from a spin or its edit
 * goes to the record and to every group member with the same step. It also rewrites the release
 * text, unless the change was to the threshold.
 */
#include "editors/LimiterPage.h"

#include "app/DevicePanel.h"
#include "app/EditorRequest.h"
#include "controls/NumEdit.h"
#include "controls/NumSpin.h"
#include "editors/PageLayout.h"
#include "model/Audio_OutData.h"
#include "model/DataDefine.h"
#include "model/NumScale.h"

#include <QString>

#include <algorithm>
#include <cstdio>

using namespace PageLayout;

namespace {

// One field of a column: its side label, edit kind, top spin step, edit step size, unit and edit
// width in pixels.
struct FieldRow
{
    const char* sideLabel; // at the left of the page
    int kind;
    int maximum;
    double stepSize;
    const char* unit; // beside the spin
    int editWidth;
};
// The order matches the Field enum, because BuildColumn casts the row index to Field. The release
// has no unit and uses a text kind that the page writes.
constexpr std::array<FieldRow, 3> kFields{{
    {.sideLabel = "Threshold",
     .kind = kNumSigned,
     .maximum = kThresholdStepMax,
     .stepSize = 0.1,
     .unit = "dBu",
     .editWidth = 48},
    {.sideLabel = "Attack",
     .kind = kNumAttack,
     .maximum = kAttackStepMax,
     .stepSize = 0,
     .unit = "Ms",
     .editWidth = 48},
    {.sideLabel = "Release ",
     .kind = kNumOwnerText,
     .maximum = kReleaseStepMax,
     .stepSize = 0,
     .unit = "",
     .editWidth = 80},
}};

// The multiple N for each release step 0 to 5.
constexpr std::array<int, 6> kReleaseMultiples{2, 4, 6, 8, 16, 32};

// The tooltip of a field that shows a value held to its range.
QString HeldValueNote(int step, int maximum)
{
    return QStringLiteral("Outside the range: the value kept for the processor is step %1,\n"
                          "this field takes steps 0 to %2. It is shown held to the range;\n"
                          "nothing is sent until it is changed here.")
        .arg(step)
        .arg(maximum);
}

constexpr int kSideWidth = 64;
// Columns start to the right of the side labels: kMargin + 64 + 4.
constexpr int kColumnsLeft = kMargin + kSideWidth + 4;
constexpr int kColumnWidth = 108;
constexpr int kFieldPitch = kRowHeight + 10;
constexpr int kColumnHeight = kCaptionTop + 3 * kFieldPitch;

} // namespace

// N comes from the release step, and the attack value from the leading number of the attack edit's
// text. Release step 1 with the attack shown as 10.0 at a fine step gives 4 times 10.0, written 4X
// (40.0ms). Above kAttackFineStepMax, the attack is cut to a whole number before multiplying, so
// 12.5 gives 48.
std::string CLimiterPage::ReleaseText(int release, std::string_view attackText, int attackStep,
                                      bool withoutBlank)
{
    if (release < 0 || release >= static_cast<int>(kReleaseMultiples.size())) return {};
    const int n = kReleaseMultiples[static_cast<size_t>(release)];
    const double shown = NumLeadingNumber(attackText);
    char product[32];
    if (attackStep > kAttackFineStepMax)
        std::snprintf(product, sizeof product, "%d", static_cast<int>(shown) * n);
    else
        std::snprintf(product, sizeof product, "%0.1f", shown * n);
    return std::to_string(n) + (withoutBlank ? "X(" : "X (") + product + "ms)";
}

CLimiterPage::CLimiterPage(CDevicePanel& panel, EditorRequest& request, const EditorPageRow& row,
                           QWidget* parent)
    : CEditorPage(panel, request, row, parent), m_columns(static_cast<size_t>(row.channels))
{
    setFont(PageFont());
    // One side label per field, level with that field's row in every column.
    for (int f = 0; f < 3; ++f)
        AddLabel(this, QString::fromLatin1(kFields[static_cast<size_t>(f)].sideLabel),
                 QRect(kMargin, kMargin + kCaptionTop + f * kFieldPitch, kSideWidth, kRowHeight));
    for (int c = 0; c < Channels(); ++c)
        BuildColumn(c);
    setFixedSize(Width(Channels(), kColumnsLeft, kColumnWidth), kMargin + kColumnHeight + kMargin);
    WatchChannelPresses();
}

void CLimiterPage::BuildColumn(int c)
{
    const QRect box = Column(c, kColumnsLeft, kMargin, kColumnWidth, kColumnHeight);
    AddChannelBox(c, box);
    Controls& column = m_columns[static_cast<size_t>(c)];
    for (int f = 0; f < 3; ++f) {
        const FieldRow& row = kFields[static_cast<size_t>(f)];
        const int top = box.top() + kCaptionTop + f * kFieldPitch;
        const int left = box.left() + 6;
        auto* edit = new CNumEdit(this);
        edit->setGeometry(left, top, row.editWidth, kRowHeight);
        edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (row.kind == kNumOwnerText) edit->setReadOnly(true); // the page writes the release
        auto* spin = new CNumSpin(this);
        spin->setGeometry(left + row.editWidth + 1, top, kSpinWidth, kRowHeight);
        // The spin and the edit are paired; OnFieldChanged reads the value back from the spin.
        spin->SetBuddy(edit);
        // The range and step size first: the kind writes the first text from them (the
        // threshold's step 0 reads -20.0 only once the range is known).
        spin->SetRange(0, row.maximum);
        edit->SetStepSize(row.stepSize);
        edit->SetKind(row.kind);
        // The release has an empty unit, so it gets no label.
        if (*row.unit)
            AddLabel(this, QString::fromLatin1(row.unit),
                     QRect(spin->geometry().right() + 4, top, 26, kRowHeight));
        const Field field = static_cast<Field>(f);
        // The spin and the edit both call OnFieldChanged, which reads the spin's position.
        connect(spin, &CNumSpin::Notified, this, [this, c, field] { OnFieldChanged(c, field); });
        connect(edit, &CNumEdit::Notified, this, [this, c, field] { OnFieldChanged(c, field); });
        column.edits[static_cast<size_t>(f)] = edit;
        column.spins[static_cast<size_t>(f)] = spin;
    }
}

CNumEdit* CLimiterPage::Edit(int c, Field field) const
{
    // An out-of-range channel or field yields nullptr.
    if (c < 0 || c >= Channels() || field < threshold || field > release) return nullptr;
    return m_columns[static_cast<size_t>(c)].edits[static_cast<size_t>(field)];
}

CNumSpin* CLimiterPage::Spin(int c, Field field) const
{
    if (c < 0 || c >= Channels() || field < threshold || field > release) return nullptr;
    return m_columns[static_cast<size_t>(c)].spins[static_cast<size_t>(field)];
}

void CLimiterPage::Load()
{
    for (int c = 0; c < Channels(); ++c) {
        for (Field field : {threshold, attack, release})
            ShowField(c, field, FieldValue(c, field));
        // Written after all three fields are shown, because the text reads the attack edit and
        // both spins.
        WriteReleaseText(c);
    }
    HighlightChannel(Request().m_nChannel);
}

int CLimiterPage::FieldValue(int c, Field field) const
{
    const CAudio_OutData& record = OutRecord(c);
    switch (field) {
    case threshold:
        return record.LimThreshold();
    case attack:
        return record.LimAttack();
    case release:
        return record.LimRelease();
    }
    // Reached only by a value outside the enum.
    return 0;
}

void CLimiterPage::SetFieldValue(int c, Field field, int step)
{
    CAudio_OutData& record = OutRecord(c);
    switch (field) {
    case threshold:
        record.SetLimThreshold(step);
        break;
    case attack:
        record.SetLimAttack(step);
        break;
    case release:
        record.SetLimRelease(step);
        break;
    }
}

void CLimiterPage::ShowField(int c, Field field, int step)
{
    CNumSpin* spin = Spin(c, field);
    int minimum = 0, maximum = 0;
    spin->GetRange(minimum, maximum);
    // A value the spin cannot hold (from a file or a processor) is shown held to the range and
    // marked as such; the record keeps it and nothing is sent until the operator changes it.
    const int shown = std::clamp(step, minimum, maximum);
    spin->SetPos(shown);
    // With a range of 0 to max, a step of max + 5 shows max, with the tooltip naming the step. A
    // step inside the range clears the mark with an empty note.
    Edit(c, field)->MarkHeldValue(shown == step ? QString() : HeldValueNote(step, maximum));
}

void CLimiterPage::OnFieldChanged(int c, Field field)
{
    // The step is the spin's position. ShowField then clears any held mark when that step lies in
    // the spin's range.
    const int step = Spin(c, field)->GetPos();
    SetFieldValue(c, field, step);
    ShowField(c, field, step);
    // Only attack and release enter the release text.
    if (field != threshold) WriteReleaseText(c);
    // Members take the same step; this page does not go through the row's group rule.
    for (int member : GroupMembers(c)) {
        SetFieldValue(member, field, step);
        ShowField(member, field, step);
        if (field != threshold) WriteReleaseText(member);
    }
}

void CLimiterPage::WriteReleaseText(int c)
{
    // From what the attack and release fields show: a value held to its range is written as
    // shown.
    const std::string text =
        ReleaseText(Spin(c, release)->Position(), Edit(c, attack)->text().toStdString(),
                    Spin(c, attack)->Position(), Row().releaseWithoutBlank);
    // The release edit is read-only, so only this method writes its text.
    Edit(c, release)->setText(QString::fromStdString(text));
}

/*
 * Builds the mixer page as a row of channel columns, each holding up to four source check boxes
 * placed on the shared page grid. Load copies each output record's source bits into the boxes with
 * their signals blocked. A click goes the other way: it sets or clears one bit, then asks the
 * panel to show that output's routing.
 */
#include "editors/MixerPage.h"

#include "app/DevicePanel.h"
#include "app/EditorRequest.h"
#include "editors/PageLayout.h"
#include "model/Audio_OutData.h"

#include <QCheckBox>
#include <QSignalBlocker>

using namespace PageLayout;

namespace {

constexpr int kColumnWidth = 72;
// One check box row plus 2 px between rows, so 24 px.
constexpr int kBoxPitch = kRowHeight + 2;

int ColumnHeight(int sources)
{
    // The caption offset, one pitch per box and 6 px below the last box: four sources give 22 + 4
    // * 24 + 6 = 124.
    return kCaptionTop + sources * kBoxPitch + 6;
}

} // namespace

CMixerPage::CMixerPage(CDevicePanel& panel, EditorRequest& request, const EditorPageRow& row,
                       QWidget* parent)
    : CEditorPage(panel, request, row, parent), m_boxes(static_cast<size_t>(row.channels))
{
    setFont(PageFont());
    // No more than four rows are made, since each column's array holds four pointers. Slots for
    // rows that are not made stay null from the vector's value-initialisation, and SourceBox and
    // Load rely on that.
    const int sources = std::min(row.sources, 4);
    for (int c = 0; c < Channels(); ++c) {
        const QRect box = Column(c, kMargin, kMargin, kColumnWidth, ColumnHeight(sources));
        AddChannelBox(c, box);
        for (int k = 0; k < sources; ++k) {
            auto* check = new QCheckBox(ChannelCaption(true, k), this);
            check->setGeometry(box.left() + 12, box.top() + kCaptionTop + k * kBoxPitch,
                               kColumnWidth - 18, kRowHeight);
            connect(check, &QCheckBox::clicked, this,
                    [this, c, k](bool checked) { OnSourceClicked(c, k, checked); });
            m_boxes[static_cast<size_t>(c)][static_cast<size_t>(k)] = check;
        }
    }
    setFixedSize(Width(Channels(), kMargin, kColumnWidth),
                 kMargin + ColumnHeight(sources) + kMargin);
    WatchChannelPresses();
}

QCheckBox* CMixerPage::SourceBox(int output, int input) const
{
    if (output < 0 || output >= Channels() || input < 0 || input >= 4) return nullptr;
    return m_boxes[static_cast<size_t>(output)][static_cast<size_t>(input)];
}

void CMixerPage::Load()
{
    for (int c = 0; c < Channels(); ++c) {
        for (int k = 0; k < 4; ++k) {
            if (QCheckBox* check = SourceBox(c, k)) {
                const QSignalBlocker quiet(check);
                check->setChecked(OutRecord(c).Source(k));
            }
        }
    }
    HighlightChannel(Request().m_nChannel);
}

void CMixerPage::OnSourceClicked(int output, int input, bool checked)
{
    CAudio_OutData& record = OutRecord(output);
    const int bit = 1 << input;
    // Example: bits 0101 with input 1 checked give 0111; clearing input 2 instead gives 0001.
    record.SetSources(checked ? record.Sources() | bit : record.Sources() & ~bit);
    Panel().ShowRouting(output);
}

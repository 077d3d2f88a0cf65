/*
 * Provides the base every editor page builds on: one group box per channel, selection of a channel
 * by a left press inside its box, and highlighting of the selected box's caption. Each channel
 * slot in m_boxes stays null until AddChannelBox fills it. The event filter on the page and its
 * children turns a press into SelectChannel. SelectChannel writes the channel into the request,
 * highlights it and then calls the virtual OnChannelSelected hook. Records are fetched from the
 * panel's data on each call, by the row's side.
 */
#include "editors/EditorPage.h"

#include "app/DevicePanel.h"
#include "app/EditorRequest.h"
#include "controls/SxGroupBox.h"
#include "model/Audio_Data.h"

#include <QMouseEvent>

// m_boxes gets one null slot per channel of the row, so ChannelBox and eventFilter see null for
// any channel whose box was never added.
CEditorPage::CEditorPage(CDevicePanel& panel, EditorRequest& request, const EditorPageRow& row,
                         QWidget* parent)
    : QWidget(parent), m_panel(panel), m_request(request), m_row(row),
      m_boxes(static_cast<size_t>(row.channels), nullptr)
{}

void CEditorPage::OnSectionDragged(int) {}

void CEditorPage::OnChannelSelected(int) {}

QString CEditorPage::ChannelCaption(bool input, int channel)
{
    // Inputs are lettered from A and outputs numbered from 1, so channel 2 gives "CH_C" on an
    // input page and "CH_3" on an output page.
    return input ? QStringLiteral("CH_%1").arg(QChar('A' + channel))
                 : QStringLiteral("CH_%1").arg(channel + 1);
}

CSxGroupBox* CEditorPage::AddChannelBox(int channel, const QRect& place)
{
    if (channel < 0 || channel >= Channels()) return nullptr;
    auto* box = new CSxGroupBox(ChannelCaption(Input(), channel), this);
    box->setGeometry(place);
    box->lower(); // the channel's controls stand over its box
    m_boxes[static_cast<size_t>(channel)] = box;
    return box;
}

CSxGroupBox* CEditorPage::ChannelBox(int channel) const
{
    return channel >= 0 && channel < Channels() ? m_boxes[static_cast<size_t>(channel)] : nullptr;
}

void CEditorPage::WatchChannelPresses()
{
    installEventFilter(this);
    // Only children that already exist get the filter, so controls created after this call never
    // trigger selection.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool CEditorPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::LeftButton) {
            // The press arrives in the watched widget's local coordinates, so its global position
            // is mapped into page coordinates, where the boxes' geometry lives; the first box
            // containing it wins.
            const QPoint at = mapFromGlobal(press->globalPosition().toPoint());
            for (int c = 0; c < Channels(); ++c) {
                CSxGroupBox* box = ChannelBox(c);
                if (box && box->geometry().contains(at)) {
                    SelectChannel(c);
                    break;
                }
            }
        }
    }
    // The press is never consumed, so the control under the mouse still receives it.
    return QWidget::eventFilter(watched, event);
}

void CEditorPage::SelectChannel(int channel)
{
    if (channel < 0 || channel >= Channels()) return;
    // Returns early only when both the highlight and the request already name this channel; if the
    // request was changed elsewhere, the page still re-highlights and notifies.
    if (channel == m_nHighlighted && channel == m_request.m_nChannel) return;
    m_request.m_nChannel = channel;
    HighlightChannel(channel);
    OnChannelSelected(channel);
}

void CEditorPage::HighlightChannel(int channel)
{
    // Before anything is highlighted m_nHighlighted is -1, so there is no previous box and nothing
    // is reset.
    if (CSxGroupBox* previous = ChannelBox(m_nHighlighted); previous && m_nHighlighted != channel)
        previous->SetTextColor(Qt::black);
    m_nHighlighted = channel;
    if (CSxGroupBox* box = ChannelBox(channel)) {
        const CurveColour colour = Record(channel).CurveColourOf();
        box->SetTextColor(QColor(colour.red, colour.green, colour.blue));
    }
}

CAudio_Channel& CEditorPage::Record(int channel) const
{
    if (Input()) return InRecord(channel);
    return OutRecord(channel);
}

CAudio_InData& CEditorPage::InRecord(int channel) const
{
    return m_panel.Data().Input(channel);
}

CAudio_OutData& CEditorPage::OutRecord(int channel) const
{
    return m_panel.Data().Output(channel);
}

std::vector<int> CEditorPage::GroupMembers(int channel) const
{
    return ChannelGroups::OtherMembers(m_panel.Groups(), Input(), channel);
}

void CEditorPage::RedrawGraph() const
{
    m_panel.RedrawGraph();
}

// ---- a page of channel boxes only -------------------------------------------------------------

namespace {
constexpr int kBoxWidth = 90;
constexpr int kBoxHeight = 260;
constexpr int kBoxGap = 6;
constexpr int kMargin = 8;
} // namespace

CChannelBoxesPage::CChannelBoxesPage(CDevicePanel& panel, EditorRequest& request,
                                     const EditorPageRow& row, QWidget* parent)
    : CEditorPage(panel, request, row, parent)
{
    for (int c = 0; c < Channels(); ++c)
        AddChannelBox(c,
                      QRect(kMargin + c * (kBoxWidth + kBoxGap), kMargin, kBoxWidth, kBoxHeight));
    // For 4 channels the width is 2*8 + 4*96 - 6 = 394 and the height is 16 + 260 = 276, with the
    // last gap dropped.
    setFixedSize(2 * kMargin + Channels() * (kBoxWidth + kBoxGap) - kBoxGap,
                 2 * kMargin + kBoxHeight);
    WatchChannelPresses();
}

void CChannelBoxesPage::Load()
{
    // With no controls to fill, loading only highlights the request's channel.
    HighlightChannel(Request().m_nChannel);
}

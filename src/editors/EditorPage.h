#pragma once
#include "editors/EditorTable.h"

#include <QWidget>

#include <vector>

class CAudio_Channel;
class CAudio_InData;
class CAudio_OutData;
class CDevicePanel;
class CSxGroupBox;
struct EditorRequest;

// What every page of an editor window shares: the panel's records, request, graph and groups,
// one group box per channel, and the channel selection by a press inside a channel's box.
// A page holds no values between handlers: every handler starts from the records.
class CEditorPage : public QWidget
{
    Q_OBJECT
public:
    CEditorPage(CDevicePanel& panel, EditorRequest& request, const EditorPageRow& row,
                QWidget* parent = nullptr);

    const EditorPageRow& Row() const { return m_row; }
    // Every control from the records, for all channels; the request's channel highlighted.
    virtual void Load() = 0;
    // A section of the selected channel was dragged on the graph (the window owning the graph
    // passes the notice on).
    virtual void OnSectionDragged(int index);

    // Selects a channel as a press inside its box does; the selected channel again changes
    // nothing.
    void SelectChannel(int channel);
    int HighlightedChannel() const { return m_nHighlighted; }
    CSxGroupBox* ChannelBox(int channel) const;
    // "CH_A" ... for inputs, "CH_1" ... for outputs.
    static QString ChannelCaption(bool input, int channel);

protected:
    // The group box of a channel at its place on the page (pixels), captioned with its name.
    CSxGroupBox* AddChannelBox(int channel, const QRect& place);
    // Once every control exists: presses inside a channel's box are seen before the control
    // under the mouse gets them.
    void WatchChannelPresses();
    // The box of this channel captioned in the channel's curve colour, the previous one back
    // to the default colour.
    void HighlightChannel(int channel);
    // After the operator selected another channel (the request already points to it).
    virtual void OnChannelSelected(int channel);
    bool eventFilter(QObject* watched, QEvent* event) override;

    CDevicePanel& Panel() const { return m_panel; }
    EditorRequest& Request() const { return m_request; }
    bool Input() const { return m_row.input; }
    int Channels() const { return m_row.channels; }
    CAudio_Channel& Record(int channel) const;
    CAudio_InData& InRecord(int channel) const;
    CAudio_OutData& OutRecord(int channel) const;
    // The other channels of the channel's group, which an edit of it reaches.
    std::vector<int> GroupMembers(int channel) const;
    void RedrawGraph() const;

private:
    CDevicePanel& m_panel;
    EditorRequest& m_request;
    const EditorPageRow& m_row;
    std::vector<CSxGroupBox*> m_boxes;
    int m_nHighlighted = -1;
};

// A page whose controls are not built yet: only the channels' group boxes.
class CChannelBoxesPage : public CEditorPage
{
    Q_OBJECT
public:
    CChannelBoxesPage(CDevicePanel& panel, EditorRequest& request, const EditorPageRow& row,
                      QWidget* parent = nullptr);
    void Load() override;
};

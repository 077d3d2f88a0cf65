#include "editors/EqualiserWindow.h"

#include "app/DevicePanel.h"
#include "app/EditorRequest.h"
#include "editors/EQDlg.h"
#include "model/Audio_Data.h"
#include "platform/DialogTemplate.h"
#include "response/Filter.h"
#include "response/graph/FStatic.h"

#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>

namespace {
// The page stands below the tabs.
constexpr int kTabHeight = 22;
} // namespace

CEqualiserWindow::CEqualiserWindow(CDevicePanel& panel, const EditorWindowRow& row,
                                   EditorRequest& request)
    : CEditorWindow(panel, row, request)
{
    m_tabs = new QTabBar(this);
    m_tabs->setDrawBase(true);
    if (row.input && row.channels == 2) SetControlId(m_tabs, IDC_TABS);
    for (int c = 0; c < row.channels; ++c)
        m_tabs->addTab(CEditorPage::ChannelCaption(row.input, c));
    m_page = new CEQDlg(panel, request, *row.pages[0], this);
    m_page->move(0, kTabHeight + 2);
    const int width = std::max(m_page->width(), m_tabs->sizeHint().width());
    m_tabs->setGeometry(0, 0, width, kTabHeight);
    setFixedSize(width, m_page->height() + kTabHeight + 2);
    connect(m_tabs, &QTabBar::currentChanged, this, &CEqualiserWindow::OnTabChanged);
}

int CEqualiserWindow::GraphModeOfSide() const
{
    return Row().input ? CFStatic::inputEq : CFStatic::outputEq;
}

void CEqualiserWindow::ShowEditor()
{
    const int channel = std::clamp(Request().m_nChannel, 0, Row().channels - 1);
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(channel);
    }
    TakeGraph(GraphModeOfSide());
    m_page->Load();
    SetDeviceCaption();
}

void CEqualiserWindow::OnTabChanged(int index)
{
    if (index < 0) return;
    // The tab is the channel: the request's channel and page both follow it.
    Request().m_nChannel = index;
    Request().m_nPage = index;
    Panel().LampsFromOverlay(Row().slot);
    TakeGraph(GraphModeOfSide());
    m_page->Load();
}

void CEqualiserWindow::OnSectionDragged(int band)
{
    m_page->OnSectionDragged(band);
}

void ShootEqualiserWindow(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot)
{
    // Output CH2 with a peaking band at +6 dB and a low shelf at -4.5 dB beside the flat ones.
    constexpr int kChannel = 1;
    CAudio_OutData& output = panel.Data().Output(kChannel);
    CFilter& shelf = output.Band(0);
    shelf.SetType(CFilter::lowShelf);
    shelf.SetSlope(1);
    shelf.SetFreq(120);
    shelf.SetGainStep(255);
    CFilter& peak = output.Band(1);
    peak.SetFreq(250);
    peak.SetBandwidthStep(95);
    peak.SetGainStep(360);
    CFilter& presence = output.Band(4);
    presence.SetFreq(6000);
    presence.SetBandwidthStep(40);
    presence.SetGainStep(330);
    panel.OpenEditor(EditorSlot::outputEq, false, kChannel, kChannel);
    IPanelEditor* editor = panel.Editor(EditorSlot::outputEq);
    if (!editor) return;
    shoot(editor->Window(), QStringLiteral("editor-%1-output-eq").arg(suffix));
    shoot(&panel, QStringLiteral("editor-%1-output-eq-graph").arg(suffix));
    panel.OpenEditor(EditorSlot::inputEq, true, 0, 0);
    if (IPanelEditor* input = panel.Editor(EditorSlot::inputEq)) {
        shoot(input->Window(), QStringLiteral("editor-%1-input-eq").arg(suffix));
        input->Close();
    }
}

/*
 * Builds the crossover window around one crossover page made from the window's own row, and hands
 * showing and graph drags to that page. When the window is shown, the page is loaded first, and
 * the output it then reports as selected drives both the panel's lamps and the graph. After that,
 * the window takes the graph into its crossover view. ShootCrossoverWindow gives the first two
 * outputs example filters, opens the crossover editor, captures the window and then the whole
 * panel, and closes the editor again.
 */
#include "editors/CrossoverWindow.h"

#include "app/DevicePanel.h"
#include "app/EditorRequest.h"
#include "editors/CrossoverPage.h"
#include "model/Audio_Data.h"
#include "response/Filter.h"
#include "response/graph/FStatic.h"

CCrossoverWindow::CCrossoverWindow(CDevicePanel& panel, const EditorWindowRow& row,
                                   EditorRequest& request)
    : CEditorWindow(panel, row, request), m_pageRow{.kind = EditorPageKind::crossover,
                                                    .className = row.className,
                                                    .dialog = row.dialog,
                                                    .tab = "",
                                                    .input = false,
                                                    .channels = row.channels}
{
    // The page is a child of the window, and the window fixes its own size to whatever size the
    // page has once its constructor has finished.
    m_page = new CCrossoverPage(panel, request, m_pageRow, this);
    setFixedSize(m_page->size());
}

CCrossoverWindow::~CCrossoverWindow() = default;

void CCrossoverWindow::ShowEditor()
{
    // Load highlights the request's output, so SelectedChannel is read only after it; the graph
    // and lamps then follow that loaded selection.
    m_page->Load();
    const int channel = m_page->SelectedChannel();
    Panel().LampsFromOverlay(Row().slot);
    if (CFStatic* graph = Graph()) graph->SelectOutput(channel);
    TakeGraph(CFStatic::crossover);
    SetDeviceCaption();
}

void CCrossoverWindow::OnSectionDragged(int index)
{
    m_page->OnSectionDragged(index);
}

void ShootCrossoverWindow(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot)
{
    // CH1 as a mid-range between 200 Hz and 8 kHz (24 dB Linkwitz-Riley), CH2 as a sub below
    // 120 Hz (Bessel), the others full range.
    CAudio_OutData& mid = panel.Data().Output(0);
    mid.HighPass().SetFreq(200);
    mid.HighPass().SetFamily(CFilter::linkwitzRiley);
    mid.HighPass().SetSlope(2);
    mid.LowPass().SetFreq(8000);
    mid.LowPass().SetFamily(CFilter::linkwitzRiley);
    mid.LowPass().SetSlope(2);
    CAudio_OutData& sub = panel.Data().Output(1);
    sub.LowPass().SetFreq(120);
    sub.LowPass().SetFamily(CFilter::bessel);
    sub.LowPass().SetSlope(3);
    // The editor is looked up after opening; if the panel has none in the crossover slot, nothing
    // is captured and there is nothing to close.
    panel.OpenEditor(EditorSlot::xover, false, 0, 0);
    IPanelEditor* editor = panel.Editor(EditorSlot::xover);
    if (!editor) return;
    // First the editor window alone, then the panel, whose graph now shows the crossover view set
    // up by ShowEditor.
    shoot(editor->Window(), QStringLiteral("editor-%1-xover").arg(suffix));
    shoot(&panel, QStringLiteral("editor-%1-xover-graph").arg(suffix));
    editor->Close();
}

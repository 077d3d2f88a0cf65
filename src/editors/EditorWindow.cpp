#include "editors/EditorWindow.h"

#include "app/DevicePanel.h"
#include "app/EditorRequest.h"
#include "platform/DialogKeys.h"
#include "response/graph/FStatic.h"

#include <QKeyEvent>
#include <QPointer>

CEditorWindow::CEditorWindow(CDevicePanel& panel, const EditorWindowRow& row,
                             EditorRequest& request)
    : QDialog(&panel), m_panel(panel), m_row(row), m_request(&request)
{
    setWindowTitle(
        QString::fromUtf8(row.caption.data(), static_cast<qsizetype>(row.caption.size())));
    setObjectName(
        QString::fromUtf8(row.className.data(), static_cast<qsizetype>(row.className.size())));
    setModal(false);
}

CEditorWindow::~CEditorWindow()
{
    if (m_bOwnsGraph) ReleaseGraph();
}

void CEditorWindow::TakeRequest(EditorRequest& request)
{
    m_request = &request;
    ShowEditor();
}

void CEditorWindow::Close()
{
    if (UsesGraph())
        HideEditor();
    else
        hide(); // the panel destroys the window right after
}

void CEditorWindow::HideEditor()
{
    if (UsesGraph()) ReleaseGraph();
    hide();
}

CFStatic* CEditorWindow::Graph() const
{
    return m_panel.Graph();
}

void CEditorWindow::TakeGraph(int mode)
{
    CFStatic* graph = Graph();
    if (!graph) return;
    graph->SetMode(mode);
    // The graph outlives the window only when the window releases it first (the destructor
    // does); the pointer guard keeps a late notice harmless all the same.
    graph->SetOwner([window = QPointer<CEditorWindow>(this)](int index) {
        if (window) window->OnSectionDragged(index);
    });
    m_bOwnsGraph = true;
}

void CEditorWindow::ReleaseGraph()
{
    if (CFStatic* graph = Graph(); graph && m_bOwnsGraph) {
        graph->SetMode(CFStatic::overview);
        graph->SetOwner({});
        graph->Redraw();
    }
    m_bOwnsGraph = false;
    m_panel.LampsFromShown();
}

void CEditorWindow::OnSectionDragged(int) {}

void CEditorWindow::SetDeviceCaption()
{
    setWindowTitle(QStringLiteral("Device:") + QString::fromStdString(Request().m_strDevice));
}

void CEditorWindow::showEvent(QShowEvent* event)
{
    // Placed once, on the first initialisation, without resizing.
    if (!m_bPlaced) {
        move(m_row.x, m_row.y);
        m_bPlaced = true;
    }
    QDialog::showEvent(event);
}

void CEditorWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape never close an editor.
    if (!KeepOpenOnEnterOrEscape(*this, *event)) QDialog::keyPressEvent(event);
}

void CEditorWindow::reject()
{
    // Escape reaches a dialog as a rejection too; an editor ignores it.
}

void CEditorWindow::closeEvent(QCloseEvent* event)
{
    // The close box destroys the window: the graph goes back to the panel first, and the
    // panel forgets the object once this event is over.
    if (UsesGraph()) ReleaseGraph();
    // Not the dialog's own close handling: it would reject, which an editor ignores.
    event->accept();
    QMetaObject::invokeMethod(
        &m_panel,
        [panel = QPointer<CDevicePanel>(&m_panel), slot = m_row.slot,
         editor = static_cast<const IPanelEditor*>(this)] {
            if (panel) panel->ForgetEditor(slot, editor);
        },
        Qt::QueuedConnection);
}

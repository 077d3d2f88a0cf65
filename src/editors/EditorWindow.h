#pragma once
#include "app/PanelEditor.h"
#include "editors/EditorTable.h"

#include <QDialog>

class CDevicePanel;
class CFStatic;
struct EditorRequest;

// What every editor window shares: the panel's request, the placement on first
// initialisation, the caption "Device:" + device text, Enter and Escape swallowed, the close
// box that destroys the window (the panel forgets it), and taking and releasing the graph for
// the equaliser and crossover windows (only one window owns the graph at a time).
class CEditorWindow : public QDialog, public IPanelEditor
{
    Q_OBJECT
public:
    CEditorWindow(CDevicePanel& panel, const EditorWindowRow& row, EditorRequest& request);
    ~CEditorWindow() override;

    // IPanelEditor.
    QWidget* Window() override { return this; }
    void TakeRequest(EditorRequest& request) override;
    void Close() override;
    bool DestroysOnClose() const override { return !UsesGraph(); }

    // Loads the shown page from the records for every channel, selects the request's channel
    // and page, sets the caption and takes the graph where the window uses it. The panel shows
    // the window afterwards, without activating it.
    virtual void ShowEditor() = 0;
    // Graph windows: releases the graph, restores the panel's lamps and hides the window.
    virtual void HideEditor();

    const EditorWindowRow& Row() const { return m_row; }
    bool UsesGraph() const { return m_row.kind != EditorWindowKind::tabbed; }
    bool OwnsGraph() const { return m_bOwnsGraph; }

protected:
    CDevicePanel& Panel() const { return m_panel; }
    EditorRequest& Request() const { return *m_request; }
    CFStatic* Graph() const;

    // Graph mode (1 input equaliser, 2 output equaliser, 3 crossover) and owner: the window
    // hears every drag through OnSectionDragged.
    void TakeGraph(int mode);
    // Mode 0 (the overview), no owner, the panel's lamps from the shown flags.
    void ReleaseGraph();
    virtual void OnSectionDragged(int index);
    void SetDeviceCaption();

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    CDevicePanel& m_panel;
    const EditorWindowRow& m_row;
    EditorRequest* m_request;
    bool m_bPlaced = false;
    bool m_bOwnsGraph = false;
};

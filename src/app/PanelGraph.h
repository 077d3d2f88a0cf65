#pragma once

class CAudio_Data;
class QWidget;

// The panel's response graph as the panel uses it: made as a control of the form, given the
// working set, set up once its place is known, redrawn on demand.
QWidget* MakePanelGraph(QWidget* parent);
void AttachPanelGraph(QWidget* graph, CAudio_Data& data);
void SetupPanelGraph(QWidget* graph);
void RedrawPanelGraph(QWidget* graph);

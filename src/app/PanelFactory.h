#pragma once
#include <QString>

class QWidget;

// The device panel of a model index (0 = 2 in/4 out ... 3 = 4 in/8 out), on a new document of
// its own, as the view of a panel window.
QWidget* CreatePanelView(int modelIndex, QWidget* parent);
// The panel class a model index names: "CQZ2_4View" ...
QString PanelViewClass(int modelIndex);

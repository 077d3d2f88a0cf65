#include "app/PanelGraph.h"

#include <QPainter>
#include <QWidget>

namespace {

// Stands in for the response graph until it is part of the program: the plot's black face.
class CGraphStandIn : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        p.setPen(QColor(100, 100, 100));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

QWidget* MakePanelGraph(QWidget* parent)
{
    return new CGraphStandIn(parent);
}

void AttachPanelGraph(QWidget*, CAudio_Data&) {}

void SetupPanelGraph(QWidget*) {}

void RedrawPanelGraph(QWidget* graph)
{
    if (graph) graph->update();
}

#pragma once
#include <QString>

#include <functional>

class QWidget;

// A registered document template: which resource (menu) its windows use and how its view is
// made. Every view made through it gets a document of its own.
class CDocTemplate
{
public:
    using ViewMaker = std::function<QWidget*(QWidget* parent)>;

    CDocTemplate(int resourceId, int modelIndex, QString viewClass, ViewMaker makeView)
        : m_nResourceId(resourceId), m_nModel(modelIndex), m_strViewClass(std::move(viewClass)),
          m_makeView(std::move(makeView))
    {}

    int ResourceId() const { return m_nResourceId; }
    int ModelIndex() const { return m_nModel; } // -1 for the start page
    const QString& ViewClass() const { return m_strViewClass; }
    QWidget* CreateView(QWidget* parent) const { return m_makeView(parent); }

private:
    int m_nResourceId;
    int m_nModel;
    QString m_strViewClass;
    ViewMaker m_makeView;
};

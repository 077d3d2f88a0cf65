#include "app/PanelFactory.h"

#include "app/PanelPlaceholder.h"
#include "device/PanelFamily.h"

QWidget* CreatePanelView(int modelIndex, QWidget* parent)
{
    return new CPanelPlaceholder(modelIndex, parent);
}

QString PanelViewClass(int modelIndex)
{
    const PanelFamily* family = FamilyOfModel(modelIndex);
    return family ? QString::fromLatin1(family->className.data(), family->className.size())
                  : QString();
}

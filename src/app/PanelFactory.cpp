/*
 * Maps a model index to its device panel view, built on the given parent, and to the panel class
 * name its family records.
 */
#include "app/PanelFactory.h"

#include "app/QZ2_4View.h"
#include "app/QZ2_6View.h"
#include "app/QZ3_6View.h"
#include "app/QZ4_8View.h"
#include "device/PanelFamily.h"

QWidget* CreatePanelView(int modelIndex, QWidget* parent)
{
    switch (modelIndex) {
    case CQZ2_4View::kModel:
        return new CQZ2_4View(parent);
    case CQZ2_6View::kModel:
        return new CQZ2_6View(parent);
    case CQZ3_6View::kModel:
        return new CQZ3_6View(parent);
    case CQZ4_8View::kModel:
        return new CQZ4_8View(parent);
    default:
        // An index no view class claims gives nullptr, so no panel is made.
        return nullptr;
    }
}

QString PanelViewClass(int modelIndex)
{
    const PanelFamily* family = FamilyOfModel(modelIndex);
    // No family gives an empty string; the name is copied with its explicit length, so it need not
    // end in a zero.
    return family ? QString::fromLatin1(family->className.data(), family->className.size())
                  : QString();
}

#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>

// The program's style with the standard icons the style would read from image files taken from
// the table vrk-bitmaps wrote while the program was built (platform/EmbeddedBitmap.h): the menu
// bar and every MDI child ask for them as they are built, and the first icon read from a file
// loads every image-format plugin. The pixels are the style's own. Right-to-left layouts and
// icons not in the table are asked of the style itself.
class CPrebuiltIconStyle : public QProxyStyle
{
public:
    explicit CPrebuiltIconStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

private:
    mutable QHash<int, QIcon> m_built;
};

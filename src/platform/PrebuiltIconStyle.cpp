#include "platform/PrebuiltIconStyle.h"

#include "platform/EmbeddedBitmap.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QStyleOption>

namespace {

// The icon with every size the table holds for it; a null icon when it holds none.
QIcon IconFromTable(int which)
{
    QIcon icon;
    for (const EmbeddedBitmap& entry : EmbeddedStyleIcons()) {
        if (entry.id != which) continue;
        const QImage image(entry.pixels, entry.width, entry.height, entry.width * 4,
                           QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

bool RightToLeft(const QStyleOption* option)
{
    return option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
}

} // namespace

CPrebuiltIconStyle::CPrebuiltIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon CPrebuiltIconStyle::standardIcon(StandardPixmap which, const QStyleOption* option,
                                       const QWidget* widget) const
{
    // The table was read left to right; mirrored icons come from the style.
    if (!RightToLeft(option)) {
        auto built = m_built.constFind(int(which));
        if (built == m_built.constEnd()) built = m_built.insert(int(which), IconFromTable(which));
        if (!built->isNull()) return *built;
    }
    return QProxyStyle::standardIcon(which, option, widget);
}

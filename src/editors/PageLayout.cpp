/*
 * Pixel arithmetic for the shared page grid, plus the pages' font and static-label helpers.
 */
#include "editors/PageLayout.h"

#include "platform/DialogTemplate.h"

#include <QLabel>

namespace PageLayout {

QRect Column(int index, int left, int top, int width, int height)
{
    return QRect(left + index * (width + kColumnGap), top, width, height);
}

int Width(int columns, int left, int width)
{
    // Every column adds its width plus a gap, then the last gap is taken back and a right margin
    // added: three 72-px columns from 8 give 8 + 234 - 6 + 8 = 244.
    return left + columns * (width + kColumnGap) - kColumnGap + kMargin;
}

QFont PageFont()
{
    return DialogFont("MS Sans Serif", 8);
}

QLabel* AddLabel(QWidget* page, const QString& text, const QRect& place, Qt::Alignment alignment)
{
    auto* label = new QLabel(text, page);
    label->setGeometry(place);
    label->setAlignment(alignment);
    return label;
}

} // namespace PageLayout

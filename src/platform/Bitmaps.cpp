#include "platform/Bitmaps.h"

#include "platform/EmbeddedBitmap.h"

#include <algorithm>

QImage BitmapImage(int id)
{
    const std::span<const EmbeddedBitmap> table = EmbeddedBitmaps();
    const auto found = std::lower_bound(
        table.begin(), table.end(), id,
        [](const EmbeddedBitmap& bitmap, int wanted) { return bitmap.id < wanted; });
    if (found == table.end() || found->id != id) return {};
    // The image reads the table in place; whoever paints on it gets a copy of their own.
    return QImage(found->pixels, found->width, found->height, found->width * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

QPixmap BitmapResource(int id)
{
    return QPixmap::fromImage(BitmapImage(id));
}

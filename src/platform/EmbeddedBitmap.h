#pragma once
#include <span>

// One of the program's bitmaps as drawn while the program was built (vrk-bitmaps writes the
// table): premultiplied ARGB pixels, one 32-bit word each in the machine's byte order, row after
// row without padding, the first byte on a word boundary.
struct EmbeddedBitmap
{
    int id;
    int width;
    int height;
    const unsigned char* pixels;
};

// The table, ordered by number.
std::span<const EmbeddedBitmap> EmbeddedBitmaps();

// The style's file-backed standard icons, read while the program was built: one entry for each
// size an icon has, the number being the icon's QStyle::StandardPixmap.
std::span<const EmbeddedBitmap> EmbeddedStyleIcons();

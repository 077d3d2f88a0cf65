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

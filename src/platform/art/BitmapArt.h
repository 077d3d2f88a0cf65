#pragma once
#include <QImage>

#include <vector>

// Our own drawings for the program's bitmap resources (see platform/Bitmaps.h for the numbers).
// The program does not draw them when it runs: vrk-bitmaps draws them while it is built, into
// the table platform/Bitmaps.cpp reads. Drawing them needs a QGuiApplication for the fonts.
std::vector<int> DrawnBitmapIds();
// A null image for a number that has no drawing.
QImage DrawBitmap(int id);

// The program's icon drawn at the given size (the icon file is made from it).
QImage AppIconImage(int size);

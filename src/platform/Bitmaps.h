#pragma once
#include <QImage>
#include <QPixmap>

// The program's bitmap resources:
//   206 skinned button pressed, 207 skinned button, 208 its mask (white = outside),
//   209 and 210 the 2 in/4 out and 4 in/8 out processors of the start page,
//   211 the copy arrow, 212 and 213 the labels under the processors, 214 the start page title.
// An unknown number gives a null pixmap, which controls treat as "no bitmap". They are our own
// drawings (platform/art), drawn while the program is built.
QPixmap BitmapResource(int id);
QImage BitmapImage(int id);

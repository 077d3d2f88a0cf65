#pragma once
#include <QString>

class QImage;

// Writes a picture as a PNG file, replaced whole or not at all: the picture is encoded in memory
// first, so a failure leaves an older file of that name as it was. False when it cannot.
bool SavePngWhole(const QImage& image, const QString& path);

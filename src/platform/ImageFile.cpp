/*
 * Encodes an image as PNG in memory, then hands the bytes to WriteFileAtomically. A null image or
 * a failed encoding returns false before any file is touched.
 */
#include "platform/ImageFile.h"

#include "model/SafeFile.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

bool SavePngWhole(const QImage& image, const QString& path)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    return WriteFileAtomically(QFile::encodeName(path).toStdString(), png.constData(),
                               static_cast<size_t>(png.size()))
        .ok;
}

/*
 * Drawing goes into an off-screen image whose painter is shifted by the rectangle's top-left, so
 * callers keep the target's coordinates, and the destructor ends that painter and copies the image
 * onto the target at the rectangle. Printers, empty rectangles and, in the background form, a
 * background of another size are drawn on directly through Painter().
 */
#include "response/graph/MemDC.h"

#include <QPagedPaintDevice>

#include <cstring>

bool CMemDC::IsPrinter(const QPainter& target)
{
    // A printer or a PDF file: both are paged devices, drawn on directly.
    return dynamic_cast<const QPagedPaintDevice*>(target.device()) != nullptr;
}

CMemDC::CMemDC(QPainter& target, const QRect& rect, const QColor& background, QImage* buffer)
    : m_target(target), m_rect(rect)
{
    m_direct = IsPrinter(target) || rect.isEmpty();
    if (m_direct) return;
    m_image = buffer ? buffer : &m_own;
    if (m_image->size() != rect.size() || m_image->format() != QImage::Format_RGB32)
        *m_image = QImage(rect.size(), QImage::Format_RGB32);
    m_image->fill(background);
    Begin(buffer);
}

CMemDC::CMemDC(QPainter& target, const QRect& rect, const QImage& background, QImage* buffer)
    : m_target(target), m_rect(rect)
{
    // The memcpy below needs the background and the image to be the same size, so any other size
    // draws directly.
    m_direct = IsPrinter(target) || rect.isEmpty() || background.size() != rect.size();
    if (m_direct) return;
    m_image = buffer ? buffer : &m_own;
    if (m_image->size() != rect.size() || m_image->format() != background.format())
        *m_image = QImage(rect.size(), background.format());
    // An image made with the same size and format holds the same number of bytes, so one copy
    // fills it.
    std::memcpy(m_image->bits(), background.constBits(),
                static_cast<size_t>(background.sizeInBytes()));
    Begin(buffer);
}

// The buffer is not used here; m_image already points at it or at m_own.
void CMemDC::Begin(QImage*)
{
    m_painter.emplace(m_image);
    m_painter->setFont(m_target.font());
    m_painter->translate(-m_rect.topLeft());
}

CMemDC::~CMemDC()
{
    if (m_direct) return;
    // The painter is ended first, so the image is finished before it is drawn to the target.
    m_painter.reset();
    m_target.drawImage(m_rect.topLeft(), *m_image);
}

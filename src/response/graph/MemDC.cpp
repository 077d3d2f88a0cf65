#include "response/graph/MemDC.h"

#include <QPaintDevice>

CMemDC::CMemDC(QPainter& target, const QRect& rect, const QColor& background)
    : m_target(target), m_rect(rect)
{
    const QPaintDevice* device = target.device();
    m_direct = device && device->devType() == QInternal::Printer;
    if (m_direct || rect.isEmpty()) {
        m_direct = true;
        return;
    }
    m_image = QImage(rect.size(), QImage::Format_RGB32);
    m_image.fill(background);
    m_painter.emplace(&m_image);
    m_painter->setFont(target.font());
    m_painter->translate(-rect.topLeft());
}

CMemDC::~CMemDC()
{
    if (m_direct) return;
    m_painter.reset();
    m_target.drawImage(m_rect.topLeft(), m_image);
}

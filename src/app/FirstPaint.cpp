#include "app/FirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

CFirstPaint::CFirstPaint(QWidget* widget, std::function<void()> then)
    : QObject(widget), m_then(std::move(then))
{
    widget->installEventFilter(this);
}

bool CFirstPaint::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && !m_bSeen) {
        m_bSeen = true;
        // The children are drawn after their parent in the same pass: the callback waits for it.
        QTimer::singleShot(0, this, [this] { m_then(); });
    }
    return QObject::eventFilter(watched, event);
}

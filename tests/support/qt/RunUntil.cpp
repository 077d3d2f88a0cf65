/*
 * Pumps events in steps of 10 ms until the condition holds. It returns false once the elapsed time
 * passes the limit.
 */
#include "support/qt/RunUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>

bool RunUntil(const std::function<bool()>& condition, int limitMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

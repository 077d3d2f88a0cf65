/*
 * Pumps events while the panel is connected and the link's head message has been sent but not
 * answered, unless the caller's check says no answer is coming. The wait stops after 5 s at most.
 */
#include "support/qt/PumpAnswer.h"

#include "device/PanelLogic.h"

#include <QCoreApplication>
#include <QElapsedTimer>

void AwaitPumpAnswer(const CPanelLogic& panel, const std::function<bool()>& noAnswerComing)
{
    QElapsedTimer guard;
    guard.start();
    auto inFlight = [&] {
        const CSendData* head = panel.Link().Head();
        return panel.IsConnected() && head && !head->IsUnsent() &&
               !(noAnswerComing && noAnswerComing());
    };
    while (inFlight() && guard.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    // One more pass lets the work that the answer posted run before the caller checks its effects.
    QCoreApplication::processEvents();
}

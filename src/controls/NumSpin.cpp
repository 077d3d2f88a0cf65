#include "controls/NumSpin.h"

#include "controls/NumEdit.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

#include <algorithm>

CNumSpin::CNumSpin(QWidget* parent) : QWidget(parent)
{
    // Pressing an arrow leaves the focus (and any typed text) in the edit beside it.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
}

QSize CNumSpin::sizeHint() const
{
    return {kWidth, 22};
}

QSize CNumSpin::minimumSizeHint() const
{
    return {kWidth, 10};
}

void CNumSpin::SetBuddy(CNumEdit* buddy)
{
    m_pBuddy = buddy;
}

void CNumSpin::GetRange(int& minimum, int& maximum) const
{
    minimum = m_nMinimum;
    maximum = m_nMaximum;
}

void CNumSpin::SetRange(int minimum, int maximum)
{
    m_nMinimum = minimum;
    m_nMaximum = maximum;
    if (m_pBuddy) m_pBuddy->SetRange(minimum, maximum);
}

int CNumSpin::GetPos()
{
    if (m_pBuddy) m_nPosition = m_pBuddy->GetValue();
    return m_nPosition;
}

void CNumSpin::SetPos(int position)
{
    if (position < m_nMinimum || position > m_nMaximum) {
        ShowMessageBox("Pos设定错误");
        return;
    }
    m_nPosition = position;
    if (m_pBuddy) m_pBuddy->SetValue(position);
}

int CNumSpin::IsBuddyModified() const
{
    return m_pBuddy ? m_pBuddy->GetModified() : 0;
}

void CNumSpin::StepBy(int delta)
{
    // A value the operator typed is where the arrows continue from.
    if (IsBuddyModified()) GetPos();
    const int position =
        std::max(m_nMinimum, std::min(m_nMaximum, m_nPosition + delta)); // a wrong range wins low
    if (position != m_nPosition) {
        m_nPosition = position;
        m_bPending = true;
    }
    if (m_pBuddy) m_pBuddy->SetValue(m_nPosition);
}

void CNumSpin::ButtonPressed()
{
    m_bButtonDown = true;
    m_repeat.start(kRepeatPeriodMs, this);
}

void CNumSpin::ButtonReleased()
{
    m_bButtonDown = false;
    m_repeat.stop();
    if (m_bPending) {
        m_bPending = false;
        Notify();
    }
}

void CNumSpin::OnRepeatTimer()
{
    if (!m_bPending) return;
    m_bPending = false;
    Notify();
}

void CNumSpin::OnArrowRepeat()
{
    if (m_nHeldDelta == 0) return;
    if (MouseTakenElsewhere()) {
        EndHold();
        return;
    }
    ++m_nArrowRepeats;
    const int size = m_nArrowRepeats > kArrowFastestAfter  ? kArrowFastestStep
                     : m_nArrowRepeats > kArrowFasterAfter ? kArrowFasterStep
                                                           : 1;
    StepBy(m_nHeldDelta * size);
    m_arrowRepeat.start(kArrowRepeatMs, this);
}

void CNumSpin::Notify()
{
    emit Notified(ControlId(this));
}

QRect CNumSpin::HalfRect(int delta) const
{
    const int upHeight = height() / 2;
    return delta > 0 ? QRect(0, 0, width(), upHeight)
                     : QRect(0, upHeight, width(), height() - upHeight);
}

void CNumSpin::DrawHalf(QPainter& painter, int delta)
{
    const bool sunken = m_nHeldDelta == delta;
    QStyleOptionButton panel;
    panel.initFrom(this);
    panel.rect = HalfRect(delta);
    panel.state |= sunken ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &panel, &painter, this);

    QStyleOption arrow;
    arrow.initFrom(this);
    arrow.rect = panel.rect.adjusted(3, 2, -3, -2).translated(sunken ? 1 : 0, sunken ? 1 : 0);
    style()->drawPrimitive(delta > 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                           &arrow, &painter, this);
}

void CNumSpin::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    DrawHalf(painter, +1);
    DrawHalf(painter, -1);
}

void CNumSpin::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_nHeldDelta != 0) return;
    const int delta = HalfRect(+1).contains(event->position().toPoint()) ? +1 : -1;
    m_nHeldDelta = delta;
    m_nArrowRepeats = 0;
    update();
    ButtonPressed();
    // Reading a typed value may tell "Out of Range" in a box; the box takes the mouse, and with
    // it the release, so the hold ends while the step is made.
    StepBy(delta);
    if (m_nHeldDelta == 0) {
        if (m_bPending) {
            m_bPending = false;
            Notify();
        }
        return;
    }
    m_arrowRepeat.start(kArrowDelayMs, this);
}

void CNumSpin::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    EndHold();
}

void CNumSpin::EndHold()
{
    if (m_nHeldDelta == 0) return;
    m_nHeldDelta = 0;
    m_arrowRepeat.stop();
    update();
    ButtonReleased();
}

// A spin hidden or disabled while an arrow is held never sees the release: the hold ends here,
// so the arrow does not go on stepping unseen.
void CNumSpin::hideEvent(QHideEvent* event)
{
    EndHold();
    QWidget::hideEvent(event);
}

void CNumSpin::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) EndHold();
    QWidget::changeEvent(event);
}

// A modal window that opens over this one, or the window losing the focus, takes the mouse: the
// release goes elsewhere, so the hold ends now instead of stepping on until the next click.
bool CNumSpin::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
        EndHold();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool CNumSpin::MouseTakenElsewhere() const
{
    if (QApplication::activePopupWidget()) return true;
    const QWidget* grabber = QWidget::mouseGrabber();
    if (grabber && grabber != this) return true;
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != window();
}

void CNumSpin::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_repeat.timerId())
        OnRepeatTimer();
    else if (event->timerId() == m_arrowRepeat.timerId())
        OnArrowRepeat();
    else
        QWidget::timerEvent(event);
}

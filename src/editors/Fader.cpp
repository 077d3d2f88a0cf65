#include "editors/Fader.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QSignalBlocker>

#include <algorithm>

CFader::CFader(int maxStep, QWidget* parent) : QScrollBar(Qt::Vertical, parent), m_nMax(maxStep)
{
    setRange(0, maxStep);
    setSingleStep(1);
    setPageStep(std::max(1, maxStep / 10));
    m_pause.setSingleShot(true);
    m_pause.setInterval(kLineStepPauseMs);
    connect(&m_pause, &QTimer::timeout, this, &CFader::EndLinePause);
    connect(this, &QAbstractSlider::actionTriggered, this, &CFader::OnTriggered);
}

void CFader::SetStep(int step)
{
    const QSignalBlocker quiet(this);
    setValue(m_nMax - std::clamp(step, 0, m_nMax));
}

void CFader::OnTriggered(int action)
{
    OnAction(action, m_bOperatorPress);
}

void CFader::OnAction(int action, bool clicked)
{
    const int current = value();
    switch (action) {
    case SliderSingleStepSub:
    case SliderSingleStepAdd: {
        const int delta = action == SliderSingleStepSub ? -1 : +1;
        if (!m_bPausing)
            LineStep(delta);
        else if (clicked)
            m_waiting.push_back(delta);
        break;
    }
    case SliderMove: {
        const int position = sliderPosition();
        if (m_ignoreThumb && m_ignoreThumb(position)) break;
        if (position == current) return;
        MoveTo(position);
        return;
    }
    default:
        break;
    }
    // A line step moves the fader itself; everything else (page steps, jumps to the ends, a
    // line step dropped or waiting) leaves it where it is.
    setSliderPosition(value());
}

void CFader::LineStep(int positionDelta)
{
    const int position = value() + positionDelta;
    if (position < 0 || position > m_nMax) return; // already at that end: no step, no pause
    m_bPausing = true;
    m_pause.start();
    MoveTo(position);
}

void CFader::EndLinePause()
{
    m_bPausing = false;
    m_pause.stop();
    // A click at an end is no step; the next waiting one is taken in its place.
    while (!m_bPausing && !m_waiting.empty()) {
        const int delta = m_waiting.front();
        m_waiting.pop_front();
        LineStep(delta);
    }
}

void CFader::MoveTo(int position)
{
    const int delta = value() - position; // up is a larger step
    {
        const QSignalBlocker quiet(this);
        setSliderPosition(position);
        setValue(position);
    }
    emit StepChanged(m_nMax - position, delta);
}

void CFader::mousePressEvent(QMouseEvent* event)
{
    m_bOperatorPress = true;
    QScrollBar::mousePressEvent(event);
    m_bOperatorPress = false;
}

void CFader::keyPressEvent(QKeyEvent* event)
{
    // A key held down repeats like a held arrow: only its first press waits for the pause.
    m_bOperatorPress = !event->isAutoRepeat();
    QScrollBar::keyPressEvent(event);
    m_bOperatorPress = false;
}

// Clicks waiting on a fader that is no longer shown are not taken unseen.
void CFader::hideEvent(QHideEvent* event)
{
    m_waiting.clear();
    QScrollBar::hideEvent(event);
}

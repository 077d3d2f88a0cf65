#include "editors/Fader.h"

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
    connect(this, &QAbstractSlider::actionTriggered, this, &CFader::OnAction);
}

void CFader::SetStep(int step)
{
    const QSignalBlocker quiet(this);
    setValue(m_nMax - std::clamp(step, 0, m_nMax));
}

void CFader::OnAction(int action)
{
    const int current = value();
    switch (action) {
    case SliderSingleStepSub:
        if (m_bPausing || current <= 0) break;
        m_bPausing = true;
        m_pause.start();
        MoveTo(current - 1);
        return;
    case SliderSingleStepAdd:
        if (m_bPausing || current >= m_nMax) break;
        m_bPausing = true;
        m_pause.start();
        MoveTo(current + 1);
        return;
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
    // Everything else (page steps, jumps to the ends) leaves the fader where it was.
    setSliderPosition(current);
}

void CFader::EndLinePause()
{
    m_bPausing = false;
    m_pause.stop();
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

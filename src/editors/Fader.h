#pragma once
#include <QScrollBar>
#include <QTimer>

#include <functional>

// The vertical fader of the gain and delay pages: range 0 to the maximum step M, position
// M - step, so the top is the largest value. Only line steps and thumb tracking move it; a
// line step is followed by a pause of 100 ms in which further line steps are dropped, which
// limits how fast a held arrow changes a value (and queues messages) without stopping the
// event loop.
class CFader : public QScrollBar
{
    Q_OBJECT
public:
    static constexpr int kLineStepPauseMs = 100;

    explicit CFader(int maxStep, QWidget* parent = nullptr);

    int MaxStep() const { return m_nMax; }
    // Moves the fader to a step without telling anyone.
    void SetStep(int step);
    int Step() const { return m_nMax - value(); }

    // Thumb positions a page refuses (the thumb at the bottom while the channel already shows
    // it, or a position equal to the current one).
    void SetThumbFilter(std::function<bool(int position)> ignore)
    {
        m_ignoreThumb = std::move(ignore);
    }

    // A scroll event (QAbstractSlider::SliderAction); tests drive it directly.
    void OnAction(int action);
    // The pause after a line step is over (its timer; tests call it by hand).
    void EndLinePause();
    bool Pausing() const { return m_bPausing; }
    QTimer& PauseTimer() { return m_pause; }

signals:
    // The operator moved the fader: the new step and the steps moved (up positive).
    void StepChanged(int step, int delta);

private:
    void MoveTo(int position);

    int m_nMax;
    bool m_bPausing = false;
    QTimer m_pause;
    std::function<bool(int)> m_ignoreThumb;
};

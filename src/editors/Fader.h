#pragma once
#include <QScrollBar>
#include <QTimer>

#include <deque>
#include <functional>

// The vertical fader of the gain and delay pages: range 0 to the maximum step M, position
// M - step, so the top is the largest value. Only line steps and thumb tracking move it; a
// line step is followed by a pause of 100 ms, which limits how fast a held arrow changes a value
// (and queues messages) without stopping the event loop. A click on an arrow (or a key press)
// within the pause waits for it and is taken when it ends, one per pause; the arrow's own
// repeats while it is held are dropped, so that nothing runs on after the release.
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

    // A scroll event (QAbstractSlider::SliderAction); tests drive it directly. `clicked` says it
    // came from the operator's press of an arrow or a key rather than from a held arrow's repeat.
    void OnAction(int action, bool clicked = false);
    // The pause after a line step is over (its timer; tests call it by hand): the next waiting
    // click, if any, is taken and starts the next pause.
    void EndLinePause();
    bool Pausing() const { return m_bPausing; }
    QTimer& PauseTimer() { return m_pause; }
    // Line steps clicked during the pause that wait for it to end.
    int WaitingSteps() const { return static_cast<int>(m_waiting.size()); }

signals:
    // The operator moved the fader: the new step and the steps moved (up positive).
    void StepChanged(int step, int delta);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void OnTriggered(int action);
    // A line step up (-1 in position) or down (+1), followed by the pause.
    void LineStep(int positionDelta);
    void MoveTo(int position);

    int m_nMax;
    bool m_bPausing = false;
    // Set while the operator's press or key is being handled, so that the action it triggers
    // counts as a click.
    bool m_bOperatorPress = false;
    std::deque<int> m_waiting; // position deltas of the clicks waiting for the pause
    QTimer m_pause;
    std::function<bool(int)> m_ignoreThumb;
};

#pragma once
#include <QBasicTimer>
#include <QWidget>

class CNumEdit;
class QPainter;

// The up-down arrows beside a numeric edit: they move the buddy's step and tell the owner about
// the change at most every repeat period while an arrow is held, and once more on release.
class CNumSpin : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRepeatTimerId = 550;
    static constexpr int kRepeatPeriodMs = 400;
    // A held arrow steps again after this delay, then at the shorter interval.
    static constexpr int kArrowDelayMs = 500;
    static constexpr int kArrowRepeatMs = 100;
    // ... and, held on, in larger steps: after this many repeats (2 s, then 5 s) ...
    static constexpr int kArrowFasterAfter = 20;
    static constexpr int kArrowFastestAfter = 50;
    // ... of these sizes, so that the far end of a long range is reached in seconds.
    static constexpr int kArrowFasterStep = 5;
    static constexpr int kArrowFastestStep = 20;
    static constexpr int kWidth = 16;

    explicit CNumSpin(QWidget* parent = nullptr);

    void SetBuddy(CNumEdit* buddy);
    CNumEdit* GetBuddy() const { return m_pBuddy; }
    void GetRange(int& minimum, int& maximum) const;
    // Also gives the buddy the same range.
    void SetRange(int minimum, int maximum);
    // The buddy's value (typed text read first).
    int GetPos();
    // Outside the range: the message "Pos设定错误" and nothing else.
    void SetPos(int position);
    int IsBuddyModified() const;
    int Position() const { return m_nPosition; }

    // An arrow step (+1 up, -1 down), as a click on an arrow makes it.
    void StepBy(int delta);
    // The left button on an arrow: pressed starts the repeat timer, released stops it and
    // reports a pending change. Tests drive the timer by calling OnRepeatTimer.
    void ButtonPressed();
    void ButtonReleased();
    void OnRepeatTimer();
    // The next step of an arrow held with the mouse (its own timer; tests call it by hand).
    void OnArrowRepeat();
    // +1 while the up arrow is held with the mouse, -1 for the down arrow, 0 otherwise.
    int HeldArrow() const { return m_nHeldDelta; }
    // Whether a held arrow's next step is due (its timer runs).
    bool ArrowRepeating() const { return m_arrowRepeat.isActive(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool ButtonDown() const { return m_bButtonDown; }
    bool Pending() const { return m_bPending; }

signals:
    void Notified(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Notify();
    void EndHold();
    // Another window or widget has the mouse now (a modal box, a popup, a grab): the release
    // will not come here.
    bool MouseTakenElsewhere() const;
    QRect HalfRect(int delta) const;
    void DrawHalf(QPainter& painter, int delta);

    CNumEdit* m_pBuddy = nullptr;
    int m_nPosition = 0;
    int m_nMinimum = 0;
    int m_nMaximum = 100;
    bool m_bButtonDown = false;
    bool m_bPending = false;
    QBasicTimer m_repeat;
    QBasicTimer m_arrowRepeat;
    int m_nHeldDelta = 0;
    int m_nArrowRepeats = 0;
};

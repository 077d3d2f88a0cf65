#pragma once
#include <QBasicTimer>
#include <QWidget>

class CNumEdit;

// The up-down arrows beside a numeric edit: they move the buddy's step and tell the owner about
// the change at most every repeat period while an arrow is held, and once more on release.
class CNumSpin : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kRepeatTimerId = 550;
    static constexpr int kRepeatPeriodMs = 400;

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
    bool ButtonDown() const { return m_bButtonDown; }
    bool Pending() const { return m_bPending; }

signals:
    void Notified(int id);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void Notify();

    CNumEdit* m_pBuddy = nullptr;
    int m_nPosition = 0;
    int m_nMinimum = 0;
    int m_nMaximum = 100;
    bool m_bButtonDown = false;
    bool m_bPending = false;
    QBasicTimer m_repeat;
};

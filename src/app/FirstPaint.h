#pragma once
#include <QObject>

#include <functional>

class QWidget;

// Runs a callback once, on the loop turn after a widget's first paint (when the whole window
// the paint belonged to has been drawn). For start-up measurements: the hidden options of vrk
// that end the program, or time a panel, at its first paint.
class CFirstPaint : public QObject
{
public:
    CFirstPaint(QWidget* widget, std::function<void()> then);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_then;
    bool m_bSeen = false;
};

#pragma once
#include "controls/XPStyleButton.h"

// A "Group1" ... button of a gain page: the drawn button with its caption in the group's
// colour, shown pressed while its channel belongs to the group. The page sets the pressed
// look from the panel's groups; a click only tells the page.
class CGroupButton : public CXPStyleButton
{
    Q_OBJECT
public:
    CGroupButton(const QString& caption, const QColor& colour, QWidget* parent = nullptr);

    void SetPressed(bool pressed);
    bool Pressed() const { return m_bPressed; }
    QColor GroupColour() const { return m_crGroup; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_crGroup;
    bool m_bPressed = false;
};

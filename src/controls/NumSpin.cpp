#include "controls/NumSpin.h"

#include "controls/NumEdit.h"

// Placeholder until the scales arrive.
CNumSpin::CNumSpin(QWidget* parent) : QWidget(parent) {}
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
}
int CNumSpin::GetPos()
{
    return m_nPosition;
}
void CNumSpin::SetPos(int position)
{
    m_nPosition = position;
}
int CNumSpin::IsBuddyModified() const
{
    return 0;
}
void CNumSpin::StepBy(int) {}
void CNumSpin::ButtonPressed() {}
void CNumSpin::ButtonReleased() {}
void CNumSpin::OnRepeatTimer() {}
void CNumSpin::Notify() {}
void CNumSpin::paintEvent(QPaintEvent*) {}
void CNumSpin::mousePressEvent(QMouseEvent*) {}
void CNumSpin::mouseReleaseEvent(QMouseEvent*) {}
void CNumSpin::timerEvent(QTimerEvent*) {}

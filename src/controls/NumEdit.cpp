#include "controls/NumEdit.h"

// Placeholder until the scales arrive.
CNumEdit::CNumEdit(QWidget* parent) : QLineEdit(parent) {}
void CNumEdit::UpdateText() {}
void CNumEdit::SetKind(int kind)
{
    m_scale.kind = kind;
}
void CNumEdit::SetRange(int minimum, int maximum)
{
    m_scale.minimum = minimum;
    m_scale.maximum = maximum;
}
void CNumEdit::SetStepSize(double stepSize)
{
    m_scale.stepSize = stepSize;
}
void CNumEdit::SetOffset(double offset)
{
    m_scale.offset = offset;
}
void CNumEdit::SetTemperature(int temperature)
{
    m_scale.temperature = temperature;
}
void CNumEdit::SetValue(int step)
{
    m_nValue = step;
}
int CNumEdit::GetValue()
{
    return m_nValue;
}
void CNumEdit::CommitTyped() {}
void CNumEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
}

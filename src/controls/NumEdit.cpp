#include "controls/NumEdit.h"

#include "model/DataDefine.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageBox.h"

#include <QFocusEvent>

CNumEdit::CNumEdit(QWidget* parent) : QLineEdit(parent)
{
    // Only the operator's typing marks the field: text written from code (setText) does not
    // emit textEdited.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (isModified()) m_nModified = 1;
    });
}

void CNumEdit::UpdateText()
{
    if (!NumHasText(m_scale.kind)) return;
    setText(QString::fromStdString(NumText(m_scale, m_nValue)));
}

void CNumEdit::SetKind(int kind)
{
    m_scale.kind = kind;
    UpdateText();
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
    UpdateText();
}

void CNumEdit::SetValue(int step)
{
    if (step > m_scale.maximum || step < m_scale.minimum) return;
    m_nValue = step;
    UpdateText();
}

int CNumEdit::GetValue()
{
    if (m_nModified) {
        const auto quiet = NumReadQuietly(m_scale, text().toStdString());
        if (quiet.tellOutOfRange) ShowOutOfRange(false);
        if (quiet.step) m_nValue = *quiet.step;
        m_nModified = 0;
    }
    return m_nValue;
}

void CNumEdit::CommitTyped()
{
    const auto commit = NumCommitTyped(m_scale, m_nValue, text().toStdString(), m_nModified != 0);
    if (commit.outOfRange) ShowOutOfRange(commit.windowBox);
    m_nValue = commit.step;
    if (!commit.committed) return;
    UpdateText();
    if (commit.clearModified) m_nModified = 0;
    emit Notified(ControlId(this));
}

void CNumEdit::ShowOutOfRange(bool windowBox)
{
    // A window's own box sits over that window; the application's box over the active window.
    ShowMessageBox(kOutOfRangeText, MB_OK, {}, windowBox ? window() : nullptr);
}

void CNumEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The field's own context menu takes the focus only for a moment.
    if (event->reason() == Qt::PopupFocusReason) return;
    CommitTyped();
}

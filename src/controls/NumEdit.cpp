#include "controls/NumEdit.h"

#include "model/DataDefine.h"
#include "platform/DialogTemplate.h"
#include "platform/MessageBox.h"

#include <QColor>
#include <QFocusEvent>
#include <QPalette>

namespace {
// The text colour of a field that shows a value held to its range (dark red: readable on the
// white field and on the steel grey of a read-only one).
constexpr QColor kHeldValueColour(160, 0, 0);
} // namespace

CNumEdit::CNumEdit(QWidget* parent) : QLineEdit(parent)
{
    // Only the operator's typing marks the field: text written from code (setText) does not
    // emit textEdited.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!isModified()) return;
        m_nModified = 1;
        m_bTextTyped = true;
    });
}

void CNumEdit::UpdateText()
{
    if (!NumHasText(m_scale.kind)) return;
    setText(QString::fromStdString(NumText(m_scale, m_nValue)));
    // The text is the step's own now: reading it back could land on another step (a Q equal
    // to a table entry selects the next step).
    m_bTextTyped = false;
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
    if (!m_nModified) return m_nValue;
    const bool typed = m_bTextTyped;
    // Read once: the field is read before a box can open, so that leaving the field for the
    // box finds nothing left to take.
    m_nModified = 0;
    m_bTextTyped = false;
    if (!typed) return m_nValue;
    const auto quiet = NumReadQuietly(m_scale, text().toStdString());
    if (quiet.step) m_nValue = *quiet.step;
    if (quiet.tellOutOfRange) {
        // A refused value that is told is dealt with: the field shows the step it keeps, so
        // that leaving it for the box does not tell the same value again.
        UpdateText();
        ShowOutOfRange(false);
    }
    return m_nValue;
}

void CNumEdit::CommitTyped()
{
    const auto commit = NumCommitTyped(m_scale, m_nValue, text().toStdString(), HoldsTypedText());
    m_nValue = commit.step;
    if (commit.committed) {
        UpdateText();
        if (commit.clearModified) m_nModified = 0;
    }
    // The field holds its new step before the box opens: whatever runs meanwhile (the box's own
    // loop, a spin read) finds the step, not the refused text.
    if (commit.outOfRange) ShowOutOfRange(commit.windowBox);
    if (commit.committed) emit Notified(ControlId(this));
}

void CNumEdit::ShowOutOfRange(bool windowBox)
{
    // A window's own box sits over that window; the application's box over the active window.
    ShowMessageBox(NumOutOfRangeText(m_scale), MB_OK, {}, windowBox ? window() : nullptr);
}

void CNumEdit::MarkHeldValue(const QString& note)
{
    const bool mark = !note.isEmpty();
    if (mark == m_bHeldMark && toolTip() == note) return;
    m_bHeldMark = mark;
    setToolTip(note);
    setAccessibleDescription(note);
    if (mark) {
        QPalette colours = palette();
        colours.setColor(QPalette::Text, kHeldValueColour);
        setPalette(colours);
    } else {
        setPalette(QPalette()); // the window's colours again
    }
}

void CNumEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The field's own context menu takes the focus only for a moment.
    if (event->reason() == Qt::PopupFocusReason) return;
    CommitTyped();
}

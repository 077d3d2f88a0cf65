#pragma once
#include "model/NumScale.h"

#include <QLineEdit>

// The edit field of every numeric parameter: holds an integer step, shows it on its scale and
// turns typed text back into a step when the operator leaves the field. It tells its owner
// about a committed change with Notified(its own control number).
class CNumEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CNumEdit(QWidget* parent = nullptr);

    // Writes the text of the current value in the current kind (kind 6 aside: the owner writes
    // that one).
    virtual void UpdateText();

    void SetKind(int kind);
    void SetRange(int minimum, int maximum); // leaves the value and the text alone
    void SetStepSize(double stepSize);
    void SetOffset(double offset);
    void SetTemperature(int temperature);
    // Ignored outside the range; otherwise stores the step and rewrites the text.
    void SetValue(int step);
    // Reads typed text quietly first when modified (and clears modified).
    int GetValue();
    int GetModified() const { return m_nModified; }
    void SetModified(int modified) { m_nModified = modified; }

    int Kind() const { return m_scale.kind; }
    int Minimum() const { return m_scale.minimum; }
    int Maximum() const { return m_scale.maximum; }
    int Temperature() const { return m_scale.temperature; }
    const NumScale& Scale() const { return m_scale; }
    // The stored step, without reading typed text.
    int Value() const { return m_nValue; }
    // Whether the text is the operator's and not yet converted to the step (a text written from
    // the step, or one already read, is never converted again).
    bool HoldsTypedText() const { return m_nModified != 0 && m_bTextTyped; }

    // Marks the field as showing a value held to its range rather than the value itself: `note`
    // says so in its tooltip and the text takes a distinct colour; an empty note clears the mark.
    void MarkHeldValue(const QString& note);
    bool ShowsHeldValue() const { return m_bHeldMark; }

    // What leaving the field does (also run by focus loss).
    void CommitTyped();

signals:
    // The command notification to the owner: `id` is this control's number.
    void Notified(int id);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    void ShowOutOfRange(bool windowBox);

    NumScale m_scale;
    int m_nValue = 0;
    int m_nModified = 0;
    bool m_bTextTyped = false;
    bool m_bHeldMark = false;
};

#pragma once
#include <QLineEdit>

// A masked password edit that takes only the characters 0-9, A-Z and a-z (and backspace);
// any other typed character is dropped without a sound. Pasted text is not filtered.
class CPWEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit CPWEdit(QWidget* parent = nullptr);

    static bool Accepts(QChar c);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

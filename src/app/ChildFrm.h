#pragma once
#include <QMdiSubWindow>

// The child window of the start page; a plain MDI child otherwise.
class CChildFrame : public QMdiSubWindow
{
    Q_OBJECT
public:
    explicit CChildFrame(QWidget* parent = nullptr) : QMdiSubWindow(parent)
    {
        setAttribute(Qt::WA_DeleteOnClose);
    }
};

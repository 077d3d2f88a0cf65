#pragma once
#include <QPixmap>
#include <QWidget>

// A picture that shows a hand cursor and reports clicks (the start page's processors).
class CSBmp : public QWidget
{
    Q_OBJECT
public:
    explicit CSBmp(QWidget* parent = nullptr);

    // Shows a bitmap resource at its own size; the control takes that size.
    void SetBitmap(int resource);
    QPixmap Bitmap() const { return m_pixmap; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_pixmap;
    bool m_bPressed = false;
};

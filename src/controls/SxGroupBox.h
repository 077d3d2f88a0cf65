#pragma once
#include <QColor>
#include <QFont>
#include <QWidget>

// The group box of the dialogs: a caption in its own font and colour over an etched, sunken
// or single-line frame.
class CSxGroupBox : public QWidget
{
    Q_OBJECT
public:
    enum Style { Etched = 11, Sunken = 12, TopLine = 0x8000 };

    explicit CSxGroupBox(const QString& caption = {}, QWidget* parent = nullptr);

    // An invalid dark colour restores the default pair.
    void SetColors(const QColor& dark, const QColor& light, bool redraw = true);
    void GetColors(QColor& dark, QColor& light) const;
    void SetTextColor(const QColor& colour, bool redraw = true);
    // Nothing gives 8 pt "MS Sans Serif" normal.
    void SetFont(const QFont* font);
    void SetText(const QString& text, bool redraw = true);
    void SetAlignment(Qt::Alignment alignment); // left, right or centre; anything else left
    void SetMargins(int x, int y);
    void SetStyle(int style); // 11, 12 or 0x8000; anything else 11

    int GetStyle() const { return m_nStyle; }
    Qt::Alignment Alignment() const { return m_alignment; }
    QString Text() const { return m_strText; }
    QFont CaptionFont() const { return m_font; }
    QColor TextColor() const { return m_crText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_strText;
    QFont m_font;
    QColor m_crText{Qt::black};
    QColor m_crDark, m_crLight;
    int m_nLineWidth = 1;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    int m_nMarginX = 8;
    int m_nMarginY = 0;
    int m_nStyle = Etched;
};

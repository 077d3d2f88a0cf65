#pragma once
#include <QColor>
#include <QFont>
#include <QWidget>

#include <optional>

// A label with its own font, size, colour and alignment (the transfer box's blinking text).
class CFontStatic : public QWidget
{
    Q_OBJECT
public:
    enum StyleFlag {
        Bold = 0x01,
        Italic = 0x02,
        Underline = 0x04,
        StrikeOut = 0x08,
        Smooth = 0x10,
        Centre = 0x20,
        Right = 0x80,
    };

    explicit CFontStatic(const QString& text = {}, QWidget* parent = nullptr);

    // Style flags are only ever switched on; the alignment is replaced each time.
    void SetFontStyle(int flags);
    void SetBackground(const QColor& colour);
    void SetTextColor(const QColor& colour);
    void SetText(const QString& text);
    void SetTextStyle(const QString& text, int height, const QColor& colour, int flags);

    QString Text() const { return m_strText; }
    QColor TextColor() const { return m_crText; }
    Qt::Alignment Alignment() const { return m_alignment; }
    // The font the label draws with, or nothing when it could not be made.
    std::optional<QFont> DrawingFont() const;
    QString FaceName() const { return m_strFace; }
    int TextHeight() const { return m_nHeight; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_bBold = false, m_bItalic = false, m_bUnderline = false, m_bStrikeOut = false,
         m_bSmooth = false;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    bool m_bFill = true;
    QColor m_crBack;
    QColor m_crText{Qt::black};
    int m_nHeight = 8;
    QString m_strFace = QStringLiteral("MS Sans Serif");
    QString m_strText;
    bool m_bFontFailureShown = false;
};

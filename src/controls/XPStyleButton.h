#pragma once
#include <QAbstractButton>
#include <QColor>

// The channel lamps of the panels (flat mode: a rounded lamp lit in its colour or grey) and the
// group buttons of the gain editors (a light gradient face with warm edges while hovered).
class CXPStyleButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CXPStyleButton(const QString& caption = {}, QWidget* parent = nullptr);

    void SetTextColor(const QColor& colour);
    void SetLampColor(const QColor& colour);
    void SetLit(bool lit);
    void SetFlat(bool flat); // also makes the caption white

    QColor TextColor() const { return m_crText; }
    // The colour the caption is drawn in: the text colour where it reads on the face under it.
    QColor CaptionColour(bool emphasised = false) const;
    QColor LampColor() const { return m_crLamp; }
    bool Lit() const { return m_bLit; }
    bool Flat() const { return m_bFlat; }
    bool Hover() const { return m_bHover; }

    static constexpr QColor kUnlit{128, 128, 128};
    // Colour a (0 to 63) of the face's 64-step gradient.
    static QColor GradientColour(int a, bool hover, bool emphasised);
    // The face colour of pixel row y of a face `height` rows high.
    static QColor RowColour(int y, int height, bool hover, bool emphasised);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QColor m_crText{Qt::black};
    QColor m_crLamp{0, 0, 255};
    bool m_bFlat = true;
    bool m_bLit = true;
    bool m_bHover = false;
};

#pragma once
#include <QAbstractButton>
#include <QColor>
#include <QImage>

#include <array>

// The bitmap buttons of the panels' bottom row: six bitmaps (normal, down, over, disabled, focus,
// mask), a window region from the mask, push, check-box or radio behaviour.
class CxSkinButton : public QAbstractButton
{
    Q_OBJECT
public:
    enum Behaviour { PushButton = 0, CheckBox = 2, RadioButton = 4 };
    enum DrawMode { DrawNormal = 0, DrawStretch = 1, DrawTile = 2 };

    explicit CxSkinButton(const QString& caption = {}, QWidget* parent = nullptr);

    // Bitmap resource numbers, 0 = none.
    void SetSkin(int normal, int down, int over, int disabled, int focus, int mask, int drawMode,
                 int border, int focusMargin);
    QColor SetTextColor(const QColor& colour); // returns the previous colour
    QColor TextColor() const { return m_crText; }
    void SetToolTipText(const QString& text);
    void SetToolTipColor(const QColor& text, const QColor& background);
    void Reset();

    void SetBehaviour(Behaviour behaviour) { m_nBehaviour = behaviour; }
    Behaviour GetBehaviour() const { return m_nBehaviour; }
    // Radio buttons with the same group number and parent form one group.
    void SetGroup(int group) { m_nGroup = group; }
    int Group() const { return m_nGroup; }
    int GetCheck() const { return m_nChecked; }
    void SetCheck(int checked);
    // What the group's "uncheck" message does.
    void Uncheck();

    int GetDrawMode() const { return m_nDrawMode; }
    int FocusMargin() const { return m_nFocusMargin; }
    bool Hover() const { return m_bHover; }

    // Which of the six bitmaps a state shows (index into normal, down, over, disabled, focus).
    enum Face { FaceNormal, FaceDown, FaceOver, FaceDisabled, FaceFocus };
    struct State
    {
        bool enabled, pressed, checked, hover, focused;
        bool haveOver, haveFocus;
    };
    static Face FaceFor(const State& state);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void OnClicked();
    void DrawBitmap(QPainter& p, const QImage& image) const;
    // The text colour where it reads on the face drawn under the caption, else a shade of it.
    QColor CaptionColour(const QImage& face, const QRect& textRect) const;

    std::array<QImage, 5> m_bitmaps; // normal, down, over, disabled, focus
    QImage m_mask;
    int m_nDrawMode = DrawStretch;
    int m_nBorder = 0;
    int m_nFocusMargin = 0;
    QColor m_crText;
    Behaviour m_nBehaviour = PushButton;
    int m_nGroup = 0;
    int m_nChecked = 0;
    bool m_bHover = false;
    QColor m_crTipText, m_crTipBack;
};

#pragma once
#include <QPoint>
#include <QWidget>

#include <array>

// The routing lines between the input and output strips: one line from each input to each
// output it feeds, in the input's colour.
class COutSelLine : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kInputs = 4;
    static constexpr int kOutputs = 8;

    explicit COutSelLine(QWidget* parent = nullptr);

    // Screen rectangles of the channel's row control.
    void SetInputAnchor(const QRect& screenRect, int input);
    void SetOutputAnchor(const QRect& screenRect, int output);
    void SetRouting(int mask, int output);
    void SetRoute(bool flag, int input, int output);

    bool Route(int output, int input) const { return m_bRoute[output][input]; }
    QPoint InputAnchor(int input) const { return m_inputAnchor[input]; }
    QPoint OutputAnchor(int output) const { return m_outputAnchor[output]; }

    static QColor InputColour(int input);
    static constexpr QColor kBackground{234, 233, 238};

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int AnchorY(const QRect& screenRect) const;

    std::array<QPoint, kInputs> m_inputAnchor{};
    std::array<QPoint, kOutputs> m_outputAnchor{};
    std::array<std::array<bool, kInputs>, kOutputs> m_bRoute{};
};

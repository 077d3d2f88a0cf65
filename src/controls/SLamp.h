#pragma once
#include <QWidget>

#include <array>
#include <optional>

// The 15-segment level meter of the panels: green 0-8, yellow 9-11, red 12-14; dark on creation.
class CSLamp : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSegments = 15;
    using Segments = std::array<bool, kSegments>;

    explicit CSLamp(QWidget* parent = nullptr);

    void Layout();
    void SetLevel(int value);
    const Segments& Lit() const { return m_segments; }
    int RedrawCount() const { return m_nRedraws; }

    // The segments a level value lights, or nothing for a value that changes nothing.
    static std::optional<Segments> SegmentsForLevel(int value);
    static QColor SegmentColour(int segment);
    static constexpr QColor kBackground{76, 85, 118};

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Segments m_segments;
    Segments m_drawn{};
    int m_nSegmentWidth = 0;
    int m_nRedraws = 0;
};

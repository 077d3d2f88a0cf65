#pragma once
#include "measure/Measurement.h"
#include "response/PlotRect.h"
#include "response/graph/OverlayMath.h"

#include <QColor>
#include <QPolygon>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <vector>

class CAudio_Channel;
class QPainter;
struct GraphLook;

// The measurements of a panel's channels (one per channel) and what the response graph draws
// of them in an editor's view of the channel: the measurement on its own dB SPL axis (every
// point, reduced to the plot's pixel columns, or smoothed on the response grid), the predicted
// response (the measurement plus what the channel does, computed at every paint from the
// sections as they are, so it follows a drag), the target moved onto the prediction's level,
// a fit's result before it is applied, a legend and the note of a clipped measurement.
class CMeasurementOverlay
{
public:
    static constexpr int kInputs = 4;
    static constexpr int kOutputs = 8;

    struct Colours
    {
        QColor measured{150, 150, 150};
        QColor predicted{255, 160, 0};
        QColor target{0, 200, 90};
        QColor preview{255, 255, 0};
    };

    // The channel's measurement (replacing any other); `source` names it in the legend.
    void Set(bool input, int channel, Measurement measurement, const std::string& source);
    void Clear(bool input, int channel);
    bool Has(bool input, int channel) const { return Slot(input, channel) != nullptr; }
    // The file the channel's measurement came from (empty when none).
    std::string Source(bool input, int channel) const;
    const Measurement* MeasurementOf(bool input, int channel) const;

    // One check box hides all of it.
    void SetShown(bool shown) { m_bShown = shown; }
    bool Shown() const { return m_bShown; }
    void SetSmoothing(Smoothing smoothing) { m_smoothing = smoothing; }
    Smoothing SmoothingOf() const { return m_smoothing; }

    // The measurement on the response grid with the chosen smoothing, and its note (where the
    // grid lies beyond the measured range, points clipped); nothing when there is none.
    const GridMeasurement* OnGrid(bool input, int channel) const;
    // The measurement on the grid plus what the channel does now.
    std::optional<GridCurve> Predicted(bool input, int channel, const CAudio_Channel& record) const;

    // The target: flat (no curve) or a file's curve on the grid, named in the legend.
    void SetTarget(const std::optional<GridCurve>& target, const std::string& name);
    const GridCurve& Target() const { return m_target; }
    bool TargetIsFlat() const { return !m_bTargetFromFile; }
    const std::string& TargetName() const { return m_targetName; }
    // The range the target is levelled over (the fit's range).
    void SetRange(double lowHz, double highHz);

    // A fit's predicted response, shown until it is applied or dropped.
    void SetPreview(bool input, int channel, const GridCurve& predicted);
    void ClearPreview() { m_preview.reset(); }
    bool HasPreview() const { return m_preview.has_value(); }

    // Draws the channel's overlay into the plot (nothing when hidden or without a measurement).
    void Draw(QPainter& p, const PlotRect& plot, bool input, int channel,
              const CAudio_Channel& record, const GraphLook& look) const;

    const Colours& Palette() const { return m_colours; }
    // The pixel columns of the channel's measurement for a plot of this width (kept until the
    // width or the measurement changes).
    const std::vector<graph::ColumnSpan>& Columns(bool input, int channel, int plotWidth) const;

private:
    struct Entry
    {
        std::string source;
        Measurement measurement;
        // The grid forms by smoothing (none, 1/3, 1/6, 1/12), made when first drawn.
        mutable std::array<std::optional<GridMeasurement>, 4> grids;
        mutable std::vector<graph::ColumnSpan> columns;
        mutable int columnsWidth = -1;
    };
    struct Preview
    {
        bool input = false;
        int channel = 0;
        GridCurve predicted{};
    };

    const Entry* Slot(bool input, int channel) const;
    // A curve on the grid as plot points on the measurement's axis.
    QPolygon GridPolygon(const GridCurve& levels, const PlotRect& plot, int axisTop) const;
    std::optional<Entry>* SlotRef(bool input, int channel);
    void DrawMeasured(QPainter& p, const PlotRect& plot, const Entry& entry, int axisTop) const;
    void DrawLegend(QPainter& p, const PlotRect& plot, const std::vector<QString>& texts,
                    const std::vector<QColor>& colours, const GraphLook& look) const;

    std::array<std::optional<Entry>, kInputs> m_inputs;
    std::array<std::optional<Entry>, kOutputs> m_outputs;
    bool m_bShown = true;
    Smoothing m_smoothing = Smoothing::none;
    GridCurve m_target{};
    bool m_bTargetFromFile = false;
    std::string m_targetName = "flat";
    double m_lowHz = 20;
    double m_highHz = 20000;
    std::optional<Preview> m_preview;
    Colours m_colours;
    // x of the grid frequencies in a plot of the width last drawn.
    mutable std::array<int, kGridCount> m_gridX{};
    mutable int m_gridXWidth = -1;
};

// The legend's name of a smoothing: "1/6 oct", or "unsmoothed".
QString SmoothingName(Smoothing smoothing);

#pragma once
#include "response/PlotRect.h"
#include "response/graph/GraphMath.h"

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class CAudio_Channel;
class CAudio_Data;
class CAudio_InData;
class CAudio_OutData;
class CEQ;
class CFilter;
class CMeasurementOverlay;

// The colours and line widths the graph draws with: the screen's black plot by default; a
// printed report draws on white paper with lines as wide as the printer's resolution needs.
struct GraphLook
{
    QColor background{0, 0, 0};
    QColor border{255, 255, 255};
    QColor majorGrid{149, 149, 149};
    QColor minorGrid{50, 50, 50};
    QColor axisText{100, 100, 100};
    QColor handleText{255, 255, 255};
    int lineWidth = 1;  // border and grid
    int curveWidth = 1; // channel curves
};

// The response graph of a device panel: the curves of the shown channels on 20 Hz to 20 kHz
// and +20 dB to -40 dB, or, while an editor owns it, one channel's equaliser or crossover with
// handles that the mouse drags. A drag changes the section through its setters; the owner hears
// which section changed at most every 300 ms.
class CFStatic : public QWidget
{
    Q_OBJECT
public:
    enum Mode { overview = 0, inputEq = 1, outputEq = 2, crossover = 3 };
    // What the owning editor is told: the section with this index (0-5 bands, 6 high-pass,
    // 7 low-pass) was changed by dragging. The message number of the editors' message maps.
    static constexpr unsigned WM_SECTION_DRAGGED = 0x0400 + 100;
    static constexpr int kNotifyPeriodMs = 300;
    using Owner = std::function<void(int hotIndex)>;

    explicit CFStatic(QWidget* parent = nullptr);
    ~CFStatic() override;

    // Once the control has its size: plot area, grid, every channel's plot size; starts the
    // notification timer.
    void SetupPlot();
    void AttachDocument(CAudio_Data* set);
    void SelectInput(int i);
    void SelectOutput(int i);
    void SetMode(int mode);
    // An empty owner releases the graph.
    void SetOwner(Owner owner) { m_owner = std::move(owner); }
    void Redraw();
    void SetLook(const GraphLook& look);
    const GraphLook& Look() const { return m_look; }

    // The whole control (frame, then plot) and the plot alone, onto any painter: the paint
    // handler, printing, screenshots and measurements use them.
    void Render(QPainter& painter);
    void RenderPlot(QPainter& painter);

    // The mouse in control coordinates (the event handlers call these).
    void MouseMove(PlotPoint p);
    void ButtonDown(PlotPoint p);
    void ButtonUp(PlotPoint p);
    // Timer 3: tells the owner of a pending change.
    void OnNotifyTimer();

    int GraphMode() const { return m_nMode; }
    CFilter* Hot() const { return m_pHot; }
    int HotIndex() const { return m_nHotIndex; }
    bool HandCursor() const { return m_bHandCursor; }
    bool NotifyPending() const { return m_bNotifyPending; }
    bool LastDragChanged() const { return m_bLastDragChanged; }
    const PlotRect& Plot() const { return m_rcPlot; }
    const PlotRect& Client() const { return m_rcClient; }
    const std::array<int, graph::kGridLines>& GridPos() const { return m_nGridPos; }
    QTimer& NotifyTimer() { return m_timer; }
    int RedrawCount() const { return m_nRedraws; }
    // The panel's measurements, drawn over the channel an editor shows.
    CMeasurementOverlay& Measurements() { return *m_measurements; }
    const CMeasurementOverlay& Measurements() const { return *m_measurements; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Handle;

    void DrawFrame(QPainter& p);
    void DrawPlotGrid(QPainter& p);
    void DrawOverview(QPainter& p);
    void DrawEqualiser(QPainter& p, CAudio_Channel& channel, bool inputs);
    void DrawCrossover(QPainter& p);
    void DrawOverlays(QPainter& p, const CAudio_Channel& channel, bool calcInputs, bool drawInputs);
    void DrawCurve(QPainter& p, const CAudio_Channel& channel);
    void DrawMeasurement(QPainter& p, const CAudio_Channel& channel, bool input);
    void DrawBandLabels(QPainter& p, const CEQ& eq);
    void DrawHandleText(QPainter& p, const PlotRect& rect, graph::Align align, const QString& text);

    void BandMove(PlotPoint p);
    void BandDown();
    void BandUp();
    void CrossoverMove(PlotPoint p);
    void CrossoverUp(PlotPoint p);
    void MakeHot(CFilter* section, int index);
    void ReleaseHot();
    void AfterDragStep(bool changed);
    void UpdateCursor();
    CEQ* CurrentEq() const;
    bool InputsOff() const;

    GraphLook m_look;
    int m_nMode = overview;
    CAudio_Data* m_pDoc = nullptr;
    int m_nInput = 0;
    int m_nOutput = 0;
    CAudio_InData* m_pInput = nullptr;
    CAudio_OutData* m_pOutput = nullptr;
    CEQ* m_pInEQ = nullptr;
    CEQ* m_pOutEQ = nullptr;
    CFilter* m_pHot = nullptr;
    int m_nHotIndex = 0;
    bool m_bHandCursor = false;
    bool m_bLastDragChanged = false;
    bool m_bNotifyPending = false;
    Owner m_owner;
    PlotRect m_rcClient;
    PlotRect m_rcPlot;
    std::array<int, graph::kGridLines> m_nGridPos{};
    QTimer m_timer;
    // Off-screen bitmaps kept between redraws; the frame changes only with the size.
    QImage m_plotBuffer;
    QImage m_frameImage;
    QImage m_gridImage;
    int m_nRedraws = 0;
    std::unique_ptr<CMeasurementOverlay> m_measurements;
};

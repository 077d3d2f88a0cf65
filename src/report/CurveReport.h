#pragma once
#include "device/ReportTable.h"
#include "report/ListCtrlPrint.h"

#include <QDate>

#include <memory>

class CAudio_Channel;
class CAudio_Data;
class CFStatic;
struct PanelFamily;

// The installer's report for a customer: the parameter table's pages (laid out for reading:
// the product's name, "Off" for what is switched off, the model's own sources, every text whole),
// then a page with every channel's response together, then one plot per channel (its sections'
// sum and its total with gain), three to a page. The plots are drawn by the response graph
// itself at the printer's resolution, on white paper; every page names the model, the program,
// the file and the date.
class CCurveReport : public CListCtrlPrint
{
public:
    static constexpr int kPlotsPerPage = 3;

    // `fileName` is the file the settings came from (or the report's own file).
    CCurveReport(const CAudio_Data& data, const PanelFamily& family, const QString& fileName,
                 const QDate& date);
    ~CCurveReport() override;

    // Pages after the table: the overview and the channel pages of a model.
    static int CurvePages(const PanelFamily& family);
    // Channel plots drawn by the last job.
    int PlotsDrawn() const { return m_nPlots; }

protected:
    bool OnPreparePrinting(PrintInfo& info) override;
    void OnBeginPrinting(PrintInfo& info) override;
    void OnPrint(QPainter& painter, PrintInfo& info) override;
    void OnEndPrinting(PrintInfo& info) override;

private:
    struct Channel;

    int ChannelCount() const;
    Channel ChannelAt(int index) const;
    int Mm(double mm) const;
    QRect BodyArea(QPainter& painter, const PrintInfo& info);
    void PrintOverview(QPainter& painter, const QRect& body);
    void PrintChannels(QPainter& painter, const QRect& body, int firstChannel);
    void DrawChannel(QPainter& painter, const QRect& block, const Channel& channel);
    // The channel's record copied into input or output `slot` of a set of curves to draw.
    CAudio_Channel& CopyInto(CAudio_Data& curves, const Channel& channel, int slot) const;
    int DrawTitle(QPainter& painter, const QRect& area, const QString& title,
                  const QString& subtitle);
    void DrawLegendTable(QPainter& painter, const QRect& area);
    // The graph's plot with only the given curves, and its axes, in `plot` (device units).
    void DrawPlot(QPainter& painter, const QRect& plot, CAudio_Data& curves);
    void DrawAxes(QPainter& painter, const QRect& plot);
    void DrawKey(QPainter& painter, int x, int y, const QColor& colour, const QString& text);

    CReportTable m_table;
    const PanelFamily& m_family;
    std::unique_ptr<CAudio_Data> m_data;
    std::unique_ptr<CFStatic> m_graph;
    QPaintDevice* m_pDevice = nullptr; // the printer or file the pages are drawn on
    int m_nTablePages = 0;
    double m_dTableWidth = 0; // the table's columns at their texts' widths, device units
    int m_nPlots = 0;
};

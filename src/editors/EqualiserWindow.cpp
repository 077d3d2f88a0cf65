/*
 * Builds the input or output equaliser window: a tab bar with one tab per channel over a single
 * CEQDlg page, filter-list Import and Export buttons at the right of the tabs, and a measurement
 * row below the page. Picking a tab writes the request's channel and page, then reloads the page
 * from that channel's record and takes the graph in the side's equaliser mode. The measurements,
 * the smoothing and the shown flag live in the graph's CMeasurementOverlay, which the other side's
 * window shares, so the row's controls are read back from it on every show. Import and fit change
 * the shown channel and every other member of its channel group between two history commits, so
 * each becomes one undo step. The fit dialog is made on first use as a child of the window and is
 * hidden with it.
 */
#include "editors/EqualiserWindow.h"

#include "app/DevicePanel.h"
#include "app/EditorRequest.h"
#include "app/PanelHistory.h"
#include "device/ChannelGroups.h"
#include "device/Settings.h"
#include "editors/EQDlg.h"
#include "editors/EditorPage.h"
#include "editors/FitDialog.h"
#include "measure/ChannelFit.h"
#include "model/Audio_Data.h"
#include "model/EqFilterText.h"
#include "model/SafeFile.h"
#include "platform/DialogTemplate.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "response/Filter.h"
#include "response/graph/FStatic.h"
#include "response/graph/MeasurementOverlay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace {
// The page stands below the tabs; the filter-list buttons stand at the right of the tabs.
constexpr int kTabHeight = 22;
// Width of each filter-list button; the strip at the right of the tabs holds two of them plus 4 px
// of margins.
constexpr int kButtonWidth = 72;
// Filter strings list description and patterns separated by '|' and end with '||'.
constexpr const char* kFilterListFilter = "Filter Lists (*.txt)|*.txt|All Files (*.*)|*.*||";
constexpr const char* kMeasurementFilter =
    "Measurements (*.txt *.csv *.frd)|*.txt;*.csv;*.frd|All Files (*.*)|*.*||";
// The measurement row under the bands.
constexpr int kRowHeight = 24;
// One smoothing entry; an entry's array index is its item index in the combo, which the combo
// handler and ShowOverlayChoices both rely on.
struct SmoothingChoice
{
    const char* text;
    Smoothing smoothing;
};
// Item order of the combo: index 2 is 1/6 octave, the index the shot selects.
constexpr SmoothingChoice kSmoothings[] = {{"Unsmoothed", Smoothing::none},
                                           {"1/3 octave", Smoothing::third},
                                           {"1/6 octave", Smoothing::sixth},
                                           {"1/12 octave", Smoothing::twelfth}};
} // namespace

CEqualiserWindow::CEqualiserWindow(CDevicePanel& panel, const EditorWindowRow& row,
                                   EditorRequest& request)
    : CEditorWindow(panel, row, request)
{
    m_tabs = new QTabBar(this);
    m_tabs->setDrawBase(true);
    // Only the two-input window's tab bar gets the control number IDC_TABS.
    if (row.input && row.channels == 2) SetControlId(m_tabs, IDC_TABS);
    for (int c = 0; c < row.channels; ++c)
        m_tabs->addTab(CEditorPage::ChannelCaption(row.input, c));
    // One page is made from the row's first page entry and is reloaded for whichever channel is
    // shown, rather than one page per tab.
    m_page = new CEQDlg(panel, request, *row.pages[0], this);
    m_page->move(0, kTabHeight + 2);
    const int buttons = 2 * kButtonWidth + 4;
    // The window is as wide as the page or as the tabs' natural width plus the 148 px button
    // strip, whichever is larger; e.g. a 500 px page with 300 px of tabs gives max(500, 448) =
    // 500.
    const int width = std::max(m_page->width(), m_tabs->sizeHint().width() + buttons);
    m_tabs->setGeometry(0, 0, width - buttons, kTabHeight);
    // The page stands 2 px below the 22 px tabs; the measurement row starts 2 px below the page.
    const int rowTop = m_page->y() + m_page->height() + 2;
    BuildMeasurementRow(rowTop, width);
    // Fixed size: the row's 24 px plus 4 px of margin under it.
    setFixedSize(width, rowTop + kRowHeight + 4);
    connect(m_tabs, &QTabBar::currentChanged, this, &CEqualiserWindow::OnTabChanged);

    m_import = new QPushButton(QStringLiteral("Import..."), this);
    m_export = new QPushButton(QStringLiteral("Export..."), this);
    // Import starts 2 px into the strip and ends at width - 74, where Export starts, so the two
    // abut; both are 1 px down and 2 px shorter than the tabs.
    m_import->setGeometry(width - buttons + 2, 1, kButtonWidth, kTabHeight - 2);
    m_export->setGeometry(width - kButtonWidth - 2, 1, kButtonWidth, kTabHeight - 2);
    for (QPushButton* button : {m_import, m_export}) {
        // Without auto-default, Enter in the page's edits does not click these buttons; tab-only
        // focus keeps a mouse click from taking focus away from the page.
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
    }
    connect(m_import, &QPushButton::clicked, this, &CEqualiserWindow::OnImport);
    connect(m_export, &QPushButton::clicked, this, &CEqualiserWindow::OnExport);
}

int CEqualiserWindow::ShownChannel() const
{
    // A channel outside the tabs maps to the nearest one; e.g. channel 5 in a two-channel window
    // gives 1.
    return std::clamp(Request().m_nChannel, 0, Row().channels - 1);
}

CAudio_Channel& CEqualiserWindow::Record(int channel) const
{
    return Panel().Data().Channel(Row().input, channel);
}

void CEqualiserWindow::BuildMeasurementRow(int top, int width)
{
    m_measurement = new QPushButton(QStringLiteral("Measurement..."), this);
    m_measurementShown = new QCheckBox(QStringLiteral("Show measurement"), this);
    m_smoothing = new QComboBox(this);
    for (const SmoothingChoice& choice : kSmoothings)
        m_smoothing->addItem(QString::fromLatin1(choice.text));
    m_fit = new QPushButton(QStringLiteral("Fit..."), this);
    m_exportPredicted = new QPushButton(QStringLiteral("Export Predicted..."), this);
    // Runs before the connections below exist, so the initial state is never written back to the
    // overlay.
    ShowOverlayChoices();
    // Each placed widget starts 6 px after the end of the previous one.
    int x = 4;
    auto place = [&](QWidget* widget, int w) {
        widget->setGeometry(x, top, w, kRowHeight);
        x += w + 6;
    };
    place(m_measurement, 110);
    place(m_measurementShown, m_measurementShown->sizeHint().width());
    place(m_smoothing, 110);
    // The right group starts so that Fit (72 px), a 6 px gap and Export Predicted (130 px) end 4
    // px before the right edge.
    x = width - 4 - 130 - 6 - 72;
    place(m_fit, 72);
    place(m_exportPredicted, 130);
    for (QPushButton* button : {m_measurement, m_fit, m_exportPredicted}) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
    }
    connect(m_measurement, &QPushButton::clicked, this, &CEqualiserWindow::OnLoadMeasurement);
    connect(m_fit, &QPushButton::clicked, this, &CEqualiserWindow::OpenFit);
    connect(m_exportPredicted, &QPushButton::clicked, this, &CEqualiserWindow::OnExportPredicted);
    // Both controls write to the overlay that the graph holds for both sides, and each change is
    // followed by a redraw.
    connect(m_measurementShown, &QCheckBox::toggled, this, [this](bool shown) {
        Graph()->Measurements().SetShown(shown);
        Graph()->Redraw();
    });
    connect(m_smoothing, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Guards the -1 index a combo reports when it has no current item, and any index past the
        // table.
        if (index < 0 || index >= static_cast<int>(std::size(kSmoothings))) return;
        Graph()->Measurements().SetSmoothing(kSmoothings[static_cast<size_t>(index)].smoothing);
        Graph()->Redraw();
    });
}

void CEqualiserWindow::ShowOverlayChoices()
{
    // The other side's equaliser window may have changed them: the graph holds one choice.
    const CMeasurementOverlay& overlay = Graph()->Measurements();
    // With the signals blocked, setting the controls to the overlay's state does not run their
    // handlers, which would write the same state back and redraw.
    const QSignalBlocker quietBox(m_measurementShown);
    const QSignalBlocker quietCombo(m_smoothing);
    m_measurementShown->setChecked(overlay.Shown());
    // When the overlay's smoothing is none of the four choices, the combo keeps its current item.
    for (size_t k = 0; k < std::size(kSmoothings); ++k)
        if (kSmoothings[k].smoothing == overlay.SmoothingOf())
            m_smoothing->setCurrentIndex(static_cast<int>(k));
}

QString CEqualiserWindow::MeasurementKey(int channel) const
{
    // One settings key per model, side and 1-based channel; e.g. model 3, output, channel 1 gives
    // "Measurements/model3/output2".
    return QStringLiteral("Measurements/model%1/%2%3")
        .arg(Panel().ModelIndex())
        .arg(Row().input ? QStringLiteral("input") : QStringLiteral("output"))
        .arg(channel + 1);
}

void CEqualiserWindow::RestoreMeasurement(int channel)
{
    CMeasurementOverlay& overlay = Graph()->Measurements();
    // A channel that already has a measurement keeps it; the settings only fill an empty one.
    if (overlay.Has(Row().input, channel)) return;
    const std::string path =
        CSettings().Value(MeasurementKey(channel), QString()).toString().toStdString();
    if (path.empty()) return;
    MeasurementRead read = ReadMeasurementFile(path);
    // A failed read is silent and leaves the settings entry in place, so it is tried again on the
    // next show.
    if (read.ok) overlay.Set(Row().input, channel, std::move(read.measurement), path);
}

void CEqualiserWindow::OnLoadMeasurement()
{
    const int channel = ShownChannel();
    FileDialogRequest request;
    request.title = "Load Measurement";
    request.filter = kMeasurementFilter;
    const std::optional<std::string> path = ChooseFile(request, this);
    // No path means the dialog was cancelled: nothing changes.
    if (!path) return;
    MeasurementRead read = ReadMeasurementFile(*path);
    if (!read.ok) {
        ShowMessageBox(*path + " holds no measurement the program can read:\n" + read.message,
                       MB_OK | MB_ICONWARNING, {}, this);
        return;
    }
    Graph()->Measurements().Set(Row().input, channel, std::move(read.measurement), *path);
    // The path is remembered so that RestoreMeasurement can load it again on a later show.
    CSettings().SetValue(MeasurementKey(channel), QString::fromStdString(*path));
    // An open fit dialog on this channel was fitted to the old measurement: it drops its result
    // and proposes a range from the new one.
    if (m_fitDialog && m_fitDialog->Channel() == channel) m_fitDialog->MeasurementReplaced();
    // Loading turns showing on; setChecked emits toggled, whose handler sets the overlay and
    // redraws, so the redraw below only matters when the box was already checked.
    if (!m_measurementShown->isChecked()) m_measurementShown->setChecked(true);
    Graph()->Redraw();
}

void CEqualiserWindow::OnExportPredicted()
{
    const int channel = ShownChannel();
    // nullopt when the channel has no measurement in the overlay.
    const std::optional<GridCurve> predicted =
        Graph()->Measurements().Predicted(Row().input, channel, Record(channel));
    const QString caption = CEditorPage::ChannelCaption(Row().input, channel);
    if (!predicted) {
        ShowMessageBox("The channel has no measurement: load one first (Measurement...).",
                       MB_OK | MB_ICONWARNING, {}, this);
        return;
    }
    FileDialogRequest request;
    request.save = true;
    request.title = "Export Predicted Response";
    request.defaultName = caption.toStdString() + "-predicted.txt";
    request.filter = kMeasurementFilter;
    request.defaultSuffix = "txt";
    const std::optional<std::string> path = ChooseFile(request, this);
    if (!path) return;
    const std::string text =
        ResponseText(*predicted, "predicted response of " + caption.toStdString());
    // A failed write leaves a message naming the path and the reason.
    const FileWriteStatus status = WriteFileAtomically(*path, text.data(), text.size());
    if (!status.ok)
        ShowMessageBox("File write Error\n" + DescribeWriteFailure(*path, status), MB_OK, {}, this);
}

CFitDialog* CEqualiserWindow::OpenFit()
{
    // The dialog is built once and kept as a child; its record callback looks up the channel shown
    // at each call, not the one shown at creation.
    if (!m_fitDialog) {
        m_fitDialog = new CFitDialog(
            *Graph(), Row().input, [this]() -> CAudio_Channel& { return Record(ShownChannel()); },
            [this](const FitResult& result, const FitOptions& options) {
                ApplyFit(result, options);
            },
            this);
        // The range is proposed here from whatever channel the new dialog starts on; FitFollows
        // then moves it to the shown channel, and SetChannel proposes again only when that channel
        // differs.
        m_fitDialog->ProposeRange();
    }
    FitFollows(ShownChannel());
    // Showing and raising also bring back a dialog made earlier and hidden; the pointer is
    // returned for the shot.
    m_fitDialog->show();
    m_fitDialog->raise();
    return m_fitDialog;
}

void CEqualiserWindow::FitFollows(int channel)
{
    // No dialog yet: nothing to follow.
    if (!m_fitDialog) return;
    m_fitDialog->SetChannel(channel);
    m_fitDialog->setWindowTitle(QStringLiteral("Fit ") +
                                CEditorPage::ChannelCaption(Row().input, channel));
}

void CEqualiserWindow::ApplyFit(const FitResult& result, const FitOptions& options)
{
    const int channel = ShownChannel();
    CPanelHistory& history = Panel().History();
    history.Commit(); // an edit not yet taken stays a step of its own
    // The bands go into the shown channel, then into each other member of its group; changed is
    // true when any record changed.
    bool changed = ApplyFitBands(result.bands, options.allowed, Record(channel));
    for (int other : ChannelGroups::OtherMembers(Panel().Groups(), Row().input, channel))
        changed |= ApplyFitBands(result.bands, options.allowed, Record(other));
    // Nothing changed: no reload, no redraw and no second commit, so no history step is added.
    if (!changed) return;
    // The page reloads because the record changed beneath it.
    m_page->Load();
    Panel().RedrawGraph();
    history.Commit(QStringLiteral("Fit ") + CEditorPage::ChannelCaption(Row().input, channel));
}

void CEqualiserWindow::OnImport()
{
    FileDialogRequest request;
    request.title = "Import";
    request.filter = kFilterListFilter;
    const std::optional<std::string> path = ChooseFile(request, this);
    if (!path) return;
    // Binary mode hands the file's bytes to the parser unchanged.
    std::ifstream in(*path, std::ios::binary);
    std::string text;
    if (in.is_open()) text.assign(std::istreambuf_iterator<char>(in), {});
    // A file that cannot be opened or a read that goes bad gives one error box and leaves the
    // bands as they are.
    if (!in.is_open() || in.bad()) {
        ShowMessageBox("File read Error", MB_OK, {}, this);
        return;
    }
    // Each parser note is joined on its own line so it can be appended to either message box.
    const EqImport import = CEqFilterText::Parse(text);
    std::string notes;
    for (const std::string& note : import.notes)
        notes += '\n' + note;
    if (import.bands.empty()) {
        // A file without a single filter to take leaves the bands as they are.
        ShowMessageBox("The file holds no filter the equaliser can take." + notes,
                       MB_OK | MB_ICONWARNING, {}, this);
        return;
    }
    const int channel = ShownChannel();
    CPanelHistory& history = Panel().History();
    history.Commit(); // an edit not yet taken stays a step of its own
    bool changed = CEqFilterText::Apply(import, Record(channel));
    for (int other : ChannelGroups::OtherMembers(Panel().Groups(), Row().input, channel))
        changed |= CEqFilterText::Apply(import, Record(other));
    // The same reload, redraw and closing commit as for a fit, only when a record changed.
    if (changed) {
        m_page->Load();
        Panel().RedrawGraph();
        history.Commit(QStringLiteral("Import ") +
                       CEditorPage::ChannelCaption(Row().input, channel));
    }
    // The notes are told even when no record changed.
    if (!import.notes.empty())
        ShowMessageBox("Taken " + std::to_string(import.bands.size()) +
                           " filter(s); not taken as written:" + notes,
                       MB_OK | MB_ICONWARNING, {}, this);
}

void CEqualiserWindow::OnExport()
{
    const int channel = ShownChannel();
    FileDialogRequest request;
    request.save = true;
    request.title = "Export";
    request.defaultName = CEditorPage::ChannelCaption(Row().input, channel).toStdString() + ".txt";
    request.filter = kFilterListFilter;
    request.defaultSuffix = "txt";
    const std::optional<std::string> path = ChooseFile(request, this);
    if (!path) return;
    // Only the shown channel's bands are written, not its group's.
    const std::string text = CEqFilterText::Write(Record(channel));
    const FileWriteStatus status = WriteFileAtomically(*path, text.data(), text.size());
    if (!status.ok)
        ShowMessageBox("File write Error\n" + DescribeWriteFailure(*path, status), MB_OK, {}, this);
}

int CEqualiserWindow::GraphModeOfSide() const
{
    return Row().input ? CFStatic::inputEq : CFStatic::outputEq;
}

void CEqualiserWindow::ShowEditor()
{
    // The same clamp as ShownChannel.
    const int channel = std::clamp(Request().m_nChannel, 0, Row().channels - 1);
    {
        // Setting the tab with its signals blocked keeps OnTabChanged from running and repeating
        // the steps below.
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(channel);
    }
    RestoreMeasurement(channel);
    ShowOverlayChoices();
    FitFollows(channel);
    TakeGraph(GraphModeOfSide());
    m_page->Load();
    SetDeviceCaption();
}

void CEqualiserWindow::HideEditor()
{
    // Hiding the fit dialog makes its hideEvent drop any result not applied and its preview on the
    // graph.
    if (m_fitDialog) m_fitDialog->hide();
    CEditorWindow::HideEditor();
}

void CEqualiserWindow::closeEvent(QCloseEvent* event)
{
    if (m_fitDialog) m_fitDialog->hide();
    CEditorWindow::closeEvent(event);
}

void CEqualiserWindow::OnTabChanged(int index)
{
    // -1 is what the tab bar reports when no tab is current.
    if (index < 0) return;
    // The tab is the channel: the request's channel and page both follow it.
    Request().m_nChannel = index;
    Request().m_nPage = index;
    Panel().LampsFromOverlay(Row().slot);
    RestoreMeasurement(index);
    FitFollows(index);
    TakeGraph(GraphModeOfSide());
    m_page->Load();
}

void CEqualiserWindow::OnSectionDragged(int band)
{
    // A band dragged on the graph is handled by the page.
    m_page->OnSectionDragged(band);
}

namespace {

// A room-like measurement of 2000 points from 15 Hz to 22 kHz: a mode at 63 Hz, a dip at
// 180 Hz, a rising top.
Measurement ShotMeasurement()
{
    Measurement m;
    constexpr int kPoints = 2000;
    for (int k = 0; k < kPoints; ++k) {
        // Frequencies are spaced evenly on a log scale: k = 0 gives 15 Hz and k = 1999 gives 22000
        // Hz.
        const double f = 15.0 * std::pow(22000.0 / 15.0, k / double(kPoints - 1));
        // Distance from the mode in units of 0.15 octave; the Gaussian below is +8 dB at 63 Hz and
        // about +2.9 dB one unit away.
        const double mode = std::log2(f / 63) / 0.15;
        const double dip = std::log2(f / 180) / 0.3;
        const double ripple = 1.5 * std::sin(17 * std::log(f)) * std::sin(5.3 * std::log(f));
        m.freqs.push_back(f);
        // 84 dB base with the mode and dip added, plus 2 dB per octave above 2 kHz; e.g. 8 kHz
        // adds 4 dB.
        m.levels.push_back(84 + 8 * std::exp(-mode * mode) - 6 * std::exp(-dip * dip) + ripple +
                           2 * std::log2(std::max(f, 2000.0) / 2000));
    }
    return m;
}

// The measurement drawn over a channel, the fit dialog with a result and the graph with it.
void ShootMeasurementAndFit(CDevicePanel& panel, CEqualiserWindow& window, int channel,
                            const QString& suffix, const ShootWindow& shoot)
{
    CFStatic* graph = panel.Graph();
    CMeasurementOverlay& overlay = graph->Measurements();
    // The measurement is put on the output side's channel.
    overlay.Set(false, channel, ShotMeasurement(), "room.txt");
    // Index 2 is 1/6 octave; the combo's handler sets the overlay's smoothing and redraws.
    window.SmoothingCombo()->setCurrentIndex(2);
    graph->Redraw();
    shoot(&panel, QStringLiteral("editor-%1-measurement-graph").arg(suffix));
    shoot(&window, QStringLiteral("editor-%1-measurement-eq").arg(suffix));
    CFitDialog* fit = window.OpenFit();
    fit->LowEdit()->setText(QStringLiteral("30"));
    fit->HighEdit()->setText(QStringLiteral("500"));
    // Fitting 30 to 500 Hz previews the predicted response on the graph when it succeeds.
    fit->OnFit();
    shoot(fit, QStringLiteral("editor-%1-fit").arg(suffix));
    shoot(&panel, QStringLiteral("editor-%1-fit-graph").arg(suffix));
    // Hiding drops the fit's preview; clearing the measurement and going back to unsmoothed leaves
    // the overlay as before the shots.
    fit->hide();
    overlay.Clear(false, channel);
    window.SmoothingCombo()->setCurrentIndex(0);
}

} // namespace

void ShootEqualiserWindow(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot)
{
    // Output CH2 with a peaking band at +6 dB and a low shelf at -4.5 dB beside the flat ones.
    constexpr int kChannel = 1;
    // kChannel 1 is the second output channel.
    CAudio_OutData& output = panel.Data().Output(kChannel);
    CFilter& shelf = output.Band(0);
    shelf.SetType(CFilter::lowShelf);
    shelf.SetSlope(1);
    shelf.SetFreq(120);
    shelf.SetGainStep(255);
    CFilter& peak = output.Band(1);
    peak.SetFreq(250);
    peak.SetBandwidthStep(95);
    peak.SetGainStep(360);
    CFilter& presence = output.Band(4);
    presence.SetFreq(6000);
    presence.SetBandwidthStep(40);
    presence.SetGainStep(330);
    panel.OpenEditor(EditorSlot::outputEq, false, kChannel, kChannel);
    IPanelEditor* editor = panel.Editor(EditorSlot::outputEq);
    // No editor opened: no shots.
    if (!editor) return;
    shoot(editor->Window(), QStringLiteral("editor-%1-output-eq").arg(suffix));
    shoot(&panel, QStringLiteral("editor-%1-output-eq-graph").arg(suffix));
    // The measurement and fit shots run only when the editor is a CEqualiserWindow.
    if (auto* window = dynamic_cast<CEqualiserWindow*>(editor))
        ShootMeasurementAndFit(panel, *window, kChannel, suffix, shoot);
    panel.OpenEditor(EditorSlot::inputEq, true, 0, 0);
    if (IPanelEditor* input = panel.Editor(EditorSlot::inputEq)) {
        shoot(input->Window(), QStringLiteral("editor-%1-input-eq").arg(suffix));
        // The input editor is closed after its shot; the output editor stays open.
        input->Close();
    }
}

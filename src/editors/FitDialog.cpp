/*
 * A non-modal dialog that fits one channel's equaliser bands to its loaded measurement. The
 * operator sets a frequency range, which bands may be used, whether shelves may be used, a maximum
 * boost and a target curve; Fit runs FitBands on the channel's record, fetched through a callback
 * at each fit, shows the predicted response as a preview in the graph's measurement overlay, and
 * Apply hands the result to the callback given at construction. At most one result is held; a
 * change of channel, a replaced measurement, a new target or hiding the dialog drops it with its
 * preview and disables Apply. FitResultText formats a result as lines of allowed bands followed by
 * the residuals before and after.
 */
#include "editors/FitDialog.h"

#include "measure/ChannelFit.h"
#include "model/Audio_Channel.h"
#include "model/DataDefine.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "response/graph/FStatic.h"
#include "response/graph/MeasurementOverlay.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kCurveFilter =
    "Measurements (*.txt *.csv *.frd)|*.txt;*.csv;*.frd|All Files (*.*)|*.*||";

// The whole trimmed text must be a number: empty text, "12 Hz", a leading '+' or a comma decimal
// give nullopt, since from_chars takes no sign '+' and uses no locale.
std::optional<double> Number(const QString& text)
{
    const std::string s = text.trimmed().toStdString();
    double value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::string BandText(const FitBand& band)
{
    // An inactive band reads "off".
    if (!band.Active()) return "off";
    // Type 1 is a low shelf, 2 a high shelf, and any other type a peaking band.
    std::string text = (band.type == 1   ? "Lo shelf "
                        : band.type == 2 ? "Hi shelf "
                                         : "PEQ ") +
                       std::to_string(band.freq) + " Hz " + EqGainText(band.gainStep) + " dB";
    // Only a peaking band shows Q and bandwidth; a shelf shows its slope, 12 dB/oct when the slope
    // is nonzero.
    if (band.type == 0)
        text +=
            " Q " + QText(band.bandwidthStep) + " (" + BandwidthText(band.bandwidthStep) + " oct)";
    else
        text += band.slope ? " 12 dB/oct" : " 6 dB/oct";
    return text;
}

} // namespace

std::string FitResultText(const FitResult& result, const FitOptions& options)
{
    std::string text;
    // Only allowed bands are listed, numbered from 1; e.g. with bands 2 and 3 allowed the text
    // starts "EQ2: ...", then "EQ3: ...".
    for (size_t b = 0; b < kFitBands; ++b)
        if (options.allowed[b])
            text += "EQ" + std::to_string(b + 1) + ": " + BandText(result.bands[b]) + '\n';
    // snprintf cuts the residual lines to the 160-byte buffer instead of overflowing it.
    char residual[160];
    std::snprintf(residual, sizeof residual,
                  "Residual before: %.2f dB RMS, %.2f dB largest\n"
                  "Residual after: %.2f dB RMS, %.2f dB largest",
                  result.before.rms, result.before.largest, result.after.rms, result.after.largest);
    return text + residual;
}

CFitDialog::CFitDialog(CFStatic& graph, bool input, Record record, Apply apply, QWidget* parent)
    : QDialog(parent), m_graph(graph), m_bInput(input), m_record(std::move(record)),
      m_onApply(std::move(apply))
{
    setWindowTitle(QStringLiteral("Fit"));
    auto* form = new QGridLayout;
    // Defaults: 20 to 20000 Hz and a 3 dB maximum boost.
    m_low = new QLineEdit(QStringLiteral("20"), this);
    m_high = new QLineEdit(QStringLiteral("20000"), this);
    m_boost = new QLineEdit(QStringLiteral("3"), this);
    for (QLineEdit* edit : {m_low, m_high, m_boost})
        edit->setMaximumWidth(70);
    form->addWidget(new QLabel(QStringLiteral("Range"), this), 0, 0);
    auto* range = new QHBoxLayout;
    range->addWidget(m_low);
    range->addWidget(new QLabel(QStringLiteral("to"), this));
    range->addWidget(m_high);
    range->addWidget(new QLabel(QStringLiteral("Hz"), this));
    range->addStretch();
    form->addLayout(range, 0, 1);

    form->addWidget(new QLabel(QStringLiteral("Bands"), this), 1, 0);
    auto* bands = new QHBoxLayout;
    for (size_t b = 0; b < kFitBands; ++b) {
        m_bandBoxes[b] = new QCheckBox(QStringLiteral("EQ%1").arg(b + 1), this);
        // Every band starts allowed; the shelves box starts unchecked.
        m_bandBoxes[b]->setChecked(true);
        bands->addWidget(m_bandBoxes[b]);
    }
    m_shelves = new QCheckBox(QStringLiteral("Shelves"), this);
    bands->addWidget(m_shelves);
    bands->addStretch();
    form->addLayout(bands, 1, 1);

    form->addWidget(new QLabel(QStringLiteral("Max boost"), this), 2, 0);
    auto* boost = new QHBoxLayout;
    boost->addWidget(m_boost);
    boost->addWidget(new QLabel(QStringLiteral("dB (0 to 15)"), this));
    boost->addStretch();
    form->addLayout(boost, 2, 1);

    form->addWidget(new QLabel(QStringLiteral("Target"), this), 3, 0);
    auto* target = new QHBoxLayout;
    m_targetLabel = new QLabel(this);
    m_targetFlat = new QPushButton(QStringLiteral("Flat"), this);
    m_targetFile = new QPushButton(QStringLiteral("File..."), this);
    QPushButton* flat = m_targetFlat;
    QPushButton* file = m_targetFile;
    target->addWidget(m_targetLabel, 1);
    target->addWidget(flat);
    target->addWidget(file);
    form->addLayout(target, 3, 1);
    // The target's name is the overlay's, so it matches what the graph draws.
    m_targetLabel->setText(QString::fromStdString(graph.Measurements().TargetName()));

    m_result = new QLabel(QStringLiteral("No fit yet."), this);
    m_result->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_result->setMinimumHeight(m_result->fontMetrics().height() * 8);
    m_result->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    m_fit = new QPushButton(QStringLiteral("Fit"), this);
    m_apply = new QPushButton(QStringLiteral("Apply"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    // Apply stays disabled until a fit succeeds.
    m_apply->setEnabled(false);
    for (QPushButton* button : {flat, file, m_fit, m_apply, close})
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_fit);
    buttons->addWidget(m_apply);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_result, 1);
    layout->addLayout(buttons);

    connect(m_fit, &QPushButton::clicked, this, &CFitDialog::OnFit);
    connect(m_apply, &QPushButton::clicked, this, &CFitDialog::OnApply);
    // Close only hides; hideEvent then drops the result.
    connect(close, &QPushButton::clicked, this, &QDialog::hide);
    connect(flat, &QPushButton::clicked, this, &CFitDialog::OnTargetFlat);
    connect(file, &QPushButton::clicked, this, &CFitDialog::OnTargetFile);
}

void CFitDialog::SetChannel(int channel)
{
    // The same channel keeps its result and its range.
    if (channel == m_nChannel) return;
    DropResult();
    m_nChannel = channel;
    ProposeRange();
}

void CFitDialog::MeasurementReplaced()
{
    DropResult();
    ProposeRange();
}

void CFitDialog::ProposeRange()
{
    const Measurement* measurement = m_graph.Measurements().MeasurementOf(m_bInput, m_nChannel);
    // Without a measurement the range fields keep their text.
    if (!measurement || measurement->freqs.empty()) return;
    // The measured span is rounded inward to whole hertz and clamped to 20..20000; e.g. 15 to
    // 22000 Hz gives 20 to 20000, and 31.2 to 480.7 Hz gives 32 to 480.
    const double low = std::clamp(std::ceil(measurement->freqs.front()), 20.0, 20000.0);
    const double high = std::clamp(std::floor(measurement->freqs.back()), 20.0, 20000.0);
    m_low->setText(QString::number(low));
    m_high->setText(QString::number(high));
}

void CFitDialog::DropResult()
{
    m_lastResult.reset();
    m_apply->setEnabled(false);
    // The preview is cleared and the graph redrawn only when there is one, so dropping nothing
    // costs no redraw.
    if (m_graph.Measurements().HasPreview()) {
        m_graph.Measurements().ClearPreview();
        m_graph.Redraw();
    }
}

void CFitDialog::Refuse(const std::string& reason)
{
    ShowMessageBox(reason, MB_OK | MB_ICONWARNING, {}, this);
}

std::optional<FitOptions> CFitDialog::ReadOptions(std::string& problem) const
{
    FitOptions options;
    const auto low = Number(m_low->text());
    const auto high = Number(m_high->text());
    const auto boost = Number(m_boost->text());
    // An unreadable range or boost is refused here; the checks on the values are
    // FitOptionsProblem's.
    if (!low || !high) {
        problem = "The range is two frequencies in Hz, e.g. 40 to 400.";
        return std::nullopt;
    }
    if (!boost) {
        problem = "The max boost is a number of dB, 0 to 15.";
        return std::nullopt;
    }
    options.lowHz = *low;
    options.highHz = *high;
    options.maxBoostDb = *boost;
    options.shelves = m_shelves->isChecked();
    for (size_t b = 0; b < kFitBands; ++b)
        options.allowed[b] = m_bandBoxes[b]->isChecked();
    // A non-empty problem from FitOptionsProblem refuses the options.
    problem = FitOptionsProblem(options);
    if (!problem.empty()) return std::nullopt;
    return options;
}

void CFitDialog::OnFit()
{
    CMeasurementOverlay& overlay = m_graph.Measurements();
    // nullptr when the channel has no measurement.
    const GridMeasurement* measured = overlay.OnGrid(m_bInput, m_nChannel);
    if (!measured) {
        Refuse("The channel has no measurement: load one first (Measurement...).");
        return;
    }
    std::string problem;
    const std::optional<FitOptions> options = ReadOptions(problem);
    if (!options) {
        Refuse("Nothing fitted: " + problem);
        return;
    }
    // The wait cursor is restored before any refusal box is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const FitResult result =
        FitBands(FitProblemOf(m_record(), measured->levels, overlay.Target()), *options);
    QApplication::restoreOverrideCursor();
    if (!result.ok) {
        Refuse("Nothing fitted: " + result.message);
        return;
    }
    // The options are kept with the result, so Apply uses what this fit was made with even after
    // the fields are edited.
    m_lastResult = result;
    m_lastOptions = *options;
    // The overlay's range becomes the fitted range and the predicted curve is shown as the
    // preview.
    overlay.SetRange(options->lowHz, options->highHz);
    overlay.SetPreview(m_bInput, m_nChannel, result.predicted);
    m_graph.Redraw();
    m_result->setText(QString::fromStdString(FitResultText(result, *options)));
    m_apply->setEnabled(true);
}

void CFitDialog::OnApply()
{
    if (!m_lastResult) return;
    // Copies are taken because DropResult resets m_lastResult before the callback runs.
    const FitResult result = *m_lastResult;
    const FitOptions options = m_lastOptions;
    DropResult();
    m_onApply(result, options);
    m_graph.Redraw();
}

void CFitDialog::OnTargetFile()
{
    FileDialogRequest request;
    request.title = "Target";
    request.filter = kCurveFilter;
    const std::optional<std::string> path = ChooseFile(request, this);
    if (!path) return;
    const MeasurementRead read = ReadMeasurementFile(*path);
    if (!read.ok) {
        Refuse("The target was not changed: " + *path + " is no response curve.\n" + read.message);
        return;
    }
    // The target is put on the overlay's grid; its label is the path's last segment after '/'.
    const GridMeasurement grid = MeasurementOnGrid(read.measurement);
    const QString name = QString::fromStdString(*path).section('/', -1);
    m_graph.Measurements().SetTarget(grid.levels, name.toStdString());
    m_targetLabel->setText(name);
    // A result fitted to the old target is dropped.
    DropResult();
    m_graph.Redraw();
}

void CFitDialog::OnTargetFlat()
{
    // nullopt sets a flat target; the label is read back from the overlay's name for it.
    m_graph.Measurements().SetTarget(std::nullopt, {});
    m_targetLabel->setText(QString::fromStdString(m_graph.Measurements().TargetName()));
    DropResult();
    m_graph.Redraw();
}

void CFitDialog::hideEvent(QHideEvent* event)
{
    // A result not applied is no longer shown once the dialog is closed.
    DropResult();
    QDialog::hideEvent(event);
}

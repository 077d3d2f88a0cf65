#pragma once
#include "measure/EqFit.h"

#include <QDialog>

#include <functional>
#include <optional>

class CAudio_Channel;
class CFStatic;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The equaliser window's "Fit...": the range, the bands the fit may set (and whether shelves),
// the boost limit and the target (flat or a file); Fit shows the bands and residuals and draws
// the result on the graph without touching the channel; Apply hands the result to the window,
// which makes it one step of the panel's history. Refused options say why and change nothing.
class CFitDialog : public QDialog
{
    Q_OBJECT
public:
    // What the window does with an accepted fit: the bands into the channel and its group.
    using Apply = std::function<void(const FitResult& result, const FitOptions& options)>;
    // The record of the channel the fit works on (the window's shown channel).
    using Record = std::function<CAudio_Channel&()>;

    CFitDialog(CFStatic& graph, bool input, Record record, Apply apply, QWidget* parent);

    // The window shows another channel: a fit not applied is dropped.
    void SetChannel(int channel);
    int Channel() const { return m_nChannel; }
    // The range the channel's measurement covers within 20 Hz to 20 kHz (a fit should not chase
    // the end levels the grid holds beyond it).
    void ProposeRange();
    // The channel's measurement was replaced: a fit of the old one is dropped.
    void MeasurementReplaced();

    // The buttons (tests press them as the operator does).
    void OnFit();
    void OnApply();
    void OnTargetFile();
    void OnTargetFlat();

    QLineEdit* LowEdit() const { return m_low; }
    QLineEdit* HighEdit() const { return m_high; }
    QLineEdit* BoostEdit() const { return m_boost; }
    QCheckBox* BandBox(int band) const { return m_bandBoxes[static_cast<size_t>(band)]; }
    QCheckBox* ShelvesBox() const { return m_shelves; }
    QPushButton* FitButton() const { return m_fit; }
    QPushButton* ApplyButton() const { return m_apply; }
    QLabel* ResultLabel() const { return m_result; }
    QLabel* TargetLabel() const { return m_targetLabel; }
    QPushButton* TargetFileButton() const { return m_targetFile; }
    QPushButton* TargetFlatButton() const { return m_targetFlat; }
    const std::optional<FitResult>& Result() const { return m_lastResult; }

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // The options as typed, or the reason they are refused.
    std::optional<FitOptions> ReadOptions(std::string& problem) const;
    void DropResult();
    void Refuse(const std::string& reason);

    CFStatic& m_graph;
    bool m_bInput = false;
    int m_nChannel = 0;
    Record m_record;
    Apply m_onApply;
    QLineEdit* m_low = nullptr;
    QLineEdit* m_high = nullptr;
    QLineEdit* m_boost = nullptr;
    std::array<QCheckBox*, kFitBands> m_bandBoxes{};
    QCheckBox* m_shelves = nullptr;
    QLabel* m_targetLabel = nullptr;
    QPushButton* m_targetFile = nullptr;
    QPushButton* m_targetFlat = nullptr;
    QPushButton* m_fit = nullptr;
    QPushButton* m_apply = nullptr;
    QLabel* m_result = nullptr;
    std::optional<FitResult> m_lastResult;
    FitOptions m_lastOptions;
};

// The text of a fit's bands and residuals as the dialog shows it.
std::string FitResultText(const FitResult& result, const FitOptions& options);

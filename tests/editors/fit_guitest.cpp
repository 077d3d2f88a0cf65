/*
 * Drives the equaliser window's measurement row and fit dialog on a panel connected to the
 * simulated processor. The fixture opens the output equaliser and loads a synthetic room curve
 * through a swapped file dialog handler. It then opens the fit dialog with a 40 Hz to 8 kHz range.
 * Tests compare band tuples, the undo stack, the graph's measurement overlay and the bands the
 * processor holds. A fit only previews until Apply, which makes one undo step covering the channel
 * and its group; refused input leaves all of these as they were.
 */
#include "EditorSimFixture.h"

#include "app/PanelHistory.h"
#include "device/ChannelGroups.h"
#include "editors/EQDlg.h"
#include "editors/EqualiserWindow.h"
#include "editors/FitDialog.h"
#include "model/Audio_Data.h"
#include "platform/FileDialog.h"
#include "response/Filter.h"
#include "response/graph/FStatic.h"
#include "response/graph/MeasurementOverlay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>

#include <cmath>
#include <fstream>
#include <tuple>
#include <vector>

// The measurement row and the fit dialog of the equaliser window, on a panel connected to the
// simulated processor: what a fit changes (nothing before Apply; then the channel, its group and
// the processor, as one step) and what it refuses.
namespace {

using BandValues = std::tuple<int, int, int, int, int, int>; // type freq bw gain slope bypass

// Packs a section into the tuple order of BandValues, so whole channels compare with one
// EXPECT_EQ; Bypass is carried as an int alongside the codes.
BandValues ValuesOf(const CFilter& f)
{
    return {f.Type(), f.Freq(), f.BandwidthCode(), f.GainCode(), f.Slope(), f.Bypass()};
}

// A measured loudspeaker in a room: 80 dB with a +7 dB mode at 120 Hz and a dip at 2 kHz.
std::string RoomText()
{
    std::string text = "* Measurement data\n* Freq(Hz) SPL(dB) Phase(degrees)\n";
    // 601 points spaced evenly in log frequency: k = 0 gives 20 Hz, k = 300 gives 20 * sqrt(1000),
    // about 632 Hz, and k = 600 gives 20 kHz.
    for (int k = 0; k <= 600; ++k) {
        const double f = 20.0 * std::pow(1000.0, k / 600.0);
        // The mode and the dip are Gaussian bumps measured in octaves. At 120 Hz mode is 0 and the
        // level is 87 dB; one octave away mode is 5 and the bump is 7 * exp(-25), nothing. The dip
        // is wider: at 4 kHz dip is 2 and it has shrunk to 4 * exp(-4), about 0.07 dB.
        const double mode = std::log2(f / 120) / 0.2;
        const double dip = std::log2(f / 2000) / 0.5;
        const double level = 80 + 7 * std::exp(-mode * mode) - 4 * std::exp(-dip * dip);
        // Each line is frequency, level and a phase of 0, in the order the header names them.
        text += std::to_string(f) + ' ' + std::to_string(level) + " 0\n";
    }
    return text;
}

class FitTest : public EditorSimFixture
{
protected:
    // Connects panel 0 to the simulator before opening, so edits have a processor to reach. An
    // ASSERT here only returns from this void helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test.
    void OpenOutputEq(int channel)
    {
        m_pPanel = &Connect(0);
        m_pPanel->OpenEditor(EditorSlot::outputEq, false, channel, channel);
        m_window = dynamic_cast<CEqualiserWindow*>(m_pPanel->Editor(EditorSlot::outputEq));
        ASSERT_NE(m_window, nullptr);
    }
    CFilter& Section(int output, int band) const
    {
        return m_pPanel->Data().Output(output).Band(band);
    }
    // All six bands of one output as tuples, in band order.
    std::vector<BandValues> Bands(int output) const
    {
        std::vector<BandValues> values;
        for (int j = 0; j < 6; ++j)
            values.push_back(ValuesOf(Section(output, j)));
        return values;
    }
    // What the simulated processor holds for a band; tests read it inside WaitFor, because the
    // model changes before the processor has it.
    PackedBand WireBand(int output, int band) const
    {
        return State().m_outputs[static_cast<size_t>(output)].m_bands[static_cast<size_t>(band)];
    }
    QUndoStack& Stack() const { return m_pPanel->History().Stack(); }
    CMeasurementOverlay& Overlay() const { return m_pPanel->Graph()->Measurements(); }
    // Writes text into the current directory under name and returns the full path, overwriting any
    // file of that name. The temporary ofstream closes at the end of its statement, so the file is
    // complete before the path is used.
    std::string TempFile(const char* name, const std::string& text) const
    {
        const std::string path = QDir::current().filePath(name).toStdString();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Installs a handler that answers every file dialog with path, clicks, then restores the
    // previous handler, so no real dialog opens. processEvents lets work queued by the click run
    // before the caller checks.
    static void ClickWithFile(QPushButton* button, const std::string& path)
    {
        const FileDialogHandler previous =
            SetFileDialogHandler([path](const FileDialogRequest&) { return path; });
        button->click();
        SetFileDialogHandler(previous);
        QCoreApplication::processEvents();
    }
    // The fit dialog with the room measurement loaded for the shown channel.
    CFitDialog* FitWithRoom()
    {
        // The measurement loads for the channel the window shows; an empty message list confirms
        // the reader accepted it before the fit dialog opens.
        ClickWithFile(m_window->MeasurementButton(), TempFile("room.txt", RoomText()));
        EXPECT_TRUE(boxes.Messages().empty());
        CFitDialog* fit = m_window->OpenFit();
        fit->LowEdit()->setText("40");
        fit->HighEdit()->setText("8000");
        return fit;
    }

    CDevicePanel* m_pPanel = nullptr;
    CEqualiserWindow* m_window = nullptr;
};

TEST_F(FitTest, AFitIsShownFirstThenAppliedAsOneStepToTheGroupAndTheProcessor)
{
    ASSERT_NO_FATAL_FAILURE(OpenOutputEq(0));
    // Group 1 holds CH1 and CH3, so Apply must reach output 2 too; CH2 stays out as the control.
    ChannelGroups::Toggle(m_pPanel->Groups(), false, 1, 0, m_pPanel->Data().Output(0));
    ChannelGroups::Toggle(m_pPanel->Groups(), false, 1, 2, m_pPanel->Data().Output(2));
    CFitDialog* fit = FitWithRoom();
    const std::vector<BandValues> before = Bands(0);

    fit->FitButton()->click();
    // The streamed count is only built when the assertion fails, telling how many boxes explain a
    // missing result.
    ASSERT_TRUE(fit->Result().has_value()) << boxes.Texts().size();
    const FitResult result = *fit->Result();
    // The fit must at least halve the RMS error over the 40 Hz to 8 kHz range.
    EXPECT_LT(result.after.rms, result.before.rms / 2);
    EXPECT_TRUE(fit->ApplyButton()->isEnabled());
    EXPECT_TRUE(Overlay().HasPreview());
    EXPECT_NE(fit->ResultLabel()->text().indexOf("Residual after"), -1);
    EXPECT_EQ(Bands(0), before) << "nothing applied yet";
    EXPECT_EQ(Stack().count(), 0);

    fit->ApplyButton()->click();
    EXPECT_FALSE(Overlay().HasPreview());
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_EQ(Stack().undoText(), "Fit CH_1");
    for (int output : {0, 2}) {
        for (int j = 0; j < 6; ++j) {
            SCOPED_TRACE(testing::Message() << "CH" << output + 1 << " EQ" << j + 1);
            const FitBand& b = result.bands[static_cast<size_t>(j)];
            const CFilter& f = Section(output, j);
            EXPECT_EQ(f.Bypass(), b.Active() ? 0 : 1);
            // Gain code 300 is 0 dB in steps of 0.1 dB, so 330 is the +3 dB boost limit these
            // tests run with.
            EXPECT_LE(f.GainCode(), 330) << "no boost beyond 3 dB";
            if (!b.Active()) continue;
            EXPECT_EQ(std::tuple(f.Type(), f.Freq(), f.GainCode()),
                      std::tuple(b.type, b.freq, b.gainStep));
            // Type 0 is the first type in the list; bandwidth is compared only for it.
            if (b.type == 0) {
                EXPECT_EQ(f.BandwidthCode(), b.bandwidthStep);
            }
        }
    }
    // A default-constructed CFilter is the flat band a panel starts with, so CH2 must still hold
    // six of those.
    EXPECT_EQ(Bands(1), std::vector<BandValues>(6, ValuesOf(CFilter()))) << "CH2 is in no group";
    // The band nearest the 120 Hz mode cuts it, on the processor of both channels.
    int cut = -1;
    // A cut (gain code under 300) between 90 and 160 Hz is the band aimed at the 120 Hz mode; if
    // several match, the last index wins.
    for (int j = 0; j < 6; ++j) {
        const FitBand& b = result.bands[static_cast<size_t>(j)];
        if (b.Active() && b.gainStep < 300 && b.freq > 90 && b.freq < 160) cut = j;
    }
    ASSERT_NE(cut, -1) << fit->ResultLabel()->text().toStdString();
    const FitBand& mode = result.bands[static_cast<size_t>(cut)];
    // Both grouped outputs must carry the cut to the processor, not only to the model.
    EXPECT_TRUE(WaitFor([&] {
        return WireBand(0, cut).m_nFreq == mode.freq && WireBand(0, cut).m_nGain == mode.gainStep &&
               WireBand(2, cut).m_nFreq == mode.freq && WireBand(2, cut).m_nGain == mode.gainStep;
    }));

    // One Undo reverts the whole fit on both channels, which shows Apply was a single step.
    m_pPanel->History().Undo();
    EXPECT_EQ(Bands(0), before);
    EXPECT_EQ(Bands(2), before);
    EXPECT_TRUE(WaitFor(
        [&] { return WireBand(0, cut).m_nGain == 300 && WireBand(2, cut).m_nGain == 300; }));
    // Texts()[0] is only read on failure, when the list is not empty.
    EXPECT_TRUE(boxes.Messages().empty()) << boxes.Texts()[0];
}

// Each refused option is told with its reason; no band, step or drawn result changes.
TEST_F(FitTest, ARefusedOptionSaysWhyAndChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(OpenOutputEq(1));
    CFitDialog* fit = FitWithRoom();
    const std::vector<BandValues> before = Bands(1);
    struct Case
    {
        const char* low;
        const char* high;
        const char* boost;
        const char* said;
    };
    // The first two ranges are refused as too few points (1000-1100 Hz is narrow, 400-40 is
    // reversed). The boost must be a number from 0 to 15 dB.
    const Case cases[] = {
        {"1000", "1100", "3", "a fit needs at least 10"},
        {"400", "40", "3", "a fit needs at least 10"},
        {"40", "8000", "-1", "0 to 15 dB"},
        {"40", "8000", "15.5", "0 to 15 dB"},
        {"40", "8000", "three", "0 to 15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << '-' << c.high << " boost " << c.boost);
        // Cleared per case so exactly one box can be counted for it.
        boxes.Clear();
        fit->LowEdit()->setText(c.low);
        fit->HighEdit()->setText(c.high);
        fit->BoostEdit()->setText(c.boost);
        fit->FitButton()->click();
        ASSERT_EQ(boxes.Messages().size(), 1u);
        EXPECT_NE(boxes.Messages()[0].text.find(c.said), std::string::npos)
            << boxes.Messages()[0].text;
        EXPECT_FALSE(fit->Result().has_value());
        EXPECT_FALSE(fit->ApplyButton()->isEnabled());
        EXPECT_FALSE(Overlay().HasPreview());
    }

    // A target file without a single point: refused with the reader's reason, the target stays.
    boxes.Clear();
    // Only comment lines, so the reader finds no point; the overlay's target stays flat.
    const std::string empty = TempFile("house.txt", "* house curve\n* no points yet\n");
    ClickWithFile(fit->TargetFileButton(), empty);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_NE(boxes.Messages()[0].text.find("no points"), std::string::npos)
        << boxes.Messages()[0].text;
    EXPECT_TRUE(Overlay().TargetIsFlat());
    EXPECT_EQ(fit->TargetLabel()->text(), "flat");

    // A measurement that is none: the reader's line-numbered reason, the one loaded stays.
    boxes.Clear();
    const std::string source = Overlay().Source(false, 1);
    // Frequencies must rise. 150 after 200 sits on the fourth line of the file, counting the
    // comment line, and the reason must name that line.
    const std::string unsorted =
        TempFile("unsorted.txt", "* sweep\n100 80\n200 81\n150 79\n300 80\n");
    ClickWithFile(m_window->MeasurementButton(), unsorted);
    ASSERT_EQ(boxes.Messages().size(), 1u);
    EXPECT_NE(boxes.Messages()[0].text.find("line 4"), std::string::npos)
        << boxes.Messages()[0].text;
    EXPECT_EQ(Overlay().Source(false, 1), source);

    // After every refusal the bands and the undo stack are as before.
    EXPECT_EQ(Bands(1), before);
    EXPECT_EQ(Stack().count(), 0);
}

// A measurement belongs to its channel; the settings bring it back to a channel that has none;
// the row's switches reach the graph; the predicted response is written in the form it is read.
TEST_F(FitTest, TheMeasurementRowLoadsRemembersShowsAndExports)
{
    ASSERT_NO_FATAL_FAILURE(OpenOutputEq(0));
    const std::string room = TempFile("room.txt", RoomText());
    ClickWithFile(m_window->MeasurementButton(), room);
    // Loaded for channel 0 only; channel 1 has none.
    EXPECT_EQ(Overlay().Source(false, 0), room);
    EXPECT_FALSE(Overlay().Has(false, 1));

    // Clear drops the overlay's copy. Switching tabs away and back restores it from the panel's
    // settings, while channel 1, never loaded, stays empty.
    Overlay().Clear(false, 0); // as a panel that never had it
    m_window->Tabs()->setCurrentIndex(1);
    EXPECT_FALSE(Overlay().Has(false, 1));
    m_window->Tabs()->setCurrentIndex(0);
    EXPECT_EQ(Overlay().Source(false, 0), room);

    m_window->SmoothingCombo()->setCurrentIndex(2);
    EXPECT_EQ(Overlay().SmoothingOf(), Smoothing::sixth);
    m_window->MeasurementShownBox()->click();
    EXPECT_FALSE(Overlay().Shown());
    m_window->MeasurementShownBox()->click();
    EXPECT_TRUE(Overlay().Shown());

    // A 5 dB cut on band 2 (code 250) gives the exported prediction something other than flat to
    // carry.
    Section(0, 1).SetGainStep(250);
    const std::string exported = QDir::current().filePath("predicted.txt").toStdString();
    ClickWithFile(m_window->ExportPredictedButton(), exported);
    const MeasurementRead read = ReadMeasurementFile(exported);
    ASSERT_TRUE(read.ok) << read.message;
    // The export must read back through the same reader as a measurement, with one point per grid
    // frequency and each level within 0.0005 dB of the overlay's prediction.
    const GridCurve predicted = *Overlay().Predicted(false, 0, m_pPanel->Data().Output(0));
    ASSERT_EQ(read.measurement.freqs.size(), size_t{kGridCount});
    for (size_t i = 0; i < kGridCount; ++i)
        ASSERT_NEAR(read.measurement.levels[i], predicted[i], 0.0005) << kGridFreqs[i];

    // A fit not applied goes with the window.
    CFitDialog* fit = m_window->OpenFit();
    fit->FitButton()->click();
    ASSERT_TRUE(Overlay().HasPreview());
    // Closing the editors closes the fit dialog and drops its unapplied preview.
    m_pPanel->CloseEditors();
    EXPECT_FALSE(fit->isVisible());
    EXPECT_FALSE(Overlay().HasPreview());
    EXPECT_TRUE(boxes.Messages().empty());
}

} // namespace

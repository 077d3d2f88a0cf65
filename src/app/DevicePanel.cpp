/*
 * Builds one device panel window from its model's layout template and wires strip, lamp, editor
 * and bottom-row clicks to their actions. The panel logic drives the working set, port, meters and
 * title through the display methods at the end. Each editor slot holds one lazily made editor and
 * its last request, and the three graph editors shut one another. The document, logic, history and
 * A/B slots are made in that order and destroyed in roughly the reverse order. Hooks() can supply
 * editors, bottom-row dialogs, port choice and the transfer wait in place of the built-in ones.
 */
#include "app/DevicePanel.h"

#include "app/Commands.h"
#include "app/CompareSlots.h"
#include "app/PanelHistory.h"
#include "app/PanelHooks.h"
#include "app/SimulatedPorts.h"
#include "controls/OutSelLine.h"
#include "controls/SLamp.h"
#include "controls/XPStyleButton.h"
#include "controls/xSkinButton.h"
#include "device/Settings.h"
#include "link/ui/FrameLogWnd.h"
#include "link/ui/LinkDialogs.h"
#include "manage/RemoteAccessDlg.h"
#include "model/Audio_Data.h"
#include "model/TarnQZLinkDoc.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "response/graph/FStatic.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

#include <span>

namespace {

// Colours of the bottom row's captions.
const QColor kWhite(255, 255, 255);
// Red marks the "UnConnect" caption and black the "Connection" caption; white is the start colour
// of every bottom caption.
const QColor kLit(255, 0, 0);
const QColor kUnlit(0, 0, 0);

// Bitmap resources of the skinned buttons: normal, pressed, hover, mask.
constexpr int kSkinNormal = 207;
// The pressed bitmap also serves as the hover bitmap: SetSkin receives kSkinDown twice.
constexpr int kSkinDown = 206;
constexpr int kSkinMask = 208;

// An editor slot's value indexes m_editors directly, so every slot's value must lie within that
// array.
constexpr int Index(EditorSlot slot)
{
    return static_cast<int>(slot);
}

QColor ColourOf(const CurveColour& c)
{
    return QColor(c.red, c.green, c.blue);
}

// The folder of a dialog's initial name ("<dir>/*.dia24").
std::string FolderOf(const std::string& initialName)
{
    // A name without a slash has no folder: "x.dia24" gives "", and "/a/b/x.dia24" gives "/a/b".
    const size_t slash = initialName.find_last_of('/');
    return slash == std::string::npos ? std::string() : initialName.substr(0, slash);
}

// "All files (*.dat48 *.dat);;..."
std::string QtFilterOf(const std::vector<FileFilter>& filters)
{
    // Filters are joined with ";;" and a filter's patterns with spaces. For example, {"All files",
    // {"*.dat48", "*.dat"}} gives "All files (*.dat48 *.dat)".
    std::string text;
    for (const FileFilter& filter : filters) {
        if (!text.empty()) text += ";;";
        text += filter.name + " (";
        for (size_t i = 0; i < filter.patterns.size(); ++i)
            text += (i ? " " : "") + filter.patterns[i];
        text += ")";
    }
    return text;
}

} // namespace

// One set of hooks serves every panel in the process, and callers use a hook only when it is set.
PanelHooks& Hooks()
{
    static PanelHooks hooks;
    return hooks;
}

// The layout and family pointers are dereferenced unchecked, so the model must be one that both
// tables know.
CDevicePanel::CDevicePanel(int model, QWidget* parent, CPanelLogic::PumpMode pumpMode)
    : QWidget(parent), m_layout(*LayoutOfModel(model)), m_doc(std::make_unique<CTarnQZLinkDoc>())
{
    const PanelFamily& family = *FamilyOfModel(model);
    setObjectName(QString::fromUtf8(family.className.data(), family.className.size()));
    m_logic = std::make_unique<CPanelLogic>(family, *m_doc, *this, pumpMode);
    // Fast transfer comes from the stored settings and is off when none is stored.
    m_logic->SetFastTransfer(
        CSettings().Value(QString::fromLatin1(CPanelLogic::kFastTransferKey), false).toBool());
    // Every editor request carries the family's model from the start, before any editor opens.
    for (EditorEntry& entry : m_editors)
        entry.request.m_nModel = family.model;
    BuildControls();
    ConnectControls();
    InitialUpdate();
    // The history is made after InitialUpdate, so any working-set replacement during setup finds
    // m_history null, and the replacement methods test for that. The A/B slots need the history,
    // so they come last.
    m_history = std::make_unique<CPanelHistory>(*this);
    m_compare = std::make_unique<CCompareSlots>(*m_history, *m_doc);
}

CDevicePanel::~CDevicePanel()
{
    // The A/B slots hold a reference to the history, so they go before it.
    m_compare.reset();
    m_frameLog.reset(); // listens to the link
    m_history.reset();
    // Editors go before the logic: their windows may still point into the working set.
    for (EditorEntry& entry : m_editors)
        entry.editor.reset();
    m_logic.reset(); // closes the port
}

CAudio_Data& CDevicePanel::Data()
{
    return m_doc->Data();
}

QWidget* CDevicePanel::Control(int id) const
{
    return ::Control(this, id);
}

// ---- building -------------------------------------------------------------------------------

void CDevicePanel::BuildControls()
{
    // The factory keeps the graph and routing controls in m_graph and m_routing. InitialUpdate,
    // ShowRouting and RedrawGraph dereference them unchecked, so the template must contain both.
    BuildForm(this, PanelTemplate(m_layout), [this](const ControlSpec& spec, QWidget* parent) {
        const QString caption = QString::fromUtf8(spec.caption ? spec.caption : "");
        QWidget* widget = nullptr;
        switch (RoleOf(spec)) {
        case PanelControlRole::caption:
            return widget; // a plain label
        case PanelControlRole::name: {
            auto* button = new QPushButton(caption, parent);
            button->setFlat(true);
            widget = button;
            break;
        }
        case PanelControlRole::meter:
            widget = new CSLamp(parent);
            break;
        case PanelControlRole::toggle: {
            auto* button = new QPushButton(caption, parent);
            button->setCheckable(true);
            widget = button;
            break;
        }
        case PanelControlRole::button:
            widget = new QPushButton(caption, parent);
            break;
        case PanelControlRole::lamp:
            widget = new CXPStyleButton(caption, parent);
            break;
        case PanelControlRole::graph:
            m_graph = new CFStatic(parent);
            widget = m_graph;
            break;
        case PanelControlRole::routing:
            m_routing = new COutSelLine(parent);
            widget = m_routing;
            break;
        case PanelControlRole::bottom:
            widget = new CxSkinButton(caption, parent);
            break;
        }
        // Buttons take no keyboard focus, so a click leaves the focus where it was.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            button->setFocusPolicy(Qt::NoFocus);
        return widget;
    });
}

void CDevicePanel::ConnectControls()
{
    const PanelFamily& family = Family();
    // Only buttons are connected. A control the layout lacks comes back null and is skipped,
    // because qobject_cast of null is null.
    auto onClick = [this](QWidget* widget, auto handler) {
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            connect(button, &QAbstractButton::clicked, this, handler);
    };
    struct EditorButton
    {
        StripColumn column;
        EditorSlot slot;
        int page; // -1: the channel again; -2: the page stays
    };
    // Input gain and delay open the same editor, on pages 0 and 1. The EQ buttons open their
    // editor on the channel's own number.
    static constexpr EditorButton kInputButtons[] = {
        {StripColumn::gain, EditorSlot::inputGain, 0},
        {StripColumn::delay, EditorSlot::inputGain, 1},
        {StripColumn::eq, EditorSlot::inputEq, -1},
    };
    static constexpr EditorButton kOutputButtons[] = {
        {StripColumn::mixer, EditorSlot::output, 0}, {StripColumn::gain, EditorSlot::output, 1},
        {StripColumn::delay, EditorSlot::output, 2}, {StripColumn::limit, EditorSlot::output, 3},
        {StripColumn::xover, EditorSlot::xover, -2}, {StripColumn::eq, EditorSlot::outputEq, -1},
    };
    for (int side = 0; side < 2; ++side) {
        const bool input = side == 0;
        const int count = input ? family.inputs : family.outputs;
        for (int k = 0; k < count; ++k) {
            onClick(StripButton(input, StripColumn::mute, k),
                    [this, input, k] { ToggleMute(input, k); });
            onClick(StripButton(input, StripColumn::polarity, k),
                    [this, input, k] { TogglePolarity(input, k); });
            onClick(Lamp(input, k), [this, input, k] { ToggleLamp(input, k); });
            const std::span<const EditorButton> buttons =
                input ? std::span<const EditorButton>(kInputButtons) : kOutputButtons;
            for (const EditorButton& b : buttons) {
                onClick(StripButton(input, b.column, k), [this, b, input, k] {
                    // For example, output 2's EQ button opens outputEq on page 2, while the XOver
                    // button reopens the crossover editor on whatever page it last had.
                    const int page = b.page == -1   ? k
                                     : b.page == -2 ? Context(b.slot).m_nPage
                                                    : b.page;
                    OpenEditor(b.slot, input, k, page);
                });
            }
        }
    }
    // The bottom buttons are numbered 0..kBottomButtons-1 in the same order as the BottomButton
    // enum.
    for (int b = 0; b < kBottomButtons; ++b) {
        const auto button = static_cast<BottomButton>(b);
        onClick(BottomButtonWidget(button), [this, button] { OnBottomButton(button); });
    }
}

void CDevicePanel::InitialUpdate()
{
    const PanelFamily& family = Family();
    for (int k = 0; k < family.inputs; ++k)
        if (CSLamp* meter = Meter(true, k)) meter->Layout();
    for (int k = 0; k < family.outputs; ++k)
        if (CSLamp* meter = Meter(false, k)) meter->Layout();
    for (int b = 0; b < kBottomButtons; ++b) {
        if (CxSkinButton* button = BottomButtonWidget(static_cast<BottomButton>(b))) {
            button->SetTextColor(kWhite);
            // Every bottom button starts with white text and the same skin; ShowConnection later
            // recolours the connection caption.
            button->SetSkin(kSkinNormal, kSkinDown, kSkinDown, 0, 0, kSkinMask, 0, 0, 0);
        }
    }
    m_logic->SetShownName(Data().Name());
    m_logic->UpdateTitle();
    // The graph reads the working set directly, so later edits only need a redraw.
    m_graph->AttachDocument(&Data());
    m_graph->SetupPlot();
    m_graph->SetMode(0);
    m_logic->RefreshStrips();
    // The routing lines run from each input's "EQ" button to each output's "Mixer" button.
    for (int k = 0; k < family.inputs; ++k) {
        if (QWidget* eq = StripButton(true, StripColumn::eq, k))
            m_routing->SetInputAnchor(QRect(eq->mapToGlobal(QPoint(0, 0)), eq->size()), k);
        // For this input, every group's entry starts empty.
        for (auto& group : m_groups.inputs)
            group[k] = nullptr;
    }
    for (int k = 0; k < family.outputs; ++k) {
        if (QWidget* mixer = StripButton(false, StripColumn::mixer, k))
            m_routing->SetOutputAnchor(QRect(mixer->mapToGlobal(QPoint(0, 0)), mixer->size()), k);
        for (auto& group : m_groups.outputs)
            group[k] = nullptr;
    }
    // The password file is handled last, once the strips and graph are ready.
    m_logic->LoadOrCreatePasswordFile();
}

// ---- controls by number -----------------------------------------------------------------------

QPushButton* CDevicePanel::StripButton(bool input, StripColumn column, int k) const
{
    // A column that this side lacks in the layout yields kNone, and then no button.
    const int id = m_layout.Id(input, column, k);
    return id == PanelLayout::kNone ? nullptr : qobject_cast<QPushButton*>(Control(id));
}

CXPStyleButton* CDevicePanel::Lamp(bool input, int k) const
{
    // The lamp id arrays are indexed by k unchecked; callers loop only up to the family's channel
    // count.
    const int id = input ? m_layout.inputLampIds[k] : m_layout.outputLampIds[k];
    return ControlAs<CXPStyleButton>(this, id);
}

CSLamp* CDevicePanel::Meter(bool input, int k) const
{
    return ControlAs<CSLamp>(this, m_layout.Id(input, StripColumn::meter, k));
}

CxSkinButton* CDevicePanel::BottomButtonWidget(BottomButton button) const
{
    return ControlAs<CxSkinButton>(this, m_layout.BottomId(button));
}

CAudio_Channel& CDevicePanel::Record(bool input, int k)
{
    return Data().Channel(input, k);
}

// ---- strips -----------------------------------------------------------------------------------

void CDevicePanel::ShowInputName(int k)
{
    if (QPushButton* name = StripButton(true, StripColumn::name, k))
        name->setText(QString::fromStdString(Data().Input(k).Name()));
}

void CDevicePanel::ShowOutputName(int k)
{
    if (QPushButton* name = StripButton(false, StripColumn::name, k))
        name->setText(QString::fromStdString(Data().Output(k).Name()));
}

void CDevicePanel::SetMuteLook(QPushButton* button, bool on)
{
    if (!button) return;
    // The checked state shows mute: a channel that is on reads "On" and is unchecked, while a
    // muted one reads "Mute" and is checked.
    button->setText(on ? QStringLiteral("On") : QStringLiteral("Mute"));
    button->setChecked(!on);
}

void CDevicePanel::ShowMuteAndPolarity(bool input, int k)
{
    const CAudio_Channel& record = Record(input, k);
    SetMuteLook(StripButton(input, StripColumn::mute, k), record.On() != 0);
    if (QPushButton* pol = StripButton(input, StripColumn::polarity, k))
        pol->setText(record.Polarity() ? QStringLiteral("POL+") : QStringLiteral("POL-"));
}

void CDevicePanel::ShowRouting(int output)
{
    // Only the model's own inputs have a row to draw a line from.
    const int ownInputs = (1 << Family().inputs) - 1;
    m_routing->SetRouting(Data().Output(output).Sources() & ownInputs, output);
}

void CDevicePanel::RefreshStrips()
{
    const PanelFamily& family = Family();
    for (int k = 0; k < family.inputs; ++k) {
        ShowInputName(k);
        if (CXPStyleButton* lamp = Lamp(true, k)) {
            lamp->SetLampColor(ColourOf(Data().Input(k).CurveColourOf()));
            lamp->SetLit(Data().Input(k).Shown() != 0);
        }
        ShowMuteAndPolarity(true, k);
    }
    for (int k = 0; k < family.outputs; ++k) {
        ShowOutputName(k);
        ShowRouting(k);
        if (CXPStyleButton* lamp = Lamp(false, k)) {
            lamp->SetLampColor(ColourOf(Data().Output(k).CurveColourOf()));
            lamp->SetLit(Data().Output(k).Shown() != 0);
        }
        ShowMuteAndPolarity(false, k);
    }
}

void CDevicePanel::RefreshChannel(bool input, int channel)
{
    const int count = input ? Family().inputs : Family().outputs;
    // A channel number outside the family's count is ignored.
    if (channel < 0 || channel >= count) return;
    if (input) {
        ShowInputName(channel);
    } else {
        ShowOutputName(channel);
        ShowRouting(channel);
    }
    ShowMuteAndPolarity(input, channel);
}

void CDevicePanel::ToggleMute(bool input, int k)
{
    CAudio_Channel& record = Record(input, k);
    // The button is set from the toggled value rather than by reading the record again.
    const int wasOn = record.On();
    record.SetOn(!wasOn);
    SetMuteLook(StripButton(input, StripColumn::mute, k), !wasOn);
}

void CDevicePanel::TogglePolarity(bool input, int k)
{
    CAudio_Channel& record = Record(input, k);
    const int was = record.Polarity();
    record.SetPolarity(!was);
    // The label follows the new value: a polarity that was 1 now reads "POL-".
    if (QPushButton* pol = StripButton(input, StripColumn::polarity, k))
        pol->setText(was ? QStringLiteral("POL-") : QStringLiteral("POL+"));
}

void CDevicePanel::EnableInputs(bool enabled)
{
    // Only the input strips' buttons change; meters, lamps and outputs stay as they are.
    static constexpr StripColumn kColumns[] = {StripColumn::name,  StripColumn::mute,
                                               StripColumn::gain,  StripColumn::polarity,
                                               StripColumn::delay, StripColumn::eq};
    for (int k = 0; k < Family().inputs; ++k)
        for (StripColumn column : kColumns)
            if (QPushButton* button = StripButton(true, column, k)) button->setEnabled(enabled);
}

// ---- lamps ------------------------------------------------------------------------------------

void CDevicePanel::SetLampLit(bool input, int k, bool lit)
{
    if (CXPStyleButton* lamp = Lamp(input, k)) lamp->SetLit(lit);
}

void CDevicePanel::ToggleLamp(bool input, int k)
{
    // While an equaliser or crossover editor is visible the lamps choose the channels its
    // graph draws beside the edited one; otherwise they switch a channel's own curve.
    struct Owner
    {
        EditorSlot slot;
        bool editsInput;
    };
    static constexpr Owner kOwners[] = {
        {EditorSlot::inputEq, true}, {EditorSlot::outputEq, false}, {EditorSlot::xover, false}};
    // Only the first visible graph editor in kOwners takes the click. If none is visible, the lamp
    // toggles the channel's own Shown flag instead.
    int lit = 0;
    bool handled = false;
    for (const Owner& owner : kOwners) {
        if (!EditorVisible(owner.slot)) continue;
        const int e = Context(owner.slot).m_nChannel;
        // The edited channel's own lamp always stays lit, so clicking it changes nothing.
        if (input == owner.editsInput && k == e) return;
        CAudio_Channel& edited = Record(owner.editsInput, e);
        // Overlay flags number inputs 0..3 and outputs from 4: output 1 is flag 5, whatever the
        // model.
        const int flag = input ? k : 4 + k;
        lit = !edited.Overlay(flag);
        edited.SetOverlay(flag, lit);
        handled = true;
        break;
    }
    if (!handled) {
        CAudio_Channel& record = Record(input, k);
        lit = !record.Shown();
        record.SetShown(lit);
    }
    SetLampLit(input, k, lit != 0);
    // The graph is redrawn so the overlay or Shown change appears at once.
    RedrawGraph();
}

void CDevicePanel::LampsFromShown()
{
    for (int k = 0; k < Family().inputs; ++k)
        SetLampLit(true, k, Data().Input(k).Shown() != 0);
    for (int k = 0; k < Family().outputs; ++k)
        SetLampLit(false, k, Data().Output(k).Shown() != 0);
}

void CDevicePanel::LampsFromOverlay(EditorSlot editor)
{
    // Only the three graph editors have overlay lamps; any other slot leaves the lamps alone.
    if (editor != EditorSlot::inputEq && editor != EditorSlot::outputEq &&
        editor != EditorSlot::xover)
        return;
    // Only the input EQ edits an input; the crossover and output EQ edit outputs.
    const bool editsInput = editor == EditorSlot::inputEq;
    const int e = Context(editor).m_nChannel;
    const CAudio_Channel& edited = Record(editsInput, e);
    for (int i = 0; i < Family().inputs; ++i)
        SetLampLit(true, i, (editsInput && i == e) || edited.Overlay(i));
    for (int j = 0; j < Family().outputs; ++j)
        SetLampLit(false, j, (!editsInput && j == e) || edited.Overlay(4 + j));
}

// ---- editors ----------------------------------------------------------------------------------

IPanelEditor* CDevicePanel::Editor(EditorSlot slot) const
{
    return m_editors[Index(slot)].editor.get();
}

EditorRequest& CDevicePanel::Context(EditorSlot slot)
{
    return m_editors[Index(slot)].request;
}

void CDevicePanel::ForgetEditor(EditorSlot slot, const IPanelEditor* editor)
{
    EditorEntry& entry = m_editors[Index(slot)];
    // The entry is dropped only if it still holds this same editor and that editor's window is
    // hidden. A stale caller or a visible window leaves the entry alone.
    if (!entry.editor || entry.editor.get() != editor) return;
    if (QWidget* window = entry.editor->Window(); window && window->isVisible()) return;
    entry.editor.reset();
}

bool CDevicePanel::EditorVisible(EditorSlot slot) const
{
    IPanelEditor* editor = Editor(slot);
    return editor && editor->Window() && editor->Window()->isVisible();
}

void CDevicePanel::CloseEditor(EditorSlot slot)
{
    if (!EditorVisible(slot)) return;
    EditorEntry& entry = m_editors[Index(slot)];
    entry.editor->Close();
    // The entry is tested again after Close in case closing already emptied it. Only editors that
    // destroy on close are released; others stay for reuse.
    if (entry.editor && entry.editor->DestroysOnClose()) entry.editor.reset();
}

void CDevicePanel::OpenEditor(EditorSlot slot, bool input, int channel, int page)
{
    // Tones switch the inputs off: their gain and delay cannot be edited meanwhile.
    if (slot == EditorSlot::inputGain && Data().GenType() == CAudio_Data::kGenTypeTone) return;
    // The three graph editors share the graph: one at a time.
    switch (slot) {
    case EditorSlot::inputEq:
        CloseEditor(EditorSlot::xover);
        CloseEditor(EditorSlot::outputEq);
        break;
    case EditorSlot::xover:
        CloseEditor(EditorSlot::inputEq);
        CloseEditor(EditorSlot::outputEq);
        break;
    case EditorSlot::outputEq:
        CloseEditor(EditorSlot::xover);
        CloseEditor(EditorSlot::inputEq);
        break;
    default:
        break;
    }
    // The request is filled before the editor is made or reused, so both a new editor and an old
    // one get the new side, channel and page.
    EditorEntry& entry = m_editors[Index(slot)];
    entry.request.m_bInput = input ? 1 : 0;
    entry.request.m_nChannel = channel;
    entry.request.m_nPage = page;
    entry.request.m_strDevice = m_logic->DeviceIdText();
    // An editor is made once through the hook and then kept. Without a hook, the request is still
    // stored and nothing opens.
    if (!entry.editor && Hooks().makeEditor) entry.editor = Hooks().makeEditor(*this, slot);
    if (!entry.editor) return; // no window for this editor yet
    QWidget* window = entry.editor->Window();
    if (slot == EditorSlot::xover && window) window->setWindowTitle(QStringLiteral("XOver"));
    // The editor takes the request before its window shows, so it never appears with the previous
    // channel.
    entry.editor->TakeRequest(entry.request);
    if (window) {
        m_history->AddShortcutsTo(window);
        // WA_ShowWithoutActivating keeps the panel active when the editor window appears.
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
    }
}

void CDevicePanel::RefreshEditors()
{
    // Hidden editors are skipped; they get their request again the next time OpenEditor runs.
    for (EditorEntry& entry : m_editors)
        if (entry.editor && entry.editor->Window() && entry.editor->Window()->isVisible())
            entry.editor->TakeRequest(entry.request);
}

void CDevicePanel::WorkingSetReplacing()
{
    // The history may not exist yet during the constructor's InitialUpdate.
    if (m_history) m_history->BeginReplacement();
}

void CDevicePanel::WorkingSetReplaced(WorkingSetSource source)
{
    // Every replacement ends here: an editor left showing the old values would step from them
    // at its next click (and move the channel's group with it).
    RefreshEditors();
    if (source == WorkingSetSource::file) emit WorkingSetInFile();
    if (m_history) {
        // A file load becomes one undoable step named "Open <name>". A load from any other source
        // clears the history instead.
        if (source == WorkingSetSource::file)
            m_history->CommitReplacement(QStringLiteral("Open ") +
                                         QString::fromStdString(Data().Name()));
        else
            m_history->Clear();
    }
    // This signal comes after the history is cleared; WorkingSetInFile comes before the commit.
    if (source == WorkingSetSource::processor) emit WorkingSetFromProcessor();
}

void CDevicePanel::CloseEditors(CloseOrder order)
{
    static constexpr EditorSlot kPanelOrder[] = {EditorSlot::inputGain, EditorSlot::inputEq,
                                                 EditorSlot::output, EditorSlot::xover,
                                                 EditorSlot::outputEq};
    static constexpr EditorSlot kConnectOrder[] = {EditorSlot::inputGain, EditorSlot::output,
                                                   EditorSlot::inputEq, EditorSlot::outputEq,
                                                   EditorSlot::xover};
    // The panel's own commands and a connect close the same five editors in different orders.
    for (EditorSlot slot : order == CloseOrder::panel ? kPanelOrder : kConnectOrder)
        CloseEditor(slot);
}

void CDevicePanel::CloseInputGainEditor()
{
    CloseEditor(EditorSlot::inputGain);
}

// ---- bottom row -------------------------------------------------------------------------------

void CDevicePanel::OnBottomButton(BottomButton button)
{
    // The connection button goes straight to the logic; editors stay open and the widget is not
    // reset.
    if (button == BottomButton::connection) {
        m_logic->OnConnectionButton();
        return;
    }
    switch (button) {
    // The program and copy dialogs close every editor first. The signal generator closes only
    // input gain and input EQ, since a tone locks the input gain editor.
    case BottomButton::program:
    case BottomButton::copy:
        CloseEditors(CloseOrder::panel);
        break;
    case BottomButton::signalGen:
        CloseEditor(EditorSlot::inputGain);
        CloseEditor(EditorSlot::inputEq);
        break;
    default:
        break;
    }
    // The hook's dialog for this button is found by its enum value; with no dialog set, only the
    // reset below happens.
    if (const auto& dialog = Hooks().bottomDialogs[static_cast<int>(button)]) dialog(*this);
    // The skinned button is reset after the dialog returns, so it no longer looks pressed.
    if (CxSkinButton* widget = BottomButtonWidget(button)) widget->Reset();
}

// ---- commands ---------------------------------------------------------------------------------

CFrameLogWnd& CDevicePanel::ShowFrameLog()
{
    // The frame log is made once and kept until the panel is destroyed, and its title then follows
    // the panel's title through TitleChanged.
    if (!m_frameLog) {
        m_frameLog = std::make_unique<CFrameLogWnd>(m_logic->Link(), this);
        const auto entitle = [log = m_frameLog.get()](const QString& title) {
            log->setWindowTitle(QStringLiteral("Frame Log - ") + title);
        };
        entitle(Title());
        // The frame log is the connection's context object, so the connection ends with it.
        connect(this, &CDevicePanel::TitleChanged, m_frameLog.get(), entitle);
    }
    m_frameLog->show();
    m_frameLog->raise();
    m_frameLog->activateWindow();
    return *m_frameLog;
}

bool CDevicePanel::OnCommand(int commandId)
{
    switch (commandId) {
    case kCommandOpen:
        m_logic->OnFileOpen();
        return true;
    case kCommandSave:
        if (m_logic->OnFileSave()) emit WorkingSetInFile();
        return true;
    case ID_EDIT_UNDO:
        m_history->Undo();
        return true;
    case ID_EDIT_REDO:
        m_history->Redo();
        return true;
    case ID_EDIT_STORE_A:
    case ID_EDIT_STORE_B:
        // The slot is the offset from the first command: ID_EDIT_STORE_B 32841 - 32840 = 1, slot
        // "B".
        m_compare->Store(commandId - ID_EDIT_STORE_A);
        return true;
    case ID_EDIT_RECALL_A:
    case ID_EDIT_RECALL_B:
        // Whether the recall changed anything is not used here.
        m_compare->Recall(commandId - ID_EDIT_RECALL_A);
        return true;
    case ID_DEVICE_FRAME_LOG:
        ShowFrameLog();
        return true;
    case ID_DEVICE_REMOTE:
        CRemoteAccessDlg::ShowFor(*this);
        return true;
    default:
        return false;
    }
}

bool CDevicePanel::IsCommandEnabled(int commandId) const
{
    switch (commandId) {
    case ID_EDIT_UNDO:
        // Undo and redo are enabled exactly when the history's own actions are.
        return m_history->UndoAction()->isEnabled();
    case ID_EDIT_REDO:
        return m_history->RedoAction()->isEnabled();
    case ID_EDIT_RECALL_A:
    case ID_EDIT_RECALL_B:
        // A recall is enabled only while its slot holds values; every other command is always
        // enabled.
        return m_compare->Holds(commandId - ID_EDIT_RECALL_A);
    default:
        return true;
    }
}

// ---- the logic's face -------------------------------------------------------------------------

std::optional<PortChoice> CDevicePanel::ChoosePortAndId(const std::string& presetPort)
{
    // Connecting is emitted before either the hook or the dialog runs.
    emit Connecting();
    if (Hooks().choosePort) return Hooks().choosePort(*this, presetPort);
    // Under `--simulate` the simulated processor of the panel's own model is offered first.
    std::optional<PortChoice> choice = ChoosePortAndIdInDialog(
        presetPort, this, CSimulatedPorts::ListNameOf(ModelIndex()), m_nConnectDeviceId);
    // Once chosen, the id is the one chosen last.
    if (choice) m_nConnectDeviceId = 0;
    return choice;
}

void CDevicePanel::WaitWhileBusy()
{
    if (Hooks().transferBox) {
        Hooks().transferBox(*this);
        return;
    }
    // The box runs its own loop, in which the pump and the port keep going.
    WaitInTransferBox(
        [this] { return m_logic->IsBusy(); },
        [this] {
            // Progress is read as bytes written out of the total each time the box asks for it.
            return TransferProgress{m_logic->TransferWritten(), m_logic->TransferTotal()};
        },
        this,
        {[this] { return m_logic->CanCancelTransfer(); }, [this] { m_logic->CancelTransfer(); }});
}

void CDevicePanel::ShowMessage(const std::string& text, MessageIcon icon)
{
    // The stop icon maps to an error box; every other icon gives a plain OK box.
    ShowMessageBox(text, icon == MessageIcon::stop ? MB_ICONERROR : MB_OK, {}, this);
}

std::optional<std::string> CDevicePanel::ChooseFile(const FileRequest& request)
{
    FileDialogRequest dialog;
    dialog.save = request.kind == FileRequest::Kind::save;
    // The dialog opens in the initial name's folder; the file name part is dropped.
    dialog.directory = FolderOf(request.initialName);
    dialog.filter = QtFilterOf(request.filters);
    dialog.defaultSuffix = request.defaultSuffix;
    return ::ChooseFile(dialog, this);
}

bool CDevicePanel::Ask(const std::string& question)
{
    // Only Yes returns true; No or a dismissed box returns false.
    return ShowMessageBox(question, MB_YESNO | MB_ICONQUESTION, {}, this) == IDYES;
}

void CDevicePanel::ShowTitle(const std::string& title)
{
    // The document's title is set before the window title and the signal, so TitleChanged
    // listeners such as the frame log see a consistent title.
    m_doc->SetTitle(title);
    const QString text = QString::fromStdString(title);
    setWindowTitle(text);
    emit TitleChanged(text);
}

void CDevicePanel::ShowLevels(const std::array<int, 12>& levels)
{
    // The level array keeps four places for inputs whatever the model.
    for (int k = 0; k < Family().inputs; ++k)
        if (CSLamp* meter = Meter(true, k)) meter->SetLevel(levels[k]);
    for (int j = 0; j < Family().outputs; ++j)
        if (CSLamp* meter = Meter(false, j)) meter->SetLevel(levels[4 + j]);
}

void CDevicePanel::RedrawGraph()
{
    m_graph->Redraw();
}

void CDevicePanel::ShowConnection(ConnectionLook look)
{
    CxSkinButton* button = BottomButtonWidget(BottomButton::connection);
    // A layout without a connection button shows nothing.
    if (!button) return;
    switch (look) {
    case ConnectionLook::connection:
        button->setText(QStringLiteral("Connection"));
        button->SetTextColor(kUnlit);
        // The 4 in/8 out panel's disconnect also unchecks the button.
        if (Family().model == 3) button->SetCheck(0);
        break;
    case ConnectionLook::unconnect:
        button->setText(QStringLiteral("UnConnect"));
        button->SetTextColor(kLit);
        break;
    case ConnectionLook::unconnected:
        button->setText(QStringLiteral("UnConnected"));
        // "UnConnected" keeps whatever text colour the button had before.
        break;
    }
}

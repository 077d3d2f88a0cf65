#pragma once
#include "app/EditorRequest.h"
#include "app/PanelEditor.h"
#include "app/PanelLayout.h"
#include "device/ChannelGroups.h"
#include "device/PanelLogic.h"
#include "device/PanelView.h"
#include "model/TarnQZLinkDoc.h"
#include "platform/CommandTarget.h"

#include <QWidget>

#include <array>
#include <memory>

class CAudio_InData;
class CAudio_OutData;
class CCompareSlots;
class CFStatic;
class CFrameLogWnd;
class CPanelHistory;
class CSLamp;
class CXPStyleButton;
class CxSkinButton;
class COutSelLine;
class QPushButton;

// A device panel: the widgets of one model's panel, a face of the panel's logic. One class for
// the four models; the family table and the layout table say what differs.
class CDevicePanel : public QWidget, public IPanelView, public ICommandTarget
{
    Q_OBJECT
public:
    static constexpr int kCommandOpen = 57601;
    static constexpr int kCommandSave = 57603;

    explicit CDevicePanel(int model, QWidget* parent = nullptr,
                          CPanelLogic::PumpMode pumpMode = CPanelLogic::PumpMode::timer);
    ~CDevicePanel() override;

    const PanelFamily& Family() const { return m_logic->Family(); }
    int ModelIndex() const { return Family().model; }
    const PanelLayout& Layout() const { return m_layout; }
    CPanelLogic& Logic() { return *m_logic; }
    CTarnQZLinkDoc& Document() { return *m_doc; }
    CAudio_Data& Data();
    PanelState& State() { return m_logic->State(); }
    LinkGroups& Groups() { return m_groups; }
    CFStatic* Graph() const { return m_graph; }
    QString Title() const { return windowTitle(); }
    QWidget* Control(int id) const;
    CPanelHistory& History() { return *m_history; }
    CCompareSlots& Compare() { return *m_compare; }
    // The visible editor windows load their controls from the records again (hidden ones and
    // hidden pages load theirs when they are shown).
    void RefreshEditors();

    // Strip buttons and lamps (kind as the family table: input or output, channel k).
    void ToggleMute(bool input, int k);
    void TogglePolarity(bool input, int k);
    void ToggleLamp(bool input, int k);
    void LampsFromShown();
    void LampsFromOverlay(EditorSlot editor);
    void ShowInputName(int k);
    void ShowOutputName(int k);

    // Editors: open one for a channel and page, close every visible one.
    void OpenEditor(EditorSlot slot, bool input, int channel, int page);
    void CloseEditors(CloseOrder order) override;
    void CloseEditors() { CloseEditors(CloseOrder::panel); }
    IPanelEditor* Editor(EditorSlot slot) const;
    // An editor window closed by its close box: the panel lets go of it (unless it was shown
    // again meanwhile), so the next press creates it anew.
    void ForgetEditor(EditorSlot slot, const IPanelEditor* editor);
    // Redraws the routing lines into one output from its source bits.
    void ShowRouting(int output);
    EditorRequest& Context(EditorSlot slot);
    void OnBottomButton(BottomButton button);

    // The frame log window of this panel (made on first use), shown and raised.
    CFrameLogWnd& ShowFrameLog();

    // The device id the connect dialog offers first until the panel connects (a panel brought
    // back after a crash offers the one it last talked to); 0: the id chosen last.
    void SetConnectDeviceId(int deviceId) { m_nConnectDeviceId = deviceId; }

    // ICommandTarget: "&Open...", "&Save", undo and redo, the A/B comparison, "Frame &Log...".
    bool OnCommand(int commandId) override;
    bool IsCommandEnabled(int commandId) const override;

    // IPanelView.
    std::optional<PortChoice> ChoosePortAndId(const std::string& presetPort) override;
    void WaitWhileBusy() override;
    void ShowMessage(const std::string& text, MessageIcon icon) override;
    std::optional<std::string> ChooseFile(const FileRequest& request) override;
    void RefreshStrips() override;
    void RefreshChannel(bool input, int channel) override;
    void ShowTitle(const std::string& title) override;
    void ShowLevels(const std::array<int, 12>& levels) override;
    void RedrawGraph() override;
    void ShowConnection(ConnectionLook look) override;
    void EnableInputs(bool enabled) override;
    void CloseInputGainEditor() override;
    bool Ask(const std::string& question) override;
    void WorkingSetReplacing() override;
    void WorkingSetReplaced(WorkingSetSource source) override;

signals:
    void TitleChanged(const QString& title);
    // The working set is what a parameter file holds: it was just saved to one or opened.
    void WorkingSetInFile();
    // The operator is about to choose a port and connect: the working set is still the
    // panel's own.
    void Connecting();
    // The working set was replaced by the processor's (a connect, a recall).
    void WorkingSetFromProcessor();

private:
    void BuildControls();
    void ConnectControls();
    void InitialUpdate();
    void ShowMuteAndPolarity(bool input, int k);
    void SetLampLit(bool input, int k, bool lit);
    bool EditorVisible(EditorSlot slot) const;
    void CloseEditor(EditorSlot slot);
    void SetMuteLook(QPushButton* button, bool on);
    CAudio_Channel& Record(bool input, int k);
    QPushButton* StripButton(bool input, StripColumn column, int k) const;
    CXPStyleButton* Lamp(bool input, int k) const;
    CSLamp* Meter(bool input, int k) const;
    CxSkinButton* BottomButtonWidget(BottomButton button) const;

    const PanelLayout& m_layout;
    std::unique_ptr<CTarnQZLinkDoc> m_doc;
    std::unique_ptr<CPanelLogic> m_logic;
    CFStatic* m_graph = nullptr;
    COutSelLine* m_routing = nullptr;
    struct EditorEntry
    {
        std::unique_ptr<IPanelEditor> editor;
        EditorRequest request;
    };
    std::array<EditorEntry, kEditorSlots> m_editors;
    LinkGroups m_groups;
    std::unique_ptr<CPanelHistory> m_history;
    std::unique_ptr<CCompareSlots> m_compare;
    std::unique_ptr<CFrameLogWnd> m_frameLog;
    int m_nConnectDeviceId = 0;
};

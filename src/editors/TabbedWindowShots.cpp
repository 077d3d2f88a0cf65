/*
 * Shoots every page of the input-gain and output editor windows through the given callback. Each
 * image is named from the side, the page's tab in lower case and the suffix. ChannelGroups::Toggle
 * is applied to the first two inputs and outputs for the shots, and the saved groups are copied
 * back afterwards.
 */
#include "editors/TabbedWindowShots.h"

#include "app/DevicePanel.h"
#include "editors/EditorTable.h"

namespace {

QString TabName(const EditorPageRow& row)
{
    return QString::fromUtf8(row.tab.data(), static_cast<qsizetype>(row.tab.size())).toLower();
}

void ShootPages(CDevicePanel& panel, EditorSlot slot, const QString& side, const QString& suffix,
                const ShootWindow& shoot)
{
    const EditorWindowRow& row = EditorWindowOf(panel.ModelIndex(), slot);
    for (int page = 0; page < row.pageCount; ++page) {
        panel.OpenEditor(slot, row.input, 0, page);
        IPanelEditor* editor = panel.Editor(slot);
        // If no editor came up for this slot, the remaining pages of this window are skipped.
        if (!editor) return;
        // With side output, tab Mixer and suffix x, the name is editor-output-mixer-x.
        shoot(editor->Window(),
              QStringLiteral("editor-%1-%2-%3")
                  .arg(side, TabName(*row.pages[static_cast<size_t>(page)]), suffix));
    }
}

} // namespace

void ShootTabbedEditorWindows(CDevicePanel& panel, const QString& suffix, const ShootWindow& shoot)
{
    // The first two channels of each side in group 1, so that the gain pages show a pressed
    // group button; the panel's groups are as they were afterwards.
    LinkGroups saved = panel.Groups();
    ChannelGroups::Toggle(panel.Groups(), true, 0, 0, panel.Data().Input(0));
    ChannelGroups::Toggle(panel.Groups(), true, 0, 1, panel.Data().Input(1));
    ChannelGroups::Toggle(panel.Groups(), false, 0, 0, panel.Data().Output(0));
    ChannelGroups::Toggle(panel.Groups(), false, 0, 1, panel.Data().Output(1));
    ShootPages(panel, EditorSlot::inputGain, QStringLiteral("input"), suffix, shoot);
    ShootPages(panel, EditorSlot::output, QStringLiteral("output"), suffix, shoot);
    panel.CloseEditors();
    // A whole-value copy, so any group change made while shooting is undone.
    panel.Groups() = saved;
}

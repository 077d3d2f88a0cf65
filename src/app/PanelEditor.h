#pragma once

class QWidget;
struct EditorRequest;

// The five editor windows of a panel, in the order the panel closes them.
enum class EditorSlot { inputGain, inputEq, output, xover, outputEq };
inline constexpr int kEditorSlots = 5;

// What the panel needs of an editor window. The editors themselves are modeless windows owned
// by the panel, created on first use and kept.
class IPanelEditor
{
public:
    virtual ~IPanelEditor() = default;
    virtual QWidget* Window() = 0;
    // Point the editor to its context again and let it take it (its refresh operation).
    virtual void TakeRequest(EditorRequest& request) = 0;
    // The editor's close operation. The input gain/delay and output editors destroy their
    // window (the panel then empties their slot); the equaliser and crossover editors hide
    // theirs, return the graph to its overview and light the lamps from the shown flags.
    virtual void Close() = 0;
    virtual bool DestroysOnClose() const = 0;
};

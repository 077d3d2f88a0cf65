#pragma once
#include "device/ChannelValues.h"

#include <QUndoCommand>

#include <vector>

class CPanelHistory;

// One step of a panel's history: the values of every channel an edit changed, before and after.
// It keeps addresses (input or output, index), never pointers: the history looks the records up
// each time the step runs.
class CChannelEditCommand : public QUndoCommand
{
public:
    struct Change
    {
        bool input = false;
        int index = 0;
        ChannelValues before;
        ChannelValues after;
    };

    CChannelEditCommand(CPanelHistory& history, std::vector<Change> changes, const QString& text);

    const std::vector<Change>& Changes() const { return m_changes; }
    void undo() override { Execute(true); }
    void redo() override;

private:
    void Execute(bool undo);

    CPanelHistory& m_history;
    std::vector<Change> m_changes;
    // The edit was made already when the step is pushed: the first redo has nothing to do.
    bool m_bDone = true;
};

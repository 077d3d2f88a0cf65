#pragma once
#include "device/ChannelValues.h"

#include <QUndoCommand>

#include <optional>
#include <string>
#include <vector>

class CPanelHistory;

// One step of a panel's history: the values of every channel an edit changed, before and after,
// and for an opened file also the program name it brought. It keeps addresses (input or output,
// index), never pointers: the history looks the records up each time the step runs.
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
    // The working set's program name and the name the panel's title shows.
    struct Names
    {
        std::string program;
        std::string shown;
    };
    struct NameChange
    {
        Names before;
        Names after;
    };

    CChannelEditCommand(CPanelHistory& history, std::vector<Change> changes, const QString& text,
                        std::optional<NameChange> names = std::nullopt);

    const std::vector<Change>& Changes() const { return m_changes; }
    const std::optional<NameChange>& NameChanges() const { return m_names; }
    void undo() override { Execute(true); }
    void redo() override;

private:
    void Execute(bool undo);

    CPanelHistory& m_history;
    std::vector<Change> m_changes;
    std::optional<NameChange> m_names;
    // The edit was made already when the step is pushed: the first redo has nothing to do.
    bool m_bDone = true;
};

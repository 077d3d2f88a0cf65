/*
 * Sends each undo and redo of a channel edit to the panel history, passing which direction to
 * apply.
 */
#include "app/ChannelEditCommand.h"

#include "app/PanelHistory.h"

CChannelEditCommand::CChannelEditCommand(CPanelHistory& history, std::vector<Change> changes,
                                         const QString& text, std::optional<NameChange> names)
    : QUndoCommand(text), m_history(history), m_changes(std::move(changes)),
      m_names(std::move(names))
{}

void CChannelEditCommand::redo()
{
    // Pushing the step calls redo once; the flag swallows that call.
    if (m_bDone) {
        m_bDone = false;
        return;
    }
    Execute(false);
}

void CChannelEditCommand::Execute(bool undo)
{
    m_history.Apply(*this, undo);
}

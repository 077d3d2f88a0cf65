#include "app/ChannelEditCommand.h"

#include "app/PanelHistory.h"

CChannelEditCommand::CChannelEditCommand(CPanelHistory& history, std::vector<Change> changes,
                                         const QString& text)
    : QUndoCommand(text), m_history(history), m_changes(std::move(changes))
{}

void CChannelEditCommand::redo()
{
    if (m_bDone) {
        m_bDone = false;
        return;
    }
    Execute(false);
}

void CChannelEditCommand::Execute(bool undo)
{
    m_history.Apply(m_changes, undo);
}

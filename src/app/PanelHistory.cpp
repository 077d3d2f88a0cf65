/*
 * Keeps a panel's undo history by comparing the working set with m_last, the channel values the
 * last step left. An application-wide event filter restarts a zero-interval timer at each gesture
 * end, so Commit runs once pending events are handled and pushes every channel that differs as one
 * CChannelEditCommand. Undo, redo, ApplyAsStep and BeginReplacement commit pending edits first, so
 * each gesture stays its own step. Apply, run by a step, writes values back, refreshes m_last and
 * redisplays strips, graph and editors.
 */
#include "app/PanelHistory.h"

#include "app/DevicePanel.h"
#include "model/Audio_Data.h"

#include <QAction>
#include <QApplication>
#include <QEvent>

namespace {

// "CH_A" ... for inputs, "CH_1" ... for outputs.
QString ChannelText(bool input, int index)
{
    // Input 2 gives "CH_C", output 2 gives "CH_3".
    return QStringLiteral("CH_") + QChar(input ? QChar('A' + index) : QChar('1' + index));
}

// Expects at least one change, which Commit checks. Changes to input 0 and outputs 1 and 3 give
// "CH_A +2".
QString StepText(const std::vector<CChannelEditCommand::Change>& changes)
{
    QString text = ChannelText(changes.front().input, changes.front().index);
    if (changes.size() > 1) text += QStringLiteral(" +%1").arg(changes.size() - 1);
    return text;
}

} // namespace

CPanelHistory::CPanelHistory(CDevicePanel& panel)
    : m_panel(panel), m_last(WorkingSetValues::Of(panel.Data()))
{
    m_commitTimer.setSingleShot(true);
    // Zero interval: fires on a later event-loop pass, so several gesture ends handled together
    // commit once.
    m_commitTimer.setInterval(0);
    connect(&m_commitTimer, &QTimer::timeout, this, [this] { Commit(); });

    m_undoAction = new QAction(QStringLiteral("&Undo"), this);
    m_undoAction->setObjectName(QStringLiteral("undo"));
    m_undoAction->setShortcuts(QKeySequence::Undo);
    m_redoAction = new QAction(QStringLiteral("&Redo"), this);
    m_redoAction->setObjectName(QStringLiteral("redo"));
    m_redoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* action : {m_undoAction, m_redoAction}) {
        // Several panels may share a main window: each answers only inside itself and its
        // editor windows.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // Both start disabled; afterwards they follow the stack's canUndo and canRedo.
        action->setEnabled(false);
    }
    connect(m_undoAction, &QAction::triggered, this, &CPanelHistory::Undo);
    connect(m_redoAction, &QAction::triggered, this, &CPanelHistory::Redo);
    connect(&m_stack, &QUndoStack::canUndoChanged, m_undoAction, &QAction::setEnabled);
    connect(&m_stack, &QUndoStack::canRedoChanged, m_redoAction, &QAction::setEnabled);
    AddShortcutsTo(&panel);
    // Filtering the whole application also catches gestures in the panel's separate editor
    // windows.
    qApp->installEventFilter(this);
}

void CPanelHistory::AddShortcutsTo(QWidget* widget)
{
    // A repeated call adds nothing, so the actions are never duplicated on a widget.
    if (!widget || widget->actions().contains(m_undoAction)) return;
    widget->addAction(m_undoAction);
    widget->addAction(m_redoAction);
}

bool CPanelHistory::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::FocusOut:
        // After the widget has handled the event and whatever it opened has returned.
        m_commitTimer.start();
        break;
    default:
        break;
    }
    // The event is only observed, never consumed.
    return QObject::eventFilter(watched, event);
}

std::vector<CChannelEditCommand::Change> CPanelHistory::TakeChanges()
{
    // This call takes the pending changes, so the timed commit is dropped.
    m_commitTimer.stop();
    const WorkingSetValues now = WorkingSetValues::Of(m_panel.Data());
    std::vector<CChannelEditCommand::Change> changes;
    // m_last moves only when something differed.
    if (now == m_last) return changes;
    const PanelFamily& family = m_panel.Family();
    // Only the model's channel counts are compared.
    for (int i = 0; i < family.inputs; ++i) {
        const auto at = static_cast<size_t>(i);
        if (now.inputs[at] != m_last.inputs[at])
            changes.push_back({true, i, m_last.inputs[at], now.inputs[at]});
    }
    for (int k = 0; k < family.outputs; ++k) {
        const auto at = static_cast<size_t>(k);
        if (now.outputs[at] != m_last.outputs[at])
            changes.push_back({false, k, m_last.outputs[at], now.outputs[at]});
    }
    m_last = now;
    return changes;
}

void CPanelHistory::Commit(const QString& text)
{
    std::vector<CChannelEditCommand::Change> changes = TakeChanges();
    if (changes.empty()) return;
    // Named by its channels unless a name is given.
    const QString name = text.isEmpty() ? StepText(changes) : text;
    m_stack.push(new CChannelEditCommand(*this, std::move(changes), name));
}

CChannelEditCommand::Names CPanelHistory::CurrentNames() const
{
    return {m_panel.Data().Name(), m_panel.Logic().ShownName()};
}

void CPanelHistory::BeginReplacement()
{
    Commit();
    // Taken after the pending commit, so these are the names the file replaces.
    m_namesBefore = CurrentNames();
}

void CPanelHistory::CommitReplacement(const QString& text)
{
    std::vector<CChannelEditCommand::Change> changes = TakeChanges();
    const CChannelEditCommand::Names after = CurrentNames();
    const bool renamed =
        after.program != m_namesBefore.program || after.shown != m_namesBefore.shown;
    // A file that renames but changes no channel still becomes a step.
    if (changes.empty() && !renamed) return;
    m_stack.push(new CChannelEditCommand(*this, std::move(changes), text,
                                         CChannelEditCommand::NameChange{m_namesBefore, after}));
}

bool CPanelHistory::ApplyAsStep(const WorkingSetValues& values, const QString& text)
{
    Commit(); // an edit not yet taken stays a step of its own
    CAudio_Data& data = m_panel.Data();
    const PanelFamily& family = m_panel.Family();
    bool changed = false;
    for (int i = 0; i < family.inputs; ++i)
        changed |= values.inputs[static_cast<size_t>(i)].ApplyTo(data.Input(i));
    for (int k = 0; k < family.outputs; ++k)
        changed |= values.outputs[static_cast<size_t>(k)].ApplyTo(data.Output(k));
    // Nothing differed: no refresh and no step.
    if (!changed) return false;
    // The records are shown again before the commit takes their difference as this step.
    ShowRecords();
    Commit(text);
    return true;
}

void CPanelHistory::Undo()
{
    Commit(); // an edit not yet taken is the step to undo
    m_stack.undo();
}

void CPanelHistory::Redo()
{
    // A pending edit pushed here drops the redo steps above it, as any QUndoStack push does.
    Commit();
    m_stack.redo();
}

void CPanelHistory::Clear()
{
    m_commitTimer.stop();
    m_stack.clear();
    // The new set becomes the base, so it is not taken as an edit.
    m_last = WorkingSetValues::Of(m_panel.Data());
}

void CPanelHistory::Apply(const CChannelEditCommand& step, bool before)
{
    CAudio_Data& data = m_panel.Data();
    for (const CChannelEditCommand::Change& change : step.Changes()) {
        // before is true for undo, false for redo.
        const ChannelValues& values = before ? change.before : change.after;
        if (change.input)
            values.ApplyTo(data.Input(change.index));
        else
            values.ApplyTo(data.Output(change.index));
    }
    // The written-back values become the base, so the next commit does not take them as a new
    // step.
    m_last = WorkingSetValues::Of(data);
    // Only steps carrying a name change, such as an opened file's, set names and title again.
    if (const auto& names = step.NameChanges()) {
        const CChannelEditCommand::Names& shown = before ? names->before : names->after;
        data.SetName(shown.program);
        m_panel.Logic().SetShownName(shown.shown);
        m_panel.Logic().UpdateTitle();
    }
    ShowRecords();
}

void CPanelHistory::ShowRecords()
{
    m_panel.RefreshStrips();
    m_panel.RedrawGraph();
    m_panel.RefreshEditors();
}

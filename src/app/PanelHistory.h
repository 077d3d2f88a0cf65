#pragma once
#include "app/ChannelEditCommand.h"
#include "device/ChannelValues.h"

#include <QObject>
#include <QTimer>
#include <QUndoStack>

class CDevicePanel;
class QAction;
class QWidget;

// A panel's undo history. It keeps the channel values as the last step left them; when an
// operator's gesture ends (a button or key released, a wheel turn, the focus moving on), whatever
// differs from them is pushed as one step, however many channels (a group edit) or positions (a
// drag) the gesture passed. Undo and redo give the records their values through the setters, so
// the change marks send them to the processor like any edit. An opened file is one step too (its
// undo gives back the channels and the program name it replaced); a recall and a connect
// replace the working set with the processor's own: they clear the history.
class CPanelHistory : public QObject
{
    Q_OBJECT
public:
    explicit CPanelHistory(CDevicePanel& panel);

    QUndoStack& Stack() { return m_stack; }
    QAction* UndoAction() const { return m_undoAction; }
    QAction* RedoAction() const { return m_redoAction; }
    // Ctrl+Z and Ctrl+Shift+Z / Ctrl+Y while the focus is inside the widget (the panel, an editor
    // window).
    void AddShortcutsTo(QWidget* widget);

    // Pushes what changed since the last step as one step (nothing when nothing did), named
    // `text` (by the channels it changed when empty).
    void Commit(const QString& text = {});
    // The working set takes the values (of the model's channels) through the setters, as one
    // step named `text`: only what differs is marked and sent. True when anything changed.
    bool ApplyAsStep(const WorkingSetValues& values, const QString& text);
    void Undo();
    void Redo();
    // The working set was replaced by the processor's own: no way back into it.
    void Clear();
    // A file is about to replace the working set: what is not yet a step becomes one, and the
    // names are kept for the file's step.
    void BeginReplacement();
    // The file has replaced the working set: one step named `text` takes it back.
    void CommitReplacement(const QString& text);
    // A step running: the records take the values before (undo) or after (redo) it.
    void Apply(const CChannelEditCommand& step, bool before);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The channels that differ from the last step's values; the last values become today's.
    std::vector<CChannelEditCommand::Change> TakeChanges();
    CChannelEditCommand::Names CurrentNames() const;
    // The strips, the curves and the open editors show the records again.
    void ShowRecords();

    CDevicePanel& m_panel;
    QUndoStack m_stack;
    WorkingSetValues m_last;
    CChannelEditCommand::Names m_namesBefore; // the names a file being opened replaces
    QTimer m_commitTimer;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
};

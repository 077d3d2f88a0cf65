#pragma once
#include "model/RecoveryJournal.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <string>
#include <vector>

class CDevicePanel;
class CJournalWriter;

// One open panel's recovery journal. A few seconds after the last edit the GUI thread takes a
// snapshot of the panel (the working set as a parameter file holds it, the name, the model,
// the device id, the comparison slots) and hands the bytes to the writer's thread, which
// replaces the panel's journal file with them; nothing is written when they did not change.
// The journal goes with the panel: destroying it (a clean close) removes the file. It lives as
// the panel's child and touches the panel only from its timer.
class CPanelJournal : public QObject
{
    Q_OBJECT
public:
    // The quiet time after the last edit before the journal is written, and the longest an
    // edit waits while the operator keeps working (any window's gesture restarts the quiet time).
    static constexpr int kDelayMs = 2500;
    static constexpr int kMaxDelayMs = 10000;

    CPanelJournal(CDevicePanel& panel, CJournalWriter& writer, std::string path);
    ~CPanelJournal() override;

    const std::string& Path() const { return m_strPath; }
    // Something may have changed: the journal is written kDelayMs after the last call.
    void Touch();
    // The snapshot taken and handed over at once; false when it equals the last one.
    bool WriteNow();
    // A device id the panel has not connected to yet (a panel brought back keeps the one it
    // was journalled with until it connects).
    void SetDeviceId(int deviceId) { m_nDeviceId = deviceId; }
    QTimer& Timer() { return m_timer; }
    QTimer& Deadline() { return m_deadline; }
    // A panel brought back holds values that no file and no processor has: its window says so
    // (its caption ends in " *") until it is saved to a file or opens one, or its connect has
    // sent them to the processor or kept the processor's values.
    void SetUnsaved(bool unsaved);
    bool IsUnsaved() const { return m_bUnsaved; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowUnsaved();
    void ConnectedNow();

    CDevicePanel& m_panel;
    CJournalWriter& m_writer;
    std::string m_strPath;
    QTimer m_timer;
    QTimer m_deadline;
    std::vector<uint8_t> m_last;
    int m_nDeviceId = 0;
    bool m_bUnsaved = false;
    bool m_bHandedOver = false; // a file was written: a clean close removes it
};

// What the journal of the panel holds, as it is now. `deviceId` when the panel never connected.
PanelJournal SnapshotOf(CDevicePanel& panel, int deviceId = 0);
// The panel takes a journal's working set, name and slots, as a file opened while offline
// (nothing is sent). False, with the panel unchanged, when the working set cannot be read.
bool RestoreFromJournal(CDevicePanel& panel, const PanelJournal& journal);

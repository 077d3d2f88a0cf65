#include "app/RecoveredValues.h"

#include "app/DevicePanel.h"
#include "app/PanelHistory.h"
#include "model/Archive.h"
#include "model/Audio_Data.h"
#include "platform/MessageBox.h"

#include <QTimer>

CRecoveredValues::CRecoveredValues(CDevicePanel& panel) : QObject(&panel), m_panel(panel)
{
    connect(&panel, &CDevicePanel::Connecting, this, &CRecoveredValues::OnConnecting);
    connect(&panel, &CDevicePanel::WorkingSetFromProcessor, this,
            &CRecoveredValues::OnWorkingSetFromProcessor);
    connect(&panel, &CDevicePanel::WorkingSetInFile, this, &CRecoveredValues::End);
}

void CRecoveredValues::OnConnecting()
{
    if (!m_bPending) return;
    CPanelLogic& logic = m_panel.Logic();
    // A connect that ended after the processor's state had arrived, before the question, left
    // the recovered values only here; one that ended before left them (and any edit since) in
    // the working set.
    const bool readOver = m_nRecalledAtConnect >= 0 && logic.RecalledCount() > m_nRecalledAtConnect;
    m_nRecalledAtConnect = logic.RecalledCount();
    if (readOver) return;
    CArchive ar;
    m_panel.Document().Serialize(ar);
    m_parameters = ar.Bytes();
}

void CRecoveredValues::OnWorkingSetFromProcessor()
{
    // The connect itself says so before it reads; the question waits until the notification
    // that brought the processor's state has been handled whole.
    if (m_bPending && m_nRecalledAtConnect >= 0)
        QTimer::singleShot(0, this, &CRecoveredValues::AskIfTheProcessorsStateArrived);
}

void CRecoveredValues::AskIfTheProcessorsStateArrived()
{
    CPanelLogic& logic = m_panel.Logic();
    if (!m_bPending || m_bAsking || !logic.IsConnected() ||
        logic.RecalledCount() <= m_nRecalledAtConnect)
        return;
    m_bAsking = true;
    const bool send = ShowMessageBox(kQuestion, MB_YESNO | MB_ICONQUESTION, {}, &m_panel) == IDYES;
    m_bAsking = false;
    if (!m_bPending) return; // saved or replaced by a file meanwhile
    if (send) SendToProcessor();
    // Values put back while the link went away meanwhile have reached nobody: the next connect
    // asks again.
    if (send && !logic.IsConnected()) return;
    End();
}

// As a parameter file opened while connected: the working set is replaced as one step, and
// then written into the processor's working state.
void CRecoveredValues::SendToProcessor()
{
    CPanelLogic& logic = m_panel.Logic();
    CPanelHistory& history = m_panel.History();
    history.BeginReplacement();
    CArchive ar(m_parameters);
    if (!m_panel.Document().Serialize(ar)) return; // they were the working set's own bytes
    logic.State().m_nProgram = 0;
    logic.SetShownName(m_panel.Data().Name());
    logic.UpdateTitle();
    logic.RefreshStrips();
    m_panel.RedrawGraph();
    m_panel.RefreshEditors();
    history.CommitReplacement(QString::fromLatin1(kStepText));
    logic.StoreProgram(0);
}

void CRecoveredValues::End()
{
    if (!m_bPending) return;
    m_bPending = false;
    m_parameters.clear();
    emit Ended();
}

#pragma once
#include <QObject>

#include <cstdint>
#include <vector>

class CDevicePanel;

// A panel brought back after a crash holds values that only the operator has. Its connect reads
// the processor's working state over them, as every connect does; once that has arrived the
// operator is asked, once, whether the recovered values go to the processor instead. Yes
// replaces the processor's working state with them as a file opened while connected does (one
// step, whose undo gives the processor its own values back); No keeps the processor's. A save
// or an opened file settles them unasked. Lives as the panel's child.
class CRecoveredValues : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kQuestion =
        "Send the recovered values to the processor? No keeps the processor's values.";
    static constexpr const char* kStepText = "Recovered values";

    explicit CRecoveredValues(CDevicePanel& panel);

    // Not yet sent, declined or put into a file.
    bool IsPending() const { return m_bPending; }

signals:
    // The recovered values were sent, declined or put into a file: the panel's mark goes.
    void Ended();

private:
    void OnConnecting();
    void OnWorkingSetFromProcessor();
    void AskIfTheProcessorsStateArrived();
    void SendToProcessor();
    void End();

    CDevicePanel& m_panel;
    std::vector<uint8_t> m_parameters; // the working set as a parameter file holds it
    int m_nRecalledAtConnect = -1;     // the processor's state arrived how often; -1: no connect
    bool m_bPending = true;
    bool m_bAsking = false;
};

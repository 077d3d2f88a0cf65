#pragma once
#include "model/RecoveryStore.h"

#include <functional>
#include <string>
#include <vector>

class CDevicePanel;
class CDocTemplate;
class CMainFrame;
class CPanelJournal;

// What the next start does with panels a run left behind when it ended without closing them:
// ask the operator, bring them back, or throw them away (vrk --recover, --discard-recovery).
enum class RecoveryChoice { ask, recover, discard };

// The program's recovery: every panel the frame opens is journalled in the working directory
// while it is open, and at start-up the panels an earlier run left behind are offered back.
// Lives longer than every panel (the journals hand their last removal to its writer).
class CPanelRecovery
{
public:
    explicit CPanelRecovery(const std::string& workingDir);
    ~CPanelRecovery();
    CPanelRecovery(const CPanelRecovery&) = delete;
    CPanelRecovery& operator=(const CPanelRecovery&) = delete;

    // Claims this run's place in the journal folder; without it (a read-only directory) the
    // program runs without journals and says so in its trace.
    bool Start();
    // Journals a panel from now on (nothing when not started).
    CPanelJournal* Attach(CDevicePanel& panel);
    // Journals every panel the frame opens from now on.
    void JournalPanelsOf(CMainFrame& frame);
    // The panels an earlier run left behind, opened offline in `frame` with their values and
    // marked as not saved (or not, as chosen); once a connect has read the processor's state,
    // each asks whether its values go to the processor instead. The journals are removed
    // either way, and a journal that cannot be read is left out with a note. Returns the panels
    // opened.
    int Offer(CMainFrame& frame, RecoveryChoice choice);

    CRecoveryStore& Store() { return m_store; }

private:
    CRecoveryStore m_store;
};

// "Recover the 2 panels that were open when VRK stopped?", the panels listed under it and,
// when some journals could not be read, a note naming them.
std::string RecoveryQuestion(const std::vector<PanelJournal>& panels,
                             const std::vector<std::string>& unreadable);

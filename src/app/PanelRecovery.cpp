/*
 * Brings back the panels an earlier run left open, using a CRecoveryStore in the working
 * directory. Start claims this run's place in the store. After that, Attach, or the frame hook
 * that JournalPanelsOf installs, gives each opened device panel a journal. Offer runs at start-up:
 * it sorts the leftover journals into restorable and unreadable ones, asks or follows the given
 * choice, and reopens the restorable ones offline. Finally it removes every leftover journal.
 */
#include "app/PanelRecovery.h"

#include "app/DevicePanel.h"
#include "app/DocTemplate.h"
#include "app/MainFrm.h"
#include "app/PanelJournal.h"
#include "app/RecoveredValues.h"
#include "device/PanelFamily.h"
#include "link/Trace.h"
#include "platform/MessageBox.h"

#include <QMdiSubWindow>

namespace {

std::string FileNameOf(const std::string& path)
{
    // With no '/', rfind gives npos and npos + 1 wraps to 0, so the whole string is kept; "/w/a.j"
    // gives "a.j".
    return path.substr(path.rfind('/') + 1);
}

// "VRK480 "Club" (device 3)".
std::string PanelLine(const PanelJournal& journal)
{
    const PanelFamily* family = FamilyOfModel(journal.model);
    // When no family exists for the model the line starts "VRK0". The device suffix appears only
    // for ids above 0.
    std::string line =
        "VRK" + std::string(family ? family->shortName : "") + "0 \"" + journal.name + "\"";
    if (journal.deviceId > 0) line += " (device " + std::to_string(journal.deviceId) + ")";
    return line;
}

} // namespace

std::string RecoveryQuestion(const std::vector<PanelJournal>& panels,
                             const std::vector<std::string>& unreadable)
{
    std::string text = panels.size() == 1 ? "Recover the panel that was open when VRK stopped?"
                                          : "Recover the " + std::to_string(panels.size()) +
                                                " panels that were open when VRK stopped?";
    text += "\n";
    for (const PanelJournal& panel : panels)
        text += "\n    " + PanelLine(panel);
    if (!unreadable.empty()) {
        text += "\n\n" +
                std::string(unreadable.size() == 1
                                ? "One recovery file is"
                                : std::to_string(unreadable.size()) + " recovery files are") +
                " damaged and left out:";
        for (const std::string& note : unreadable)
            text += "\n    " + note;
    }
    text += "\n\nThey open offline; nothing is sent to a processor until you connect. "
            "No discards them.";
    return text;
}

CPanelRecovery::CPanelRecovery(const std::string& workingDir) : m_store(workingDir) {}

CPanelRecovery::~CPanelRecovery() = default;

bool CPanelRecovery::Start()
{
    std::string error;
    if (m_store.Claim(&error)) return true;
    Trace("recovery journal: " + error + "; panels are not journalled");
    return false;
}

CPanelJournal* CPanelRecovery::Attach(CDevicePanel& panel)
{
    const std::string path = m_store.NewJournalPath();
    // When the store gives no path, no journal is made and the caller gets nullptr.
    if (path.empty()) return nullptr;
    return new CPanelJournal(panel, m_store.Writer(), path); // the panel's child
}

void CPanelRecovery::JournalPanelsOf(CMainFrame& frame)
{
    // Replaces any earlier panelOpened hook, and views that are not CDevicePanel get no journal.
    // The lambda keeps this, so the recovery must outlive the frame's use of the hook.
    frame.panelOpened = [this](QWidget* view) {
        if (auto* panel = qobject_cast<CDevicePanel*>(view)) Attach(*panel);
    };
}

int CPanelRecovery::Offer(CMainFrame& frame, RecoveryChoice choice)
{
    const std::vector<CRecoveryStore::Leftover> leftovers = m_store.Leftovers();
    if (leftovers.empty()) return 0;
    std::vector<PanelJournal> panels;
    std::vector<std::string> unreadable;
    for (const CRecoveryStore::Leftover& leftover : leftovers) {
        // A journal counts as restorable only when it read ok and the frame has a template for its
        // model. Anything else, including an ok journal of a model with no template, is listed by
        // file name and status.
        if (leftover.status == JournalStatus::ok && frame.panelTemplate &&
            frame.panelTemplate(leftover.journal.model)) {
            panels.push_back(leftover.journal);
            continue;
        }
        const std::string note =
            FileNameOf(leftover.path) + " (" + DescribeJournalStatus(leftover.status) + ")";
        Trace("recovery journal: " + leftover.path + " is " +
              DescribeJournalStatus(leftover.status) + "; left out");
        unreadable.push_back(note);
    }
    // discard never recovers. ask shows the question only when some panel is restorable, so with
    // only damaged journals nothing is asked and the journals are simply removed.
    bool recover = choice == RecoveryChoice::recover;
    if (choice == RecoveryChoice::ask && !panels.empty())
        recover = ShowMessageBox(RecoveryQuestion(panels, unreadable), MB_YESNO | MB_ICONQUESTION,
                                 {}, &frame) == IDYES;
    int opened = 0;
    if (recover) {
        for (const PanelJournal& journal : panels) {
            QMdiSubWindow* child = frame.OpenPanel(*frame.panelTemplate(journal.model));
            auto* panel = qobject_cast<CDevicePanel*>(CMainFrame::ViewOf(child));
            // A panel that fails to open or to restore is closed again and is not counted.
            if (!panel || !RestoreFromJournal(*panel, journal)) {
                Trace("recovery journal: a " + PanelLine(journal) + " panel could not be restored");
                if (child) child->close();
                continue;
            }
            ++opened;
            panel->SetConnectDeviceId(journal.deviceId);
            auto* recovered = new CRecoveredValues(*panel); // the panel's child
            // The panel's own journal, if one was attached, is found as a direct child. It takes
            // the old device id, stays marked unsaved until the recovered values end, and is
            // written at once.
            if (auto* own =
                    panel->findChild<CPanelJournal*>(QString(), Qt::FindDirectChildrenOnly)) {
                own->SetDeviceId(journal.deviceId);
                own->SetUnsaved(true);
                QObject::connect(recovered, &CRecoveredValues::Ended, own,
                                 [own] { own->SetUnsaved(false); });
                own->WriteNow();
            }
        }
        // The panels' own journals are on the disk before the old ones go.
        m_store.Writer().Flush();
    }
    // Runs whether or not the panels were recovered, so every leftover journal, damaged ones
    // included, is handed to the store for removal.
    m_store.Discard(leftovers);
    return opened;
}

/*
 * GUI tests of the connect dialog and the transfer display box, run with gtest over a Qt event
 * loop. CGivenPorts swaps the dialog's static port lister for a fixed list and restores it on
 * destruction. Tests reach the controls through ControlAs with the dialog's control ids. They
 * drive a modal exec() from a zero-delay QTimer callback, which first runs once exec() is spinning
 * its loop. Settings tests point CSettings at a file in a temporary directory and restore the
 * previous file at the end. The ConnectScan fixture scans a simulated line whose per-id waits are
 * ended by the test, not by a clock.
 */
#include "controls/FontStatic.h"
#include "device/LineScanner.h"
#include "device/Settings.h"
#include "link/ui/ConnectDlg.h"
#include "link/ui/DisplayDlg.h"
#include "link/ui/LinkDialogs.h"
#include "platform/MessageBox.h"
#include "sim/SimLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The path is "/dev/" followed by the name, the name fills the next two fields, and the flag
// becomes 1 or 0. For example, Port("COM7", true) gives {"/dev/COM7", "COM7", "COM7", 1, ""}.
SerialPortEntry Port(const char* name, bool usb = false, const char* description = "")
{
    return {std::string("/dev/") + name, name, name, usb ? 1 : 0, description};
}

// Hands the dialog a fixed port list while it lives.
class CGivenPorts
{
public:
    // The installed lister fills the list even when ok is false, and then also writes the error
    // text and returns false. A failed listing therefore still hands over ports, which the dialog
    // must not show. The lister in place before is kept for the destructor.
    explicit CGivenPorts(std::vector<SerialPortEntry> ports, bool ok = true)
    {
        m_previous = CConnectDlg::SetPortLister(
            [ports, ok](std::vector<SerialPortEntry>& list, std::string* error) {
                list = ports;
                if (!ok && error) *error = "Could not list the serial ports";
                return ok;
            });
    }
    // Clearing the extra ports here stops a SetExtraPorts call in one test from reaching the
    // dialogs of the next.
    ~CGivenPorts()
    {
        CConnectDlg::SetPortLister(m_previous);
        CConnectDlg::SetExtraPorts({});
    }

private:
    CConnectDlg::PortLister m_previous;
};

// Gathers every item's text in index order, so a whole list can be compared with one QStringList.
QStringList Items(QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// "no ports" still shows a single "NULL" item, and "exact before longer" checks that preset ttyS1
// is not taken for ttyS10. When the preset is not listed, the first USB port wins, and with no
// preset and no USB port the first item wins.
TEST(ConnectDlg, PortListRules)
{
    struct Case
    {
        const char* name;
        std::vector<SerialPortEntry> ports;
        std::string preset;
        std::string selected;
    };
    const Case cases[] = {
        {"preset found", {Port("COM1"), Port("COM3")}, "COM3", "COM3"},
        {"preset ignores case", {Port("COM1"), Port("COM3")}, "com3", "COM3"},
        {"first USB port", {Port("COM1"), Port("COM7", true), Port("COM8", true)}, "COM4", "COM7"},
        {"first item", {Port("ttyS0"), Port("ttyS1")}, "", "ttyS0"},
        {"exact before longer", {Port("ttyS0"), Port("ttyS1"), Port("ttyS10")}, "ttyS1", "ttyS1"},
        {"no ports", {}, "COM3", "NULL"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so each case's lister is removed before the next case installs
        // its own.
        CGivenPorts given(c.ports);
        CConnectDlg dlg(c.preset);
        EXPECT_EQ(dlg.PortName(), c.selected) << c.name;
        auto* ports = dlg.ControlAs<QComboBox>(CConnectDlg::IDC_COM_SELECT);
        EXPECT_EQ(ports->currentText().toStdString(), c.selected) << c.name;
        // At least one item is expected because an empty listing still shows "NULL".
        EXPECT_EQ(ports->count(), std::max<int>(1, int(c.ports.size()))) << c.name;
    }
}

// The expectations show the rule. "COM" is a prefix of every item yet yields 2, the item after
// index 1. "com1" yields 0 although "COM10" also starts with it, so an exact case-blind match goes
// first. In a two-item list the search wraps to 0, and an empty text matches nothing.
TEST(ConnectDlg, PresetSearchStartsAfterItemOneAndWraps)
{
    const std::vector<std::string> items{"COM1", "COM3", "COM10"};
    EXPECT_EQ(CConnectDlg::FindPreset(items, "COM"), 2);
    EXPECT_EQ(CConnectDlg::FindPreset(items, "com1"), 0);
    EXPECT_EQ(CConnectDlg::FindPreset(items, "COM3"), 1);
    EXPECT_EQ(CConnectDlg::FindPreset({"ab", "cd"}, "a"), 0);
    EXPECT_EQ(CConnectDlg::FindPreset(items, "COM4"), -1);
    EXPECT_EQ(CConnectDlg::FindPreset(items, ""), -1);
}

TEST(ConnectDlg, FailedListShowsNullAndOkRefusesIt)
{
    CGivenPorts given({Port("COM1")}, false);
    // The recorder collects message box texts, so the refusal can be checked without a box
    // blocking the test.
    CMessageBoxRecorder recorder;
    CConnectDlg dlg("COM1");
    EXPECT_EQ(Items(dlg.ControlAs<QComboBox>(CConnectDlg::IDC_COM_SELECT)), QStringList{"NULL"});
    bool stayedOpen = false;
    // A zero-delay shot fires only after exec() below has entered its loop, so the clicks reach a
    // shown modal dialog. stayedOpen records that OK was refused, and Cancel then ends exec() as
    // Rejected.
    QTimer::singleShot(0, &dlg, [&] {
        dlg.ControlAs<QPushButton>(IDOK)->click();
        stayedOpen = dlg.isVisible();
        dlg.ControlAs<QPushButton>(IDCANCEL)->click();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Rejected);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(recorder.Texts(),
              std::vector<std::string>{"can't Open the Com\nNo serial port found: "
                                       "plug the USB serial adapter in, or try "
                                       "vrk --simulate"});
}

TEST(ConnectDlg, DeviceIdsAndChoicesAndSimulatedPortsFirst)
{
    // Only ttyUSB0 is USB, so with no preset the selection falls on it even though the simulated
    // port is listed first.
    CGivenPorts given({Port("ttyS0"), Port("ttyUSB0", true)});
    CConnectDlg::SetExtraPorts({{"/dev/pts/9", "", "SIM48", 0, "Simulated processor"}});
    CConnectDlg dlg;
    auto* ports = dlg.ControlAs<QComboBox>(CConnectDlg::IDC_COM_SELECT);
    auto* ids = dlg.ControlAs<QComboBox>(CConnectDlg::IDC_DEVICE_ID);
    EXPECT_EQ(Items(ports), (QStringList{"SIM48", "ttyS0", "ttyUSB0"}));
    EXPECT_EQ(dlg.PortName(), "ttyUSB0"); // no preset: the first USB port
    // ASSERT rather than EXPECT, so itemText(249) is never read from a shorter list. Ids 1 to 250
    // sit at index id minus 1.
    ASSERT_EQ(ids->count(), 250);
    EXPECT_EQ(ids->itemText(249), "250");
    EXPECT_EQ(dlg.DeviceId(), 1);

    // Index 249 is id 250, and index 0 is the simulated port. After OK, PortName is its listed
    // name while DevicePath is its path.
    ids->setCurrentIndex(249);
    ports->setCurrentIndex(0);
    QTimer::singleShot(0, &dlg, [&] { dlg.ControlAs<QPushButton>(IDOK)->click(); });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_EQ(dlg.DeviceId(), 250);
    EXPECT_EQ(dlg.PortName(), "SIM48");
    EXPECT_EQ(dlg.DevicePath(), "/dev/pts/9");
}

// A port on a device server is typed into the port field, checked when OK is pressed, and
// offered again when it is the port used last.
TEST(ConnectDlg, TakesATypedNetworkPortAndRefusesOneNotOfItsForm)
{
    CGivenPorts given({Port("ttyS0")});
    CMessageBoxRecorder recorder;
    struct Case
    {
        const char* typed;
        bool accepted;
        const char* description;
    };
    // A surrounding space is trimmed before the check. Port 99999 is out of range, and a missing
    // port number is refused.
    const Case cases[] = {
        {"rfc2217://10.0.0.5:4001", true, "Device server, Telnet COM-port option"},
        {" tcp://rack-3:4002 ", true, "Device server, raw TCP"},
        {"tcp://10.0.0.5:99999", false, ""},
        {"rfc2217://10.0.0.5", false, ""},
    };
    for (const Case& c : cases) {
        recorder.Clear();
        CConnectDlg dlg;
        auto* ports = dlg.ControlAs<QComboBox>(CConnectDlg::IDC_COM_SELECT);
        ASSERT_TRUE(ports->isEditable());
        // The editable field starts with the selected port "ttyS0", and keyClicks would append to
        // it.
        ports->lineEdit()->clear();
        QTest::keyClicks(ports->lineEdit(), c.typed);
        // The description label follows the typed text before OK is pressed; a refused form leaves
        // it empty.
        EXPECT_EQ(dlg.ControlAs<QLabel>(CConnectDlg::IDC_PORT_DESCRIPTION)->text(), c.description)
            << c.typed;
        bool stayedOpen = false;
        QTimer::singleShot(0, &dlg, [&] {
            dlg.ControlAs<QPushButton>(IDOK)->click();
            stayedOpen = dlg.isVisible();
            // Cancel is clicked only if OK left the dialog open; an accepted dialog has already
            // closed.
            if (stayedOpen) dlg.ControlAs<QPushButton>(IDCANCEL)->click();
        });
        EXPECT_EQ(dlg.exec() == QDialog::Accepted, c.accepted) << c.typed;
        EXPECT_EQ(stayedOpen, !c.accepted) << c.typed;
        const std::string trimmed = QString(c.typed).trimmed().toStdString();
        if (c.accepted) {
            EXPECT_TRUE(recorder.Texts().empty()) << c.typed;
            EXPECT_EQ(dlg.PortForLink(), trimmed);
            EXPECT_EQ(dlg.DevicePath(), trimmed);
        } else {
            ASSERT_EQ(recorder.Texts().size(), 1u) << c.typed;
            // rfind at position 0 equal to 0 means the message starts with this text, whatever
            // explanation follows it.
            EXPECT_EQ(recorder.Texts()[0].rfind("Not a network port: \"" + trimmed + "\"", 0), 0u)
                << recorder.Texts()[0];
        }
    }

    // The network port used last is listed after the machine's ports and chosen.
    CConnectDlg again("rfc2217://10.0.0.5:4001");
    EXPECT_EQ(Items(again.ControlAs<QComboBox>(CConnectDlg::IDC_COM_SELECT)),
              (QStringList{"ttyS0", "rfc2217://10.0.0.5:4001"}));
    EXPECT_EQ(again.PortName(), "rfc2217://10.0.0.5:4001");
    EXPECT_EQ(again.PortForLink(), "rfc2217://10.0.0.5:4001");
}

// Navy and red alternate per tick, starting with navy. The box counts only ticks of its own timer
// id. Return, Enter, Escape and close() leave it open while the busy flag holds.
TEST(DisplayDlg, ClosesAtTheFirstTickAfterBusyDropsAndIgnoresKeys)
{
    CDisplayDlg box;
    bool busy = true;
    box.SetBusyFlag(&busy);
    // written starts at 0 and the bar's maximum becomes 390, so three steps of 100 show 300.
    TransferProgress progress{0, 390};
    box.SetProgressSource([&] { return progress; });

    std::vector<QColor> colours;
    int ticksAfterDrop = 0;
    bool openAfterKeys = false;
    QTimer::singleShot(0, &box, [&] {
        // With the real timer stopped, only the explicit OnTimer calls tick, which makes Ticks()
        // exactly 3.
        box.Timer().stop(); // the test drives the ticks
        EXPECT_EQ(box.Label()->Text(), "transmitting Data");
        colours.push_back(box.Label()->TextColor());
        for (int i = 0; i < 3; ++i) {
            progress.written += 100;
            box.OnTimer(CDisplayDlg::kTimerId);
            colours.push_back(box.Label()->TextColor());
        }
        EXPECT_EQ(box.Progress()->value(), 300);
        EXPECT_EQ(box.Progress()->maximum(), 390);
        box.OnTimer(99); // another timer's tick changes nothing
        EXPECT_EQ(box.Ticks(), 3);

        for (auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(&box, key);
        box.close();
        openAfterKeys = box.isVisible();

        busy = false;
        // The cap of 5 ends the loop even if the box never closes. The expectation is that one
        // tick after busy drops is enough.
        while (box.isVisible() && ticksAfterDrop < 5) {
            ++ticksAfterDrop;
            box.OnTimer(CDisplayDlg::kTimerId);
        }
    });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    EXPECT_TRUE(openAfterKeys);
    EXPECT_EQ(ticksAfterDrop, 1);
    EXPECT_EQ(colours, (std::vector<QColor>{CDisplayDlg::kNavy, CDisplayDlg::kRed,
                                            CDisplayDlg::kNavy, CDisplayDlg::kRed}));
}

// The Cancel button asks once and only while the panel allows it; the box still closes only when
// the busy flag drops, and Enter or Escape press no button.
TEST(DisplayDlg, CancelAsksThePanelOnceAndTheBoxWaitsForTheBusyFlag)
{
    CDisplayDlg box;
    bool busy = true;
    bool allowed = false;
    int requests = 0;
    box.SetBusyFlag(&busy);
    QPushButton* cancel = box.CancelButton();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    // The button stays disabled until SetCancel supplies both callbacks.
    EXPECT_FALSE(cancel->isEnabled()) << "no cancel without a panel to ask";
    // The first callback tells whether the panel allows a cancel. The second makes the request,
    // and here it withdraws the permission the way a panel taking the request would.
    box.SetCancel([&] { return allowed; },
                  [&] {
                      ++requests;
                      allowed = false;
                  });

    std::vector<bool> enabled;
    int ticksAfterDrop = 0;
    QTimer::singleShot(0, &box, [&] {
        box.Timer().stop();
        // Enabling is re-read only on a tick, so the button is still off after allowed turns true
        // until OnTimer runs.
        enabled.push_back(cancel->isEnabled()); // not allowed (the connect's reading)
        allowed = true;
        box.OnTimer(CDisplayDlg::kTimerId);
        enabled.push_back(cancel->isEnabled());
        for (auto key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
            QTest::keyClick(&box, key);
        EXPECT_EQ(requests, 0);
        cancel->click();
        // The second click must not request again, and requests ends at 1.
        cancel->click();
        enabled.push_back(cancel->isEnabled());
        // Even with permission back, the tick keeps the button off, which is the fourth false in
        // enabled.
        allowed = true; // a panel that would take another request: the box asks no more
        box.OnTimer(CDisplayDlg::kTimerId);
        enabled.push_back(cancel->isEnabled());
        EXPECT_TRUE(box.isVisible()) << "the box waits for the transfer to stop";
        busy = false;
        while (box.isVisible() && ticksAfterDrop < 5) {
            ++ticksAfterDrop;
            box.OnTimer(CDisplayDlg::kTimerId);
        }
    });
    EXPECT_EQ(box.exec(), QDialog::Accepted);
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(enabled, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(ticksAfterDrop, 1);
}

} // namespace

namespace {

// A preset equal to an extra port's path selects that port, and its listed name is SIM24. Index 2
// is ttyS0 because both extra ports come first. A machine port travels to the link by its name,
// not its /dev path.
TEST(ConnectDlg, ExtraPortsTravelAsTheirDevicePath)
{
    CGivenPorts given({Port("ttyS0")});
    CConnectDlg::SetExtraPorts({{"/dev/pts/9", "", "SIM48", 0, "Simulated processor"},
                                {"/dev/pts/11", "", "SIM24", 0, "Simulated processor"}});
    CConnectDlg dlg("/dev/pts/11");
    EXPECT_EQ(dlg.PortName(), "SIM24");
    EXPECT_EQ(dlg.PortForLink(), "/dev/pts/11");
    dlg.ControlAs<QComboBox>(CConnectDlg::IDC_COM_SELECT)->setCurrentIndex(2);
    EXPECT_EQ(dlg.PortName(), "ttyS0");
    EXPECT_EQ(dlg.PortForLink(), "ttyS0");
}

// The port and id chosen in one run are offered first in the next: two runs of the connect
// dialog, each with its own settings object, over one settings file.
TEST(ConnectDlg, ThePortAndIdChosenLastAreOfferedInTheNextRun)
{
    QTemporaryDir dir;
    // UseFile returns the file in use before, and it is restored at the end so later tests read
    // their own settings.
    const QString previous = CSettings::UseFile(dir.filePath("VRK.conf"));
    CGivenPorts given({Port("ttyS0"), Port("ttyS1"), Port("ttyUSB0", true)});
    // Queues a zero-delay callback that finds the modal dialog ChoosePortAndIdInDialog opens. It
    // records the port and id shown, picks port index `port` and id `id` (index id minus 1), and
    // presses OK. A negative port or an id of 0 keeps what is shown.
    const auto answer = [](int port, int id, QString* shown) {
        QTimer::singleShot(0, [=] {
            auto* dlg = qobject_cast<CConnectDlg*>(QApplication::activeModalWidget());
            if (!dlg) return;
            auto* ports = dlg->ControlAs<QComboBox>(CConnectDlg::IDC_COM_SELECT);
            auto* ids = dlg->ControlAs<QComboBox>(CConnectDlg::IDC_DEVICE_ID);
            *shown = ports->currentText() + "/" + ids->currentText();
            if (port >= 0) ports->setCurrentIndex(port);
            if (id > 0) ids->setCurrentIndex(id - 1);
            dlg->ControlAs<QPushButton>(IDOK)->click();
        });
    };
    QString shown;
    // Index 1 is ttyS1, and id 42 is index 41. The second run must then open on "ttyS1/42".
    answer(1, 42, &shown);
    std::optional<PortChoice> choice = ChoosePortAndIdInDialog({});
    EXPECT_EQ(shown, "ttyUSB0/1"); // nothing remembered yet: the USB adapter and id 1
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->port, "ttyS1");
    EXPECT_EQ(choice->deviceId, 42);

    answer(-1, 0, &shown);
    choice = ChoosePortAndIdInDialog({});
    EXPECT_EQ(shown, "ttyS1/42");
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->deviceId, 42);

    // Within a run the panel's own port comes first.
    answer(-1, 0, &shown);
    // The panel's own port, given as a path, wins over the remembered ttyS1.
    ChoosePortAndIdInDialog("/dev/ttyS0");
    EXPECT_EQ(shown, "ttyS0/42");
    CSettings::UseFile(previous);
}

// The RS-485 box travels with the choice and is offered as it was left in the next run; a port
// on a device server has no such mode, so OK refuses the two together and says why.
TEST(ConnectDlg, Rs485TravelsWithTheChoiceIsKeptAndIsRefusedOnANetworkPort)
{
    QTemporaryDir dir;
    const QString previous = CSettings::UseFile(dir.filePath("VRK.conf"));
    CGivenPorts given({Port("ttyS0")});
    CMessageBoxRecorder recorder;
    struct Run
    {
        const char* typedPort; // nullptr: the listed port
        bool tick;             // click the box
        bool shownBefore;      // the box as the run opens
        bool chosen;           // the choice's RS-485
    };
    // Each run's shownBefore equals the previous run's chosen, and a tick flips it. The last run
    // shows the box set and clears it.
    const Run runs[] = {
        {nullptr, false, false, false},
        {nullptr, true, false, true},
        {nullptr, false, true, true},
        {nullptr, true, true, false},
    };
    for (const Run& run : runs) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<CConnectDlg*>(QApplication::activeModalWidget());
            if (!dlg) return;
            auto* box = dlg->ControlAs<QCheckBox>(CConnectDlg::IDC_RS485);
            shown = box->isChecked();
            if (run.tick) box->click();
            dlg->ControlAs<QPushButton>(IDOK)->click();
        });
        const std::optional<PortChoice> choice = ChoosePortAndIdInDialog({});
        EXPECT_EQ(shown, run.shownBefore);
        ASSERT_TRUE(choice);
        EXPECT_EQ(choice->port, "ttyS0");
        EXPECT_EQ(choice->rs485, run.chosen);
    }
    EXPECT_TRUE(recorder.Texts().empty());

    CConnectDlg dlg;
    auto* ports = dlg.ControlAs<QComboBox>(CConnectDlg::IDC_COM_SELECT);
    ports->lineEdit()->clear();
    QTest::keyClicks(ports->lineEdit(), "tcp://10.0.0.5:4001");
    // RS-485 together with a typed network port is what OK must refuse. Clearing the box on the
    // second try lets the same port be accepted.
    dlg.SetRs485(true);
    bool stayedOpen = false;
    bool acceptedWithout = false;
    QTimer::singleShot(0, &dlg, [&] {
        dlg.ControlAs<QPushButton>(IDOK)->click();
        stayedOpen = dlg.isVisible();
        dlg.SetRs485(false);
        dlg.ControlAs<QPushButton>(IDOK)->click();
        acceptedWithout = !dlg.isVisible();
    });
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(acceptedWithout);
    EXPECT_EQ(recorder.Texts(),
              std::vector<std::string>{"No RS-485 mode on a network port: the device server at "
                                       "tcp://10.0.0.5:4001 drives its own line; connect "
                                       "without RS-485"});
    CSettings::UseFile(previous);
}

// The scan in the dialog on a line of simulated processors, each id's wait ended once the request
// went to no processor, so nothing depends on the machine's speed.
class ConnectScan : public ::testing::Test
{
protected:
    // Only processors 1 and 5 get ident texts, and the scan lines below show them answering with
    // those texts.
    ConnectScan() : line({{3, 1}, {0, 2}, {3, 5}})
    {
        std::string error;
        EXPECT_TRUE(line.Start(&error)) << error;
        line.Processor(1)->SetIdentText("MAINS_V10");
        line.Processor(5)->SetIdentText("TOWER_V22");
        // The line's slave path is offered as the extra port "LINE", which the tests pass as the
        // preset.
        CConnectDlg::SetExtraPorts({{line.SlavePath(), "", "LINE", 0, "three processors"}});
        // With the manual wait, an id's wait ends only when the test calls EndWait. The destructor
        // switches it back off for later tests.
        CConnectDlg::SetManualScanWait(true);
    }
    ~ConnectScan() override { CConnectDlg::SetManualScanWait(false); }

    // The port field is disabled while a scan runs and the button reads "Cancel scan". qWaitFor
    // polls until Scanner() is null, and 60 seconds is only a safety net. eachTurn runs on every
    // poll, before the wait check.
    void Scan(CConnectDlg& dlg, const char* first, const char* last,
              const std::function<void()>& eachTurn = {})
    {
        dlg.ControlAs<QLineEdit>(CConnectDlg::IDC_SCAN_FIRST)->setText(first);
        dlg.ControlAs<QLineEdit>(CConnectDlg::IDC_SCAN_LAST)->setText(last);
        QTest::mouseClick(dlg.Control(CConnectDlg::IDC_SCAN), Qt::LeftButton);
        ASSERT_NE(dlg.Scanner(), nullptr);
        EXPECT_EQ(ScanButton(dlg), "Cancel scan");
        EXPECT_FALSE(dlg.Control(CConnectDlg::IDC_COM_SELECT)->isEnabled());
        size_t unaddressed = line.UnaddressedFrameCount();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                if (eachTurn) eachTurn();
                CLineScanner* scanner = dlg.Scanner();
                if (!scanner) return true;
                const int id = scanner->WaitingFor();
                // The scanner's wait for an id is ended only when no simulated processor has that
                // id and the line logged a new unaddressed frame since the last ending. This means
                // the request did go out. Keeping the count stops one frame from ending two waits.
                if (id != 0 && !line.Processor(id) && line.UnaddressedFrameCount() > unaddressed) {
                    unaddressed = line.UnaddressedFrameCount();
                    scanner->EndWait();
                }
                return false;
            },
            60000));
        EXPECT_EQ(ScanButton(dlg), "Scan");
        EXPECT_TRUE(dlg.Control(CConnectDlg::IDC_COM_SELECT)->isEnabled());
    }
    static QString ScanButton(const CConnectDlg& dlg)
    {
        return dlg.ControlAs<QPushButton>(CConnectDlg::IDC_SCAN)->text();
    }
    static std::string Status(const CConnectDlg& dlg)
    {
        return dlg.ControlAs<QLabel>(CConnectDlg::IDC_SCAN_STATUS)->text().toStdString();
    }
    // Clicks the centre of the row's rectangle, which exists only once the dialog is shown; each
    // test calls show() first.
    static void ClickLine(const CConnectDlg& dlg, int row)
    {
        auto* list = dlg.ControlAs<QListWidget>(CConnectDlg::IDC_SCAN_LIST);
        const QRect rect = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    CSimLine line;
    // Members are built before the constructor body runs, so this lister and the line both exist
    // when SetExtraPorts is called. In destruction, this member goes before line.
    CGivenPorts given{{Port("ttyS0")}};
};

TEST_F(ConnectScan, ListsWhatAnsweredAndAnIdOpenElsewhereAndChoosingOneFillsTheId)
{
    CCommand otherPanel;
    // Another command opens id 2 on the same slave path, so the scan reports id 2 as open in
    // another panel.
    ASSERT_EQ(otherPanel.OpenPort(line.SlavePath(), nullptr, 2), CCommand::OpenResult::ok);
    CConnectDlg dlg("LINE");
    dlg.show();
    Scan(dlg, "1", "6");

    EXPECT_EQ(dlg.ScanLines(), (std::vector<std::string>{"id 1:  4800 (4 in/8 out), MAINS_V10",
                                                         "id 2:  open in another panel",
                                                         "id 5:  4800 (4 in/8 out), TOWER_V22"}));
    EXPECT_EQ(Status(dlg),
              "2 processors answered, 1 id is open in a panel, on LINE (ids 1 to 6 tried)");
    // Rows follow the scan lines, so row 0 is id 1, row 1 is id 2 and row 2 is id 5.
    ClickLine(dlg, 2);
    EXPECT_EQ(dlg.DeviceId(), 5);
    EXPECT_EQ(dlg.ControlAs<QComboBox>(CConnectDlg::IDC_DEVICE_ID)->currentText(), "5");
    // The id open in another panel cannot be taken from the list.
    ClickLine(dlg, 1);
    EXPECT_EQ(dlg.DeviceId(), 5);
    EXPECT_TRUE(dlg.isVisible());
    // Activating a processor (a double click, or Return on it) takes it and connects.
    auto* list = dlg.ControlAs<QListWidget>(CConnectDlg::IDC_SCAN_LIST);
    list->setCurrentRow(0);
    // Return on the current row activates it, so the dialog is accepted with id 1 without pressing
    // OK.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.DeviceId(), 1);
}

TEST_F(ConnectScan, CancelStopsTheScanAndSaysHowFarItGot)
{
    CConnectDlg dlg("LINE");
    dlg.show();
    int turns = 0;
    Scan(dlg, "1", "250", [&] {
        auto* progress = dlg.ControlAs<QProgressBar>(CConnectDlg::IDC_SCAN_PROGRESS);
        // turns makes the Cancel click happen once, at the first poll where the progress reads 3,
        // while a scan is still running.
        if (dlg.Scanner() && progress->value() == 3 && ++turns == 1)
            QTest::mouseClick(dlg.Control(CConnectDlg::IDC_SCAN), Qt::LeftButton);
    });
    EXPECT_EQ(dlg.ControlAs<QProgressBar>(CConnectDlg::IDC_SCAN_PROGRESS)->maximum(), 250);
    EXPECT_EQ(dlg.ScanLines().size(), 2u);
    EXPECT_NE(Status(dlg).find("(ids 1 to 3 tried); the scan was cancelled"), std::string::npos)
        << Status(dlg);
    // After cancelling, no line object remains registered for the slave path.
    EXPECT_EQ(CLine::Find(line.SlavePath()), nullptr);
}

TEST_F(ConnectScan, AReversedRangeAsksTheFirstIdAlone)
{
    CConnectDlg dlg("LINE");
    dlg.show();
    // First id 7 and last id 3 give a scan of id 7 alone. No processor has id 7, so nothing
    // answers.
    Scan(dlg, "7", "3"); // a last id before the first asks the first alone
    EXPECT_TRUE(dlg.ScanLines().empty());
    EXPECT_EQ(Status(dlg), "Nothing answered on LINE (id 7 tried)");
}

} // namespace

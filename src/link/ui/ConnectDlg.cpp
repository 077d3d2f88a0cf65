/*
 * Runs the Connect dialog: it builds its widgets from a control table, fills the port combo and
 * the id combo, and keeps m_strPortName and m_nDeviceId in step with them through signal lambdas.
 * The port list is made of the extra ports, the machine's ports from the port lister, and a
 * network port used last. A scan starts a CLineScanner whose hooks drive the progress bar, the
 * answer list and the status text; choosing an answer sets the id combo. OK checks the port and
 * stops any scan before accepting. The port lister, the extra ports and the scan wait mode are
 * function-local statics shared by every dialog, so they must be set before a dialog is made.
 */
#include "link/ui/ConnectDlg.h"

#include "device/LineScanner.h"
#include "device/PanelFamily.h"
#include "link/NetworkPort.h"
#include "link/PortDiagnosis.h"
#include "link/Trace.h"
#include "link/ports/SerialPorts.h"
#include "model/DataDefine.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {

// The Custom rows are the scan's progress bar, list and status text; MakeControl builds a widget
// for each of them.
constexpr ControlSpec kControls[] = {
    {kNoId, ControlKind::Label, "Com Select:", 12, 14, 44, 9},
    {CConnectDlg::IDC_COM_SELECT, ControlKind::DropDown, "", 60, 12, 148, 100},
    {CConnectDlg::IDC_PORT_DESCRIPTION, ControlKind::Label, "", 60, 28, 148, 18},
    {kNoId, ControlKind::Label, "Device_id:", 12, 52, 44, 9},
    {CConnectDlg::IDC_DEVICE_ID, ControlKind::DropList, "", 60, 50, 50, 100},
    {CConnectDlg::IDC_RS485, ControlKind::CheckBox, "RS-485 (RTS on while sending)", 60, 66, 148,
     10},
    {kNoId, ControlKind::GroupBox, "Processors on the port", 6, 82, 208, 112},
    {kNoId, ControlKind::Label, "Ids", 12, 98, 14, 9},
    {CConnectDlg::IDC_SCAN_FIRST, ControlKind::Edit, "1", 28, 96, 22, 12},
    {kNoId, ControlKind::Label, "to", 54, 98, 10, 9},
    {CConnectDlg::IDC_SCAN_LAST, ControlKind::Edit, "250", 66, 96, 22, 12},
    {CConnectDlg::IDC_SCAN, ControlKind::PushButton, "Scan", 150, 95, 58, 14},
    {CConnectDlg::IDC_SCAN_PROGRESS, ControlKind::Custom, "", 12, 114, 196, 9},
    {CConnectDlg::IDC_SCAN_LIST, ControlKind::Custom, "", 12, 126, 196, 44},
    {CConnectDlg::IDC_SCAN_STATUS, ControlKind::Custom, "", 12, 172, 196, 18},
    {IDOK, ControlKind::DefPushButton, "OK", 54, 202, 50, 14},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 116, 202, 50, 14},
};
constexpr DialogTemplate kConnect{CConnectDlg::IDD, "Connect", 220,      224,
                                  "MS Sans Serif",  8,         kControls};

// The scan's widgets.
QWidget* MakeControl(const ControlSpec& spec, QWidget* form)
{
    switch (spec.id) {
    // A 0..1 range with value 0 shows an empty bar until StartScan sets the real range; a 0..0
    // range would make Qt draw a busy indicator instead.
    case CConnectDlg::IDC_SCAN_PROGRESS: {
        auto* bar = new QProgressBar(form);
        bar->setTextVisible(false);
        bar->setRange(0, 1);
        bar->setValue(0);
        return bar;
    }
    case CConnectDlg::IDC_SCAN_LIST:
        return new QListWidget(form);
    case CConnectDlg::IDC_SCAN_STATUS: {
        auto* status = new QLabel(form);
        status->setWordWrap(true);
        status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return status;
    }
    default:
        // Any other id gets nullptr.
        return nullptr;
    }
}

bool& ManualScanWait()
{
    // Read only when a scan starts, so a change affects scans started afterwards, even in dialogs
    // that already exist.
    static bool manual = false;
    return manual;
}

// "4800 (4 in/8 out)" for a model this program knows, the model text alone otherwise.
std::string ModelShown(const std::string& model)
{
    // The model text is compared with kModelTexts at each known family's model index; on a match
    // the family's input and output counts are added. An empty text that matches no family shows
    // as "no model".
    for (const PanelFamily& family : kPanelFamilies)
        if (kModelTexts[size_t(family.model)] == model)
            return model + " (" + std::to_string(family.inputs) + " in/" +
                   std::to_string(family.outputs) + " out)";
    return model.empty() ? std::string("no model") : model;
}

// One line of the scan's list.
std::string ScanLine(const ScanAnswer& answer)
{
    const std::string id = "id " + std::to_string(answer.deviceId) + ":  ";
    switch (answer.kind) {
    case ScanAnswer::Kind::answered:
        return id + ModelShown(answer.model) + ", " + answer.ident;
    case ScanAnswer::Kind::openInPanel:
        return id + "open in another panel";
    case ScanAnswer::Kind::garbled:
        break;
    }
    // Reached for garbled answers and for any kind the switch does not name.
    return id + "unreadable answer (two processors with this id?)";
}

int IdOf(const QLineEdit* edit, int fallback)
{
    bool ok = false;
    const int id = edit->text().toInt(&ok);
    // Text that does not parse, such as an empty field, gives the fallback; a parsed number is
    // clamped, so "0" becomes kFirstId.
    return ok ? std::clamp(id, CLineScanner::kFirstId, CLineScanner::kLastId) : fallback;
}

CConnectDlg::PortLister& Lister()
{
    // An empty lister means FillPortList calls ListSerialPorts itself.
    static CConnectDlg::PortLister lister;
    return lister;
}

std::vector<SerialPortEntry>& Extras()
{
    static std::vector<SerialPortEntry> extras;
    return extras;
}

// What the port list says of a network port.
std::string NetworkDescription(const std::string& name)
{
    const std::optional<NetworkPortName> parsed = ParseNetworkPortName(name);
    // Empty for any name that is not a network port name, which clears the description label.
    if (!parsed) return {};
    return parsed->kind == NetworkPortName::Kind::tcp ? "Device server, raw TCP"
                                                      : "Device server, Telnet COM-port option";
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

CConnectDlg::PortLister CConnectDlg::SetPortLister(PortLister lister)
{
    // Returns the previous lister so that the caller can put it back.
    return std::exchange(Lister(), std::move(lister));
}

void CConnectDlg::SetExtraPorts(std::vector<SerialPortEntry> ports)
{
    Extras() = std::move(ports);
}

const std::vector<SerialPortEntry>& CConnectDlg::ExtraPorts()
{
    return Extras();
}

CConnectDlg::CConnectDlg(const std::string& presetPort, QWidget* parent,
                         const std::string& preferredPort)
    : CDialogBase(kConnect, parent, MakeControl), m_pPorts(ControlAs<QComboBox>(IDC_COM_SELECT)),
      m_pIds(ControlAs<QComboBox>(IDC_DEVICE_ID)),
      m_pDescription(ControlAs<QLabel>(IDC_PORT_DESCRIPTION)),
      m_pRs485(ControlAs<QCheckBox>(IDC_RS485)), m_pScan(ControlAs<QPushButton>(IDC_SCAN)),
      m_pScanFirst(ControlAs<QLineEdit>(IDC_SCAN_FIRST)),
      m_pScanLast(ControlAs<QLineEdit>(IDC_SCAN_LAST)),
      m_pScanProgress(ControlAs<QProgressBar>(IDC_SCAN_PROGRESS)),
      m_pScanList(ControlAs<QListWidget>(IDC_SCAN_LIST)),
      m_pScanStatus(ControlAs<QLabel>(IDC_SCAN_STATUS))
{
    m_pRs485->setToolTip(
        QStringLiteral("Sets the kernel's RS-485 mode on a serial port of this machine whose "
                       "transceiver follows RTS. An adapter that switches direction by itself "
                       "needs nothing."));
    QFont small = m_pDescription->font();
    small.setItalic(true);
    m_pDescription->setFont(small);
    // Both lists are filled before the signals are connected, so filling fires none of the lambdas
    // below; FillPortList sets m_strPortName itself.
    FillPortList(presetPort, preferredPort);
    FillDeviceIds();
    connect(m_pPorts, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 (an emptied combo) keeps the last name.
        if (index >= 0) m_strPortName = m_pPorts->itemText(index).toStdString();
        ShowDescription();
    });
    // A name typed in place of a listed one (a port on a device server).
    connect(m_pPorts, &QComboBox::editTextChanged, this, [this](const QString& text) {
        m_strPortName = text.trimmed().toStdString();
        ShowDescription();
    });
    connect(m_pIds, &QComboBox::currentIndexChanged, this,
            [this](int index) { m_nDeviceId = index + 1; });

    for (QLineEdit* edit : {m_pScanFirst, m_pScanLast})
        edit->setValidator(new QIntValidator(CLineScanner::kFirstId, CLineScanner::kLastId, edit));
    m_pScan->setToolTip(QStringLiteral("Asks every device id of the range on the chosen port "
                                       "and lists the processors that answer"));
    m_pScanStatus->setText(QStringLiteral("Scan lists the processors on the port; choose one "
                                          "to take its device id."));
    connect(m_pScan, &QPushButton::clicked, this, [this] { OnScanButton(); });
    connect(m_pScanList, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { OnScanItemChosen(item); });
    connect(m_pScanList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        OnScanItemChosen(item);
        // A double click or Enter on an answer that can be chosen takes its id and presses OK at
        // once.
        if (item && (item->flags() & Qt::ItemIsSelectable)) OnOK();
    });
}

CConnectDlg::~CConnectDlg() = default;

void CConnectDlg::SetManualScanWait(bool manual)
{
    ManualScanWait() = manual;
}

CLineScanner* CConnectDlg::Scanner() const
{
    // A finished scanner is kept so its result can still be read, but it no longer counts as the
    // scan under way.
    return m_scanner && m_scanner->IsRunning() ? m_scanner.get() : nullptr;
}

std::vector<std::string> CConnectDlg::ScanLines() const
{
    std::vector<std::string> lines;
    for (int i = 0; i < m_pScanList->count(); ++i)
        lines.push_back(m_pScanList->item(i)->text().toStdString());
    return lines;
}

void CConnectDlg::OnScanButton()
{
    // The one button starts a scan or cancels the running one; ShowScanRunning changes its text to
    // match.
    if (Scanner())
        StopScan();
    else
        StartScan();
}

void CConnectDlg::StartScan()
{
    // "NULL" is the placeholder FillPortList puts in when no port exists.
    if (m_strPortName == "NULL" || m_strPortName.empty()) {
        ShowMessageBox(WithAdvice("can't Open the Com", NoPortsAdvice()));
        return;
    }
    const int first = IdOf(m_pScanFirst, CLineScanner::kFirstId);
    // The end is raised to the start: first 10 and last "5" scan only id 10. Both fields are then
    // rewritten with the values used.
    const int last = std::max(first, IdOf(m_pScanLast, CLineScanner::kLastId));
    m_pScanFirst->setText(QString::number(first));
    m_pScanLast->setText(QString::number(last));
    m_pScanList->clear();
    // One step per id: a scan of 1 to 250 has 250 steps.
    m_pScanProgress->setRange(0, last - first + 1);
    m_pScanProgress->setValue(0);

    CLineScanner::Hooks hooks;
    // The id being asked is first + tried. The text changes only while ids remain, so the last
    // step leaves it to the finished hook.
    hooks.progress = [this, first](int tried, int total) {
        m_pScanProgress->setValue(tried);
        if (tried < total)
            m_pScanStatus->setText(QStringLiteral("Asking id %1 (%2 of %3 asked)...")
                                       .arg(first + tried)
                                       .arg(tried)
                                       .arg(total));
    };
    // A late answer belongs between those heard before it: the list follows the ids.
    hooks.found = [this](const ScanAnswer&) { ShowScanAnswers(m_scanner->Result().answers); };
    hooks.finished = [this](const ScanResult& result) { OnScanFinished(result); };
    // StartScan runs only when no scan is under way, so the scanner replaced here has already
    // finished.
    m_scanner = std::make_unique<CLineScanner>(std::move(hooks),
                                               ManualScanWait() ? CLineScanner::WaitMode::manual
                                                                : CLineScanner::WaitMode::timer);
    // When the start fails, ShowScanRunning is never called, so the port and range stay editable
    // for another try.
    if (!m_scanner->Start(DevicePath(), first, last, Rs485())) {
        m_pScanStatus->setText(QString::fromStdString(m_scanner->Result().Summary()));
        ShowMessageBox(m_scanner->Result().Summary());
        return;
    }
    m_pScanStatus->setText(
        QStringLiteral("Asking id %1 (0 of %2 asked)...").arg(first).arg(last - first + 1));
    ShowScanRunning(true);
}

void CConnectDlg::StopScan()
{
    // Also called from OK and Cancel when no scan was ever started.
    if (m_scanner) m_scanner->Cancel();
}

void CConnectDlg::ShowScanRunning(bool running)
{
    m_pScan->setText(running ? QStringLiteral("Cancel scan") : QStringLiteral("Scan"));
    // The port and the range stay as they are while the scan asks.
    m_pPorts->setEnabled(!running);
    m_pScanFirst->setEnabled(!running);
    m_pScanLast->setEnabled(!running);
}

void CConnectDlg::ShowScanAnswers(const std::vector<ScanAnswer>& answers)
{
    // The device id of the current item is kept in Qt::UserRole so the choice survives the rebuild
    // of the list; 0 when nothing is current.
    const int chosen =
        m_pScanList->currentItem() ? m_pScanList->currentItem()->data(Qt::UserRole).toInt() : 0;
    m_pScanList->clear();
    for (const ScanAnswer& answer : answers) {
        auto* item = new QListWidgetItem(QString::fromStdString(ScanLine(answer)), m_pScanList);
        item->setData(Qt::UserRole, answer.deviceId);
        // Only a processor that answered and is free can be chosen.
        if (answer.kind != ScanAnswer::Kind::answered) {
            // Answers other than answered are greyed and cannot be selected, so OnScanItemChosen
            // ignores them.
            item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
            item->setForeground(m_pScanList->palette().brush(QPalette::Disabled, QPalette::Text));
        } else if (answer.deviceId == chosen) {
            m_pScanList->setCurrentItem(item);
        }
    }
}

void CConnectDlg::OnScanFinished(const ScanResult& result)
{
    ShowScanRunning(false);
    // The final status comes from the scanner's summary for the chosen port.
    m_pScanStatus->setText(QString::fromStdString(result.Summary(m_strPortName)));
}

void CConnectDlg::OnScanItemChosen(QListWidgetItem* item)
{
    if (!item || !(item->flags() & Qt::ItemIsSelectable)) return;
    const int id = item->data(Qt::UserRole).toInt();
    // Id 17 selects combo index 16; ids outside 1 to the combo's count change nothing.
    if (id >= 1 && id <= m_pIds->count()) m_pIds->setCurrentIndex(id - 1);
}

int CConnectDlg::FindPreset(const std::vector<std::string>& items, const std::string& preset)
{
    const int count = int(items.size());
    // An empty list or preset gives -1, so the caller picks a port by the later rules.
    if (count == 0 || preset.empty()) return -1;
    const std::string wanted = Lower(preset);
    // An exact name wins over a longer one it begins ("ttyS1" is not "ttyS10").
    for (int i = 0; i < count; ++i)
        if (Lower(items[i]) == wanted) return i;
    // Example: items {ttyS0, ttyS1, ttyS10, ttyUSB0} and preset "TTYU": no exact match, so the
    // prefix search tries 2, 3, 0, 1 and returns 3.
    for (int n = 0; n < count; ++n) {
        const int i = (2 + n) % count;
        if (Lower(items[i]).rfind(wanted, 0) == 0) return i;
    }
    return -1;
}

void CConnectDlg::FillPortList(const std::string& presetPort, const std::string& preferredPort)
{
    std::vector<SerialPortEntry> found;
    std::string error;
    const auto& lister = Lister();
    // Without a set lister the machine's ports are listed with busy ones kept.
    const bool ok = lister ? lister(found, &error) : ListSerialPorts(found, false, &error);
    if (!ok) {
        // A failed listing is traced and treated as empty; the extra ports are still offered.
        Trace(error); // the list counts as empty
        found.clear();
    }
    m_entries = Extras();
    // Counted before the machine's ports are appended, so PortForLink looks only at the extra
    // ports.
    m_nExtraPorts = m_entries.size();
    // Within the extras, the entries named preferredPort move to the front and keep their order;
    // hasPreferred is true when at least one matched.
    const auto preferred = std::stable_partition(
        m_entries.begin(), m_entries.end(), [&](const SerialPortEntry& entry) {
            return !preferredPort.empty() && entry.m_strListName == preferredPort;
        });
    const bool hasPreferred = preferred != m_entries.begin();
    m_entries.insert(m_entries.end(), found.begin(), found.end());
    // A network port used last is offered again, as a serial port is.
    const bool listed = std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& entry) {
        return entry.m_strListName == presetPort;
    });
    if (IsNetworkPortName(presetPort) && !listed)
        m_entries.push_back({presetPort, "", presetPort, 0, NetworkDescription(presetPort)});

    std::vector<std::string> names;
    // Entries without a list name get no combo item, so names indexes match combo indexes but not
    // m_entries indexes.
    for (const SerialPortEntry& entry : m_entries) {
        if (entry.m_strListName.empty()) continue;
        names.push_back(entry.m_strListName);
        m_pPorts->addItem(QString::fromStdString(entry.m_strListName));
        m_pPorts->setItemData(m_pPorts->count() - 1, QString::fromStdString(entry.m_strDescription),
                              Qt::ToolTipRole);
    }
    if (names.empty()) {
        // The combo is never empty; StartScan and OnOK refuse the placeholder.
        m_pPorts->addItem(QStringLiteral("NULL"));
        m_pPorts->setCurrentIndex(0);
        m_strPortName = "NULL";
        ShowDescription();
        return;
    }
    int selected = FindPreset(names, presetPort);
    // A preset that is a device path names the entry opened there (a simulated processor).
    for (const SerialPortEntry& entry : m_entries) {
        if (selected >= 0 || presetPort.empty() || entry.m_strOpenPath != presetPort) continue;
        selected = int(std::find(names.begin(), names.end(), entry.m_strListName) - names.begin());
    }
    // The port that fits the panel comes before the machine's own USB ports.
    if (selected < 0 && hasPreferred) selected = 0;
    if (selected < 0) {
        // Otherwise the first USB entry that has a list name is taken.
        for (const SerialPortEntry& entry : m_entries) {
            if (!entry.m_bUsbPort || entry.m_strListName.empty()) continue;
            selected =
                int(std::find(names.begin(), names.end(), entry.m_strListName) - names.begin());
            break;
        }
    }
    if (selected < 0) selected = 0;
    m_pPorts->setCurrentIndex(selected);
    // Set here directly because the combo's signals are not connected yet.
    m_strPortName = names[selected];
    ShowDescription();
}

void CConnectDlg::FillDeviceIds()
{
    // The combo index is the id minus one; the index lambda and OnScanItemChosen rely on this.
    for (int id = 1; id <= 250; ++id)
        m_pIds->addItem(QString::number(id));
    m_pIds->setCurrentIndex(0);
    m_nDeviceId = 1;
}

void CConnectDlg::ShowDescription()
{
    // A name no entry lists (typed in) gets the network description, which is empty for other
    // text.
    for (const SerialPortEntry& entry : m_entries) {
        if (entry.m_strListName == m_strPortName) {
            m_pDescription->setText(QString::fromStdString(entry.m_strDescription));
            return;
        }
    }
    m_pDescription->setText(QString::fromStdString(NetworkDescription(m_strPortName)));
}

std::string CConnectDlg::DevicePath() const
{
    return DevicePathForPort(m_strPortName, m_entries);
}

std::string CConnectDlg::PortForLink() const
{
    // Only the extra ports are searched: an extra listed as "sim" with open path "/dev/pts/5"
    // gives "/dev/pts/5", while a machine port gives its shown name.
    for (size_t i = 0; i < m_nExtraPorts; ++i)
        if (m_entries[i].m_strListName == m_strPortName) return m_entries[i].m_strOpenPath;
    return m_strPortName;
}

bool CConnectDlg::Rs485() const
{
    return m_pRs485->isChecked();
}

void CConnectDlg::SetRs485(bool on)
{
    m_pRs485->setChecked(on);
}

void CConnectDlg::OnOK()
{
    // Each refusal shows a message and leaves the dialog open. The order is: no port, a network
    // name that does not parse (with the parser's text), then RS-485 asked for on a network port.
    if (m_strPortName == "NULL" || m_strPortName.empty()) {
        ShowMessageBox(WithAdvice("can't Open the Com", NoPortsAdvice()));
        return;
    }
    std::string problem;
    if (IsNetworkPortName(m_strPortName) && !ParseNetworkPortName(m_strPortName, &problem)) {
        ShowMessageBox(problem);
        return;
    }
    if (IsNetworkPortName(m_strPortName) && Rs485()) {
        ShowMessageBox(Rs485Advice(m_strPortName, 0));
        return;
    }
    // The scan leaves the line before the panel opens it.
    StopScan();
    accept();
}

void CConnectDlg::OnCancel()
{
    // Stops a running scan before the dialog closes, as OK does.
    StopScan();
    CDialogBase::OnCancel();
}

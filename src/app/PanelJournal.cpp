#include "app/PanelJournal.h"

#include "app/CompareSlots.h"
#include "app/DevicePanel.h"
#include "app/PanelHistory.h"
#include "device/ChannelValues.h"
#include "model/Archive.h"
#include "model/JournalWriter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>

#include <memory>

namespace {

// The largest count of sections a channel record has.
constexpr int32_t kMaxSections = 16;

void IoInt(CArchive& ar, int& value)
{
    auto wide = static_cast<int32_t>(value);
    ar.Io(wide);
    value = wide;
}

void IoChannel(CArchive& ar, ChannelValues& v)
{
    ar.Io(v.name);
    for (int* field : {&v.on, &v.polarity, &v.delay, &v.gain, &v.temperature, &v.sources,
                       &v.limThreshold, &v.limAttack, &v.limRelease})
        IoInt(ar, *field);
    auto count = static_cast<int32_t>(v.sections.size());
    ar.Io(count);
    if (ar.IsLoading()) {
        if (count < 0 || count > kMaxSections) {
            ar.Fail();
            return;
        }
        v.sections.assign(static_cast<size_t>(count), SectionValues{});
    }
    for (SectionValues& s : v.sections)
        for (int* field :
             {&s.type, &s.freq, &s.gainStep, &s.bandwidthStep, &s.family, &s.slope, &s.bypass})
            IoInt(ar, *field);
}

// A comparison slot holds channel values, not records: they are kept as such, every field.
std::vector<uint8_t> BytesOf(const WorkingSetValues& values)
{
    CArchive ar;
    WorkingSetValues copy = values;
    for (ChannelValues& channel : copy.inputs)
        IoChannel(ar, channel);
    for (ChannelValues& channel : copy.outputs)
        IoChannel(ar, channel);
    return ar.Bytes();
}

bool ValuesFrom(const std::vector<uint8_t>& bytes, WorkingSetValues& values)
{
    CArchive ar(bytes);
    WorkingSetValues read;
    for (ChannelValues& channel : read.inputs)
        IoChannel(ar, channel);
    for (ChannelValues& channel : read.outputs)
        IoChannel(ar, channel);
    if (!ar.Ok() || !ar.AtEnd()) return false;
    values = std::move(read);
    return true;
}

} // namespace

PanelJournal SnapshotOf(CDevicePanel& panel, int deviceId)
{
    PanelJournal journal;
    journal.model = panel.ModelIndex();
    CPanelLogic& logic = panel.Logic();
    journal.deviceId = logic.DeviceId() > 0 ? logic.DeviceId() : deviceId;
    journal.name = logic.ShownName();
    for (int slot = 0; slot < PanelJournal::kSlots; ++slot)
        if (const auto& stored = panel.Compare().Stored(slot))
            journal.compareSlots[static_cast<size_t>(slot)] = BytesOf(*stored);
    CArchive ar;
    panel.Document().Serialize(ar);
    journal.parameters = ar.Bytes();
    return journal;
}

bool RestoreFromJournal(CDevicePanel& panel, const PanelJournal& journal)
{
    std::array<std::optional<WorkingSetValues>, PanelJournal::kSlots> stored;
    for (size_t slot = 0; slot < stored.size(); ++slot) {
        if (journal.compareSlots[slot].empty()) continue;
        WorkingSetValues values;
        if (!ValuesFrom(journal.compareSlots[slot], values)) return false;
        stored[slot] = std::move(values);
    }
    // Read whole into a spare document first, so that bytes left over leave the panel as it was.
    CArchive check(journal.parameters);
    if (auto spare = std::make_unique<CTarnQZLinkDoc>(); !spare->Serialize(check) || !check.AtEnd())
        return false;
    CArchive ar(journal.parameters);
    if (!panel.Document().Serialize(ar)) return false;
    for (size_t slot = 0; slot < stored.size(); ++slot)
        if (stored[slot]) panel.Compare().Put(static_cast<int>(slot), *stored[slot]);
    CPanelLogic& logic = panel.Logic();
    logic.State().m_nProgram = 0;
    logic.SetShownName(journal.name);
    logic.UpdateTitle();
    logic.RefreshStrips();
    panel.RedrawGraph();
    panel.History().Clear();
    return true;
}

CPanelJournal::CPanelJournal(CDevicePanel& panel, CJournalWriter& writer, std::string path)
    : QObject(&panel), m_panel(panel), m_writer(writer), m_strPath(std::move(path))
{
    // A panel as it opened holds nothing worth bringing back: only a change is journalled.
    m_last = EncodeJournal(SnapshotOf(panel));
    m_timer.setSingleShot(true);
    m_timer.setInterval(kDelayMs);
    m_deadline.setSingleShot(true);
    m_deadline.setInterval(kMaxDelayMs);
    for (QTimer* timer : {&m_timer, &m_deadline})
        connect(timer, &QTimer::timeout, this, [this] { WriteNow(); });
    // A gesture's end in any window (the panel, its editors, its dialogs) may have changed it;
    // so may what the link brings, which shows in the title.
    qApp->installEventFilter(this);
    connect(&panel, &CDevicePanel::TitleChanged, this, [this] {
        Touch();
        ConnectedNow();
        ShowUnsaved();
    });
    connect(&panel, &CDevicePanel::WorkingSetInFile, this, [this] { SetUnsaved(false); });
}

CPanelJournal::~CPanelJournal()
{
    if (m_bHandedOver) m_writer.Remove(m_strPath);
}

void CPanelJournal::Touch()
{
    m_timer.start();
    if (!m_deadline.isActive()) m_deadline.start();
}

bool CPanelJournal::WriteNow()
{
    m_timer.stop();
    m_deadline.stop();
    std::vector<uint8_t> bytes = EncodeJournal(SnapshotOf(m_panel, m_nDeviceId));
    if (bytes.empty() || bytes == m_last) return false;
    m_last = bytes;
    m_writer.Write(m_strPath, std::move(bytes));
    m_bHandedOver = true;
    return true;
}

void CPanelJournal::SetUnsaved(bool unsaved)
{
    m_bUnsaved = unsaved;
    ShowUnsaved();
}

void CPanelJournal::ConnectedNow()
{
    // The panel's own device id is journalled from now on. The mark stays until the
    // operator has said what becomes of the recovered values.
    if (m_panel.Logic().IsConnected()) m_nDeviceId = 0;
}

void CPanelJournal::ShowUnsaved()
{
    // The frame shows the panel's title in the child window's caption; the mark follows it.
    auto* child = qobject_cast<QMdiSubWindow*>(m_panel.parentWidget());
    if (!child) return;
    const QString caption = m_panel.Title() + (m_bUnsaved ? QStringLiteral(" *") : QString());
    if (child->windowTitle() != caption) child->setWindowTitle(caption);
}

bool CPanelJournal::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::FocusOut:
        Touch();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

/*
 * Builds the frame log window from a fixed template and replaces the frame list placeholder with a
 * read-only, unwrapped, fixed-font text pane. A CFrameLog observer hands each frame line to
 * AddLine, which stores it in a CFrameLogBook and appends its text to the pane when the book's Add
 * returns true. A change to the polls box or the device list sets the book's filter and then
 * rebuilds the whole pane from the book's kept lines in Refill. The observer is registered on the
 * link in showEvent and removed on hide and on destruction. Resizing moves every control relative
 * to the geometry it had when built.
 */
#include "link/ui/FrameLogWnd.h"

#include "link/Command.h"
#include "model/SafeFile.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

namespace {

// The frame list is a Custom control, so MakeList creates it; the other controls form one row
// along the bottom.
constexpr ControlSpec kControls[] = {
    {CFrameLogWnd::IDC_FRAME_LIST, ControlKind::Custom, "", 7, 7, 426, 206},
    {CFrameLogWnd::IDC_SHOW_POLLS, ControlKind::CheckBox, "Show level polls", 7, 221, 90, 10},
    {CFrameLogWnd::IDC_DEVICE_FILTER, ControlKind::DropList, "", 103, 219, 70, 100},
    {CFrameLogWnd::IDC_PAUSE, ControlKind::PushButton, "Pause", 210, 219, 50, 14},
    {CFrameLogWnd::IDC_CLEAR, ControlKind::PushButton, "Clear", 266, 219, 50, 14},
    {CFrameLogWnd::IDC_SAVE_AS, ControlKind::PushButton, "Save As...", 322, 219, 50, 14},
    {IDCANCEL, ControlKind::PushButton, "Close", 383, 219, 50, 14},
};
constexpr DialogTemplate kFrameLog{CFrameLogWnd::IDD, "Frame Log", 440,      240,
                                   "MS Sans Serif",   8,           kControls};

// Control factory handed to CDialogBase: it answers only for the frame list and returns nullptr
// for every other spec.
QWidget* MakeList(const ControlSpec& spec, QWidget* parent)
{
    if (spec.id != CFrameLogWnd::IDC_FRAME_LIST) return nullptr;
    auto* list = new QPlainTextEdit(parent);
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::NoWrap);
    list->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return list;
}

} // namespace

// m_book is declared before m_log, so the book already exists when the log's callback can first
// call AddLine.
CFrameLogWnd::CFrameLogWnd(CCommand& link, QWidget* parent, size_t limit)
    : CDialogBase(kFrameLog, parent, MakeList), m_link(link), m_book(limit),
      m_log([this](FrameLogLine line) { AddLine(std::move(line)); }),
      m_pList(ControlAs<QPlainTextEdit>(IDC_FRAME_LIST)),
      m_pDevices(ControlAs<QComboBox>(IDC_DEVICE_FILTER))
{
    setModal(false);
    // Caps the pane at the book's limit; the pane then drops its oldest lines itself. In Qt a
    // limit of 0 leaves the pane unbounded.
    m_pList->setMaximumBlockCount(static_cast<int>(limit));
    // Built at the template's size, then free to grow: the list takes the room.
    m_builtSize = size();
    // Because the window never shrinks below its built size, the dx and dy that resizeEvent
    // computes are never negative.
    setMinimumSize(m_builtSize);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Records each control's built geometry for resizeEvent; ids that have no widget are skipped.
    for (const ControlSpec& spec : kControls)
        if (QWidget* widget = Control(spec.id))
            m_placements.push_back({widget, widget->geometry()});

    auto* polls = ControlAs<QCheckBox>(IDC_SHOW_POLLS);
    // Showing or hiding polls changes which of the kept lines are visible, so the whole pane is
    // rebuilt rather than appended to.
    connect(polls, &QCheckBox::toggled, this, [this](bool show) {
        m_book.SetShowLevels(show);
        Refill();
    });
    // Item 0 always means no filter; OfferDevices inserts device items only from index 1 onward.
    m_pDevices->addItem(QStringLiteral("All devices"), CFrameLogBook::kAllDevices);
    // An index of -1 (an empty box) falls back to showing all devices.
    connect(m_pDevices, &QComboBox::currentIndexChanged, this, [this](int index) {
        m_book.SetDeviceFilter(index < 0 ? CFrameLogBook::kAllDevices
                                         : m_pDevices->itemData(index).toInt());
        Refill();
    });
    auto* pause = ControlAs<QPushButton>(IDC_PAUSE);
    pause->setCheckable(true);
    // Pausing only tells the book; the button's checked state and its text follow the same flag.
    connect(pause, &QPushButton::toggled, this, [this, pause](bool paused) {
        m_book.SetPaused(paused);
        pause->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    });
    connect(ControlAs<QPushButton>(IDC_CLEAR), &QPushButton::clicked, this, [this] {
        // A cleared log starts its clock again, so that the next exchange reads from 0.
        m_log.SetOrigin(std::chrono::steady_clock::now());
        m_book.Clear();
        m_pList->clear();
    });
    connect(ControlAs<QPushButton>(IDC_SAVE_AS), &QPushButton::clicked, this,
            [this] { OnSaveAs(); });
}

// Removes the observer only if the link still holds this log, so an observer installed later by
// someone else stays in place.
CFrameLogWnd::~CFrameLogWnd()
{
    if (m_link.FrameObserver() == &m_log) m_link.SetFrameObserver(nullptr);
}

QString CFrameLogWnd::ListText() const
{
    return m_pList->toPlainText();
}

void CFrameLogWnd::showEvent(QShowEvent* event)
{
    // Each show installs this log as the link's observer, replacing whatever observer the link
    // held before.
    m_link.SetFrameObserver(&m_log);
    CDialogBase::showEvent(event);
}

void CFrameLogWnd::hideEvent(QHideEvent* event)
{
    // Same guard as the destructor: clears the link's observer only if it is still this window's
    // log.
    if (m_link.FrameObserver() == &m_log) m_link.SetFrameObserver(nullptr);
    CDialogBase::hideEvent(event);
}

void CFrameLogWnd::resizeEvent(QResizeEvent* event)
{
    // Growth beyond the built size. Example: 100 px wider and 40 px taller gives dx=100, dy=40;
    // the list grows by 100×40, the polls box and device list move down 40, and the buttons move
    // right 100 and down 40.
    const int dx = event->size().width() - m_builtSize.width();
    const int dy = event->size().height() - m_builtSize.height();
    for (const Placement& p : m_placements) {
        if (p.widget == m_pList)
            p.widget->setGeometry(p.built.adjusted(0, 0, dx, dy));
        else if (ControlId(p.widget) == IDC_SHOW_POLLS || p.widget == m_pDevices)
            p.widget->setGeometry(p.built.translated(0, dy));
        else
            p.widget->setGeometry(p.built.translated(dx, dy));
    }
    CDialogBase::resizeEvent(event);
}

void CFrameLogWnd::AddLine(FrameLogLine line)
{
    // The text is formatted before the line is moved into the book, because the line is no longer
    // usable after the move.
    const QString text = QString::fromStdString(FormatFrameLogLine(line));
    if (m_book.Add(std::move(line))) m_pList->appendPlainText(text);
    // The device box holds one item per seen id plus "All devices", so a count mismatch means a
    // new id has appeared.
    if (m_book.DevicesSeen().size() + 1 != size_t(m_pDevices->count())) OfferDevices();
}

void CFrameLogWnd::OfferDevices()
{
    // Walks the seen ids alongside the box items and inserts an item wherever they differ.
    // Example: box [All, Id 3] and seen {1, 3}: at 1 the item holds 3, not 1, so "Id 1" is
    // inserted; at 2 the item holds 3, which matches. Items are never removed.
    int at = 1; // after "All devices"
    for (const int deviceId : m_book.DevicesSeen()) {
        if (at >= m_pDevices->count() || m_pDevices->itemData(at).toInt() != deviceId)
            m_pDevices->insertItem(at, QStringLiteral("Id %1").arg(deviceId), deviceId);
        ++at;
    }
}

void CFrameLogWnd::Refill()
{
    QString text;
    // Joins only the lines that Shows accepts, with newlines between them and none at the end.
    // Moving the cursor to the end leaves the newest line in view.
    for (const FrameLogLine& line : m_book.Lines()) {
        if (!m_book.Shows(line)) continue;
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += QString::fromStdString(FormatFrameLogLine(line));
    }
    m_pList->setPlainText(text);
    m_pList->moveCursor(QTextCursor::End);
}

bool CFrameLogWnd::SaveTo(const std::string& path)
{
    // Saves the book's Text rather than the pane's text. On failure the error box is owned by this
    // window.
    const std::string text = m_book.Text();
    const FileWriteStatus status = WriteFileAtomically(path, text.data(), text.size());
    if (status.ok) return true;
    ShowMessageBox(DescribeWriteFailure(path, status), MB_OK | MB_ICONERROR, {}, this);
    return false;
}

void CFrameLogWnd::OnSaveAs()
{
    FileDialogRequest request;
    request.save = true;
    request.title = "Save As";
    request.defaultName = "framelog.txt";
    // Pipe-separated pairs of description and pattern, ended by "||". If the operator cancels the
    // file dialog, no path comes back and nothing is written.
    request.filter = "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||";
    request.defaultSuffix = "txt";
    if (const auto path = ChooseFile(request, this)) SaveTo(*path);
}

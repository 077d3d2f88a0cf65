#include "platform/ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kScrollAreaName = "vrkScreenFitScroll";

// Until the window manager has framed a window its frame is not known: the largest frame seen
// on a framed window so far, else room for a title bar and thin borders. The window manager
// draws them in device pixels, which a scale factor does not enlarge.
const QMargins kAssumedDeviceFrame(4, 32, 4, 4);
// Set while a fitting resizes a window, so that the resize is not taken for the window's own.
bool g_fitting = false;

bool IsFitted(const QWidget* window)
{
    if (!window->isWindow() || window->testAttribute(Qt::WA_DontShowOnScreen)) return false;
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))
        return false;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default: // menus, drop-down lists, tool tips and splash screens place themselves
        return false;
    }
}

QMargins Larger(const QMargins& a, const QMargins& b)
{
    return {std::max(a.left(), b.left()), std::max(a.top(), b.top()),
            std::max(a.right(), b.right()), std::max(a.bottom(), b.bottom())};
}

QMargins AssumedFrame(const QWidget* window)
{
    const double ratio = window->devicePixelRatioF() > 0 ? window->devicePixelRatioF() : 1.0;
    auto logical = [ratio](int device) { return static_cast<int>(std::ceil(device / ratio)); };
    return {logical(kAssumedDeviceFrame.left()), logical(kAssumedDeviceFrame.top()),
            logical(kAssumedDeviceFrame.right()), logical(kAssumedDeviceFrame.bottom())};
}

QMargins& LargestFrameSeen()
{
    static QMargins largest;
    return largest;
}

QMargins FrameOf(const QWidget* window)
{
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint)) return {};
    QMargins frame;
    if (const QWindow* handle = window->windowHandle()) frame = handle->frameMargins();
    if (!frame.isNull()) {
        LargestFrameSeen() = Larger(LargestFrameSeen(), frame);
        return frame;
    }
    return LargestFrameSeen().isNull() ? AssumedFrame(window) : LargestFrameSeen();
}

QScrollArea* ScrollAreaOf(const QWidget* window)
{
    return window->findChild<QScrollArea*>(QLatin1String(kScrollAreaName),
                                           Qt::FindDirectChildrenOnly);
}

// The least size the window's content takes without scrolling: a laid-out window its layout's
// minimum, a form of placed controls (no layout) all of its present size.
QSize LeastSize(const QWidget* window)
{
    if (!window->layout()) return window->size();
    return window->minimumSize().expandedTo(window->minimumSizeHint());
}

bool Exceeds(const QSize& size, const QSize& room)
{
    return size.width() > room.width() || size.height() > room.height();
}

// The window's controls (and its layout, if any) move onto one content widget, at the same
// places and sizes and with the same numbers, and that content sits in a scroll area filling
// the window. The window itself may then take any size.
void WrapInScrollArea(QWidget* window)
{
    auto* content = new QWidget;
    const QSize natural = window->size();
    const QList<QWidget*> children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (QLayout* layout = window->layout()) content->setLayout(layout); // takes its widgets along
    for (QWidget* child : children) {
        if (child->isWindow() || child->parentWidget() != window) continue;
        const bool hidden = child->isHidden();
        const QRect place = child->geometry();
        child->setParent(content);
        child->setGeometry(place);
        if (!hidden) child->show();
    }
    if (!content->layout()) content->setFixedSize(natural);

    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QLatin1String(kScrollAreaName));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* host = new QVBoxLayout(window);
    host->setContentsMargins(0, 0, 0, 0);
    host->addWidget(scroll);
    scroll->show();
}

// A window whose content scrolls fixed its own size again (a dialog showing more of itself):
// that is its content's new size, and the window fits the screen once more.
void FollowOwnSize(QWidget* window)
{
    QScrollArea* scroll = ScrollAreaOf(window);
    if (!scroll || !scroll->widget()) return;
    if (!scroll->widget()->layout()) scroll->widget()->setFixedSize(window->size());
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    FitToScreen(window);
}

void Fit(QWidget* window, bool mayMove)
{
    QScreen* screen = window->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect available = screen->availableGeometry();
    const QMargins frame = FrameOf(window);
    const QSize room = available.marginsRemoved(frame).size();
    if (!Exceeds(window->size(), room) && !mayMove) return;

    const bool fitting = g_fitting;
    g_fitting = true;
    if (Exceeds(window->size(), room)) {
        if (Exceeds(LeastSize(window), room) && !ScrollsInside(window)) WrapInScrollArea(window);
        window->resize(window->size().boundedTo(room));
    }
    if (mayMove) {
        const QRect fitted = FittedGeometry(window->geometry(), frame, available);
        if (fitted.topLeft() != window->geometry().topLeft()) window->setGeometry(fitted);
    }
    g_fitting = fitting;
}

class CScreenFitFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && !event->spontaneous() && IsFitted(widget)) {
            // A dialog not placed by its code is centred by its own show handling, which comes
            // after this: it keeps its place until then.
            const bool placedByDialog =
                qobject_cast<QDialog*>(widget) && !widget->testAttribute(Qt::WA_Moved);
            Fit(widget, !placedByDialog);
            // Once shown: a size set while showing (a message box sizes itself then), the
            // dialog's centring and the frame the window manager added.
            QTimer::singleShot(0, widget, [widget] { FitToScreen(widget); });
        } else if (event->type() == QEvent::Resize && !g_fitting && widget->isWindow() &&
                   ScrollsInside(widget) && widget->minimumSize() == widget->maximumSize()) {
            QTimer::singleShot(0, widget, [widget] { FollowOwnSize(widget); });
        }
        return false;
    }
};

QPointer<CScreenFitFilter>& Installed()
{
    static QPointer<CScreenFitFilter> installed;
    return installed;
}

} // namespace

void InstallScreenFit()
{
    if (Installed() || !qApp) return;
    Installed() = new CScreenFitFilter(qApp);
    qApp->installEventFilter(Installed());
}

void RemoveScreenFit()
{
    delete Installed();
}

void FitToScreen(QWidget* window)
{
    if (window && window->isVisible() && IsFitted(window)) Fit(window, true);
}

QRect FittedGeometry(const QRect& geometry, const QMargins& frame, const QRect& available)
{
    const QRect room = available.marginsRemoved(frame);
    QRect fitted(geometry.topLeft(), geometry.size().boundedTo(room.size()).expandedTo({1, 1}));
    if (fitted.right() > room.right()) fitted.moveRight(room.right());
    if (fitted.bottom() > room.bottom()) fitted.moveBottom(room.bottom());
    if (fitted.left() < room.left()) fitted.moveLeft(room.left());
    if (fitted.top() < room.top()) fitted.moveTop(room.top());
    return fitted;
}

bool ScrollsInside(const QWidget* window)
{
    return window && ScrollAreaOf(window) != nullptr;
}

#include "platform/DialogTemplate.h"

#include "platform/Bitmaps.h"
#include "platform/FontFamily.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

namespace {

// The number of every control, by widget. A dynamic property would do, but reading one by name
// first searches every property of the widget's classes, and a panel looks up a few hundred
// controls while it is built. Widgets live on the GUI thread only. The table is never destroyed,
// so that a widget destroyed after the static objects still finds it.
QHash<const QWidget*, int>& ControlIds()
{
    static auto* ids = new QHash<const QWidget*, int>;
    return *ids;
}

QWidget* DefaultControl(const ControlSpec& spec, QWidget* parent)
{
    const QString caption = QString::fromUtf8(spec.caption ? spec.caption : "");
    switch (spec.kind) {
    case ControlKind::Label:
    case ControlKind::CentredLabel: {
        auto* label = new QLabel(caption, parent);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignTop |
                            (spec.kind == ControlKind::Label ? Qt::AlignLeft : Qt::AlignHCenter));
        return label;
    }
    case ControlKind::Picture:
    case ControlKind::CentredPicture: {
        auto* label = new QLabel(parent);
        label->setPixmap(BitmapResource(spec.image));
        label->setAlignment(spec.kind == ControlKind::Picture ? Qt::AlignLeft | Qt::AlignTop
                                                              : Qt::AlignCenter);
        return label;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(caption, parent);
        button->setDefault(spec.kind == ControlKind::DefPushButton);
        button->setAutoDefault(false);
        return button;
    }
    case ControlKind::CheckBox:
        return new QCheckBox(caption, parent);
    case ControlKind::RadioButton:
        return new QRadioButton(caption, parent);
    case ControlKind::GroupBox:
        return new QGroupBox(caption, parent);
    case ControlKind::Edit:
        return new QLineEdit(caption, parent);
    case ControlKind::DropList:
        return new QComboBox(parent);
    case ControlKind::DropDown: {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert); // a typed name is taken, not added
        return box;
    }
    case ControlKind::Custom:
        return nullptr;
    }
    return nullptr;
}

} // namespace

QFont DialogFont(const char* face, int points)
{
    QFont font(InstalledFamily(QString::fromUtf8(face)));
    font.setPixelSize(std::max(1, int(std::lround(points * 96.0 / 72.0))));
    return font;
}

CDialogUnits::CDialogUnits(const QFont& font)
{
    const QFontMetricsF metrics(font);
    static const QString sample =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // The classic base unit: the average width of the 52 letters, rounded half up.
    m_dBaseX = std::floor((metrics.horizontalAdvance(sample) / 26.0 + 1.0) / 2.0);
    m_dBaseY = std::ceil(metrics.height());
}

int CDialogUnits::X(int du) const
{
    return int(std::lround(du * m_dBaseX / 4.0));
}

int CDialogUnits::Y(int du) const
{
    return int(std::lround(du * m_dBaseY / 8.0));
}

QRect CDialogUnits::ToPixels(int x, int y, int cx, int cy) const
{
    const int left = X(x), top = Y(y);
    return QRect(left, top, X(x + cx) - left, Y(y + cy) - top);
}

void SetControlId(QWidget* widget, int id)
{
    QHash<const QWidget*, int>& ids = ControlIds();
    if (!ids.contains(widget))
        QObject::connect(widget, &QObject::destroyed, [widget] { ControlIds().remove(widget); });
    ids.insert(widget, id);
}

int ControlId(const QWidget* widget)
{
    return ControlIds().value(widget, kNoId);
}

namespace {

// Depth first, each object before its children, as findChildren lists them; without the list.
QWidget* FindControl(const QObject* parent, int id, const QHash<const QWidget*, int>& ids)
{
    for (QObject* child : parent->children()) {
        if (child->isWidgetType() && ids.value(static_cast<QWidget*>(child), kNoId) == id)
            return static_cast<QWidget*>(child);
        if (QWidget* found = FindControl(child, id, ids)) return found;
    }
    return nullptr;
}

} // namespace

QWidget* Control(const QWidget* root, int id)
{
    if (!root || id == kNoId) return nullptr;
    return FindControl(root, id, ControlIds());
}

void BuildForm(QWidget* form, const DialogTemplate& dlg, const ControlFactory& factory)
{
    const QFont font = DialogFont(dlg.fontFace, dlg.fontPoints);
    form->setFont(font);
    const CDialogUnits units(font);
    for (const ControlSpec& spec : dlg.controls) {
        QWidget* widget = factory ? factory(spec, form) : nullptr;
        if (!widget) widget = DefaultControl(spec, form);
        if (!widget) continue;
        SetControlId(widget, spec.id);
        const QRect rect = units.ToPixels(spec.x, spec.y, spec.cx, spec.cy);
        widget->setGeometry(rect);
        if (spec.kind == ControlKind::DropList || spec.kind == ControlKind::DropDown) {
            // The template's height includes the dropped list; closed it is one line high.
            widget->resize(rect.width(), widget->sizeHint().height());
        }
        const QSize bitmap = BitmapImage(spec.image).size();
        if (spec.kind == ControlKind::Picture && !bitmap.isEmpty()) {
            // A bitmap picture takes the size of its bitmap, as picture controls do.
            widget->resize(bitmap);
        } else if (spec.kind == ControlKind::CentredPicture && !bitmap.isEmpty()) {
            // Centred in its rectangle; the control covers what it shows.
            QRect shown(QPoint(0, 0), bitmap.boundedTo(rect.size()));
            shown.moveCenter(rect.center());
            widget->setGeometry(shown);
        }
    }
    const QRect client = units.ToPixels(0, 0, dlg.cx, dlg.cy);
    form->setFixedSize(client.size());
}

CDialogBase::CDialogBase(const DialogTemplate& dlg, QWidget* parent, const ControlFactory& factory)
    : QDialog(parent), m_nTemplateId(dlg.id)
{
    setWindowTitle(QString::fromUtf8(dlg.caption));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    BuildForm(this, dlg, factory);
    if (auto* ok = qobject_cast<QPushButton*>(Control(IDOK)))
        connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    if (auto* cancel = qobject_cast<QPushButton*>(Control(IDCANCEL)))
        connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

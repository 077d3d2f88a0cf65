#pragma once
#include <QDialog>
#include <QFont>
#include <QRect>

#include <functional>
#include <span>

// A dialog resource as data: numbered controls placed in dialog units. A builder turns it into
// widgets; every widget carries its number so that code and tests find it with Control(id).
enum class ControlKind {
    Label,          // left-aligned static text
    CentredLabel,   // centred static text
    Picture,        // bitmap at its own size, top-left of the rectangle
    CentredPicture, // bitmap centred in the rectangle
    PushButton,
    DefPushButton,
    CheckBox,
    RadioButton,
    GroupBox,
    Edit,
    DropList, // drop-down list (not editable)
    DropDown, // drop-down list with an edit field for a name not in the list
    Custom,   // made by the dialog's control factory only
};

// Numbers of controls without a number of their own.
inline constexpr int kNoId = -1;
// The numbers of the standard buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

struct ControlSpec
{
    int id;
    ControlKind kind;
    const char* caption;
    int x, y, cx, cy; // dialog units
    int image = 0;    // bitmap resource of a picture
};

struct DialogTemplate
{
    int id;
    const char* caption;
    int cx, cy; // client size in dialog units
    const char* fontFace;
    int fontPoints;
    std::span<const ControlSpec> controls;
};

// The font a template names, sized as on a 96-dpi screen so that layouts do not depend on the
// display's reported resolution.
QFont DialogFont(const char* face, int points);

// Dialog units of a font: x * average character width / 4, y * character height / 8.
class CDialogUnits
{
public:
    explicit CDialogUnits(const QFont& font);
    int X(int du) const;
    int Y(int du) const;
    QRect ToPixels(int x, int y, int cx, int cy) const;
    double BaseX() const { return m_dBaseX; }
    double BaseY() const { return m_dBaseY; }

private:
    double m_dBaseX;
    double m_dBaseY;
};

// Makes the widget of one control; returning nullptr leaves it to the default widget of its kind.
using ControlFactory = std::function<QWidget*(const ControlSpec&, QWidget* parent)>;

// Places the template's controls on `form`, gives the form the template's font and fixed size.
void BuildForm(QWidget* form, const DialogTemplate& dlg, const ControlFactory& factory = {});

void SetControlId(QWidget* widget, int id);
int ControlId(const QWidget* widget); // kNoId when none
// The control with this number among the descendants of `root`, or nullptr.
QWidget* Control(const QWidget* root, int id);
template <class T> T* ControlAs(const QWidget* root, int id)
{
    return qobject_cast<T*>(Control(root, id));
}

// A dialog built from a template. Button 1 runs OnOK, button 2 and Escape run OnCancel, as
// dialogs of this program always did; subclasses change those to keep the dialog open.
class CDialogBase : public QDialog
{
    Q_OBJECT
public:
    CDialogBase(const DialogTemplate& dlg, QWidget* parent = nullptr,
                const ControlFactory& factory = {});

    QWidget* Control(int id) const { return ::Control(this, id); }
    template <class T> T* ControlAs(int id) const { return ::ControlAs<T>(this, id); }
    int TemplateId() const { return m_nTemplateId; }

    void reject() override { OnCancel(); }

protected:
    virtual void OnOK() { accept(); }
    virtual void OnCancel() { QDialog::reject(); }

private:
    int m_nTemplateId;
};

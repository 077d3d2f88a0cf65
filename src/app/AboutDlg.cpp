/*
 * Builds the About box from a dialog template with an icon slot, a version label and an OK button.
 * The factory turns only the icon slot into a label showing the form's window icon at 32×32, and
 * the constructor then repaints it with the parent window's icon.
 */
#include "app/AboutDlg.h"

#include "app/Commands.h"

#include <QLabel>

namespace {

constexpr int IDC_ABOUT_ICON = 1150;

constexpr ControlSpec kControls[] = {
    {IDC_ABOUT_ICON, ControlKind::Custom, "", 11, 14, 21, 20},
    {kNoId, ControlKind::Label, "VRK Version 1.1", 40, 10, 119, 8},
    {IDOK, ControlKind::DefPushButton, "OK", 178, 7, 50, 14},
};
constexpr DialogTemplate kAbout{IDD_ABOUTBOX, "About VRK", 235, 68, "Arial", 8, kControls};

} // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : CDialogBase(kAbout, parent, [](const ControlSpec& spec, QWidget* form) -> QWidget* {
          if (spec.id != IDC_ABOUT_ICON) return nullptr;
          auto* icon = new QLabel(form);
          icon->setPixmap(form->windowIcon().pixmap(32, 32));
          return icon;
      })
{
    if (auto* icon = ControlAs<QLabel>(IDC_ABOUT_ICON)) {
        const QIcon appIcon = parent ? parent->window()->windowIcon() : QIcon();
        // A parent with no icon leaves the factory's picture; otherwise the icon is drawn at the
        // label's own size.
        if (!appIcon.isNull()) icon->setPixmap(appIcon.pixmap(icon->size()));
    }
}

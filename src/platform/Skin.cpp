/*
 * Switches the application to a built-in look and back again. SkinStart records the current
 * palette and style name in one static SkinState, installs Fusion wrapped in CPrebuiltIconStyle
 * and moves the default font to its installed family, saving the old font only if the family
 * changed. SkinLoadFile, SkinMainWindow and SkinDialogs do nothing and answer 0 until SkinStart
 * has succeeded. SkinStop puts the saved palette, font and style back and clears the started flag,
 * so a later SkinStart records afresh.
 */
#include "platform/Skin.h"

#include "link/Trace.h"
#include "platform/FontFamily.h"
#include "platform/PrebuiltIconStyle.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <optional>

namespace {

// Shared by every call; savedFont stays empty when SkinStart left the font alone, and savedStyle
// is empty when no style was set.
struct SkinState
{
    bool started = false;
    std::optional<QPalette> savedPalette;
    std::optional<QFont> savedFont;
    QString savedStyle;
};

SkinState& State()
{
    static SkinState state;
    return state;
}

// Brushed steel: cool greys with a blue accent.
QPalette SteelPalette()
{
    QPalette palette;
    const QColor face(212, 216, 224);
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::WindowText, QColor(20, 24, 32));
    palette.setColor(QPalette::Base, QColor(250, 251, 253));
    palette.setColor(QPalette::AlternateBase, QColor(232, 235, 241));
    palette.setColor(QPalette::Text, QColor(15, 18, 25));
    palette.setColor(QPalette::Button, QColor(200, 205, 215));
    palette.setColor(QPalette::ButtonText, QColor(20, 24, 32));
    palette.setColor(QPalette::Light, QColor(255, 255, 255));
    palette.setColor(QPalette::Midlight, QColor(230, 233, 239));
    palette.setColor(QPalette::Mid, QColor(160, 166, 178));
    palette.setColor(QPalette::Dark, QColor(120, 126, 140));
    palette.setColor(QPalette::Shadow, QColor(60, 64, 74));
    palette.setColor(QPalette::Highlight, QColor(52, 92, 160));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    palette.setColor(QPalette::ToolTipText, Qt::black);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 134, 142));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 134, 142));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 134, 142));
    return palette;
}

} // namespace

int SkinStart()
{
    auto& state = State();
    // A second start answers 1 without saving again, so the values recorded by the first start
    // survive.
    if (state.started) return 1;
    // Without an application object nothing is touched and the layer stays unstarted, so a later
    // call may try again.
    if (!qApp) return 0;
    state.started = true;
    state.savedPalette = QApplication::palette();
    // Only the name is kept: SkinStop builds a fresh style from it rather than reusing the object.
    state.savedStyle = QApplication::style() ? QApplication::style()->name() : QString();
    // If Fusion cannot be created, the current style stays in place.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(new CPrebuiltIconStyle(fusion));
    // The default font under its installed family: the same glyphs, found without the toolkit
    // sorting every font on the system for a generic name such as "Sans Serif".
    QFont font = QApplication::font();
    const QString family = PreferredInstalledFamily(font.family());
    if (family != font.family()) {
        state.savedFont = font;
        font.setFamilies({family});
        QApplication::setFont(font);
    }
    return 1;
}

int SkinLoadFile(const char* fileName)
{
    if (!State().started) return 0;
    // The look is built in; the file is only looked for so that its absence can be reported.
    if (!QFileInfo(QString::fromLocal8Bit(fileName)).isFile()) {
        Trace(std::string("skin file not found: ") + fileName);
        return 0;
    }
    return 1;
}

int SkinMainWindow(QWidget* mainWindow, const char* /*section*/)
{
    if (!State().started || !mainWindow) return 0;
    mainWindow->setPalette(SteelPalette());
    return 1;
}

int SkinDialogs(const char* /*section*/)
{
    if (!State().started) return 0;
    QApplication::setPalette(SteelPalette());
    return 1;
}

void SkinStop()
{
    auto& state = State();
    if (!state.started) return;
    state.started = false;
    // Each piece is restored only if it was saved; a style name the factory cannot create leaves
    // the skin's style in place.
    if (state.savedPalette) QApplication::setPalette(*state.savedPalette);
    if (state.savedFont) QApplication::setFont(*state.savedFont);
    state.savedFont.reset();
    if (!state.savedStyle.isEmpty()) {
        if (QStyle* style = QStyleFactory::create(state.savedStyle)) QApplication::setStyle(style);
    }
}

bool SkinStarted()
{
    return State().started;
}

/*
 * Switches the working directory to a fresh temporary directory and empties the panel hooks. The
 * destructor empties the hooks and file-dialog handler again and restores the old directory.
 */
#include "support/qt/PanelTestDir.h"

#include "app/PanelHooks.h"
#include "platform/FileDialog.h"

#include <QDir>

PanelTestDir::PanelTestDir() : m_oldDir(QDir::currentPath())
{
    QDir::setCurrent(m_dir.path());
    Hooks() = PanelHooks{};
}

PanelTestDir::~PanelTestDir()
{
    Hooks() = PanelHooks{};
    SetFileDialogHandler({});
    QDir::setCurrent(m_oldDir);
}

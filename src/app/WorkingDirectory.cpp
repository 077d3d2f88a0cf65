/*
 * Chooses and enters the working directory: VRK_DIR when it is not empty, else a folder under
 * home. Entering creates the directory, makes it current and copies the icon in when it has none.
 */
#include "app/WorkingDirectory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr const char* kIconFile = "QzDrive.ico";
}

QString DesktopWorkingDirectory()
{
    const QString chosen = qEnvironmentVariable("VRK_DIR");
    if (!chosen.isEmpty()) return chosen;
    return QDir::home().filePath(QStringLiteral("VRK"));
}

bool EnterWorkingDirectory(const QString& dir, const QString& dataDir, QString* error)
{
    // Returns before any icon copy when the directory cannot be made or entered; error may be
    // null.
    if (!QDir().mkpath(dir) || !QDir::setCurrent(dir)) {
        if (error) *error = QStringLiteral("cannot work in %1").arg(dir);
        return false;
    }
    const QString icon = QString::fromLatin1(kIconFile);
    const QString source = QDir(dataDir).filePath(icon);
    // A missing icon is no failure: the program then runs without one, as it always did.
    if (!QFileInfo::exists(icon) && QFileInfo(source).isFile()) QFile::copy(source, icon);
    return true;
}

#include "device/MasterPassword.h"

#include "device/PasswordFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

namespace {

// The settings file holds the master password: nobody but its owner may read it.
void KeepOwnerOnly(const QString& path)
{
    const QByteArray local = QFile::encodeName(path);
    if (QFileInfo::exists(path)) ::chmod(local.constData(), 0600);
}

} // namespace

std::string MasterPassword()
{
    QSettings settings(QStringLiteral("VRK"), QStringLiteral("VRK"));
    const QString path = settings.fileName();
    const QString key = QString::fromLatin1(kMasterPasswordKey);
    if (!settings.contains(key)) {
        // Created owner-only before the settings write it, which keeps an existing file's mode.
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!QFileInfo::exists(path)) WriteNewFile(QFile::encodeName(path).toStdString(), {}, true);
        settings.setValue(key, QString::fromLatin1(kDefaultMasterPassword));
        settings.sync();
    }
    KeepOwnerOnly(path);
    return settings.value(key).toString().toStdString();
}

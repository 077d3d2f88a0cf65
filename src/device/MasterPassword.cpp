/*
 * Returns the master password held in the program's settings; the first time the key is missing,
 * it stores the built-in default and returns it.
 */
#include "device/MasterPassword.h"

#include "device/Settings.h"

std::string MasterPassword()
{
    // The settings keep their file its owner's only.
    CSettings settings;
    const QString key = QString::fromLatin1(kMasterPasswordKey);
    const QVariant stored = settings.Value(key, QVariant());
    if (!stored.isValid()) {
        settings.SetValue(key, QString::fromLatin1(kDefaultMasterPassword));
        return kDefaultMasterPassword;
    }
    return stored.toString().toStdString();
}

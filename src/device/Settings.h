#pragma once
#include <QByteArray>
#include <QString>
#include <QVariant>

#include <memory>
#include <string>

class QSettings;

// Settings that last across runs: organisation and application "VRK" (on Linux
// ~/.config/VRK/VRK.conf), a file readable and writable by its owner only. A missing or
// unreadable file gives the built-in defaults, never an error. Every part of the program opens
// its settings here.
class CSettings
{
public:
    // The user's settings file, or the one UseFile named.
    CSettings();
    // Writes what was set (unless the file held it already) and keeps the file its owner's only.
    ~CSettings();
    CSettings(const CSettings&) = delete;
    CSettings& operator=(const CSettings&) = delete;

    // Tests: every CSettings opened from now on uses this file (an empty path: the user's
    // file); returns the file used before.
    static QString UseFile(const QString& path);
    // The file in use.
    QString FileName() const;

    // The connect dialog's port and device id chosen last (empty and 1 when none was).
    std::string Port() const;
    void SetPort(const std::string& port);
    int DeviceId() const;
    void SetDeviceId(int id);
    // Whether the connect dialog's RS-485 mode was on (off when never chosen).
    bool Rs485() const;
    void SetRs485(bool on);

    // The main frame's place and size as the frame saved them (empty when none was).
    QByteArray MainGeometry() const;
    void SetMainGeometry(const QByteArray& geometry);

    // Any other key, with the value used when the file does not hold it.
    QVariant Value(const QString& key, const QVariant& fallback) const;
    void SetValue(const QString& key, const QVariant& value);

private:
    void OwnerOnly() const;

    std::unique_ptr<QSettings> m_settings;
    bool m_bChanged = false;
    bool m_bSetUnchanged = false; // a value set that the file already held
};

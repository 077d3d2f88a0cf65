#include "device/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kFirstDeviceId = 1;
constexpr int kLastDeviceId = 250;

QString& FileOverride()
{
    static QString path;
    return path;
}

// QSettings writes a new file next to the old one and renames it, keeping the old one's
// permissions; a file created owner-only first is never readable by others, not even briefly.
void CreateOwnerOnly(const QString& path)
{
    if (path.isEmpty() || QFileInfo::exists(path)) return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

} // namespace

CSettings::CSettings()
    : m_settings(FileOverride().isEmpty()
                     ? std::make_unique<QSettings>(QStringLiteral("VRK"), QStringLiteral("VRK"))
                     : std::make_unique<QSettings>(FileOverride(), QSettings::IniFormat))
{}

CSettings::~CSettings()
{
    if (m_bChanged) {
        CreateOwnerOnly(FileName());
        m_settings->sync();
    }
    if (m_bChanged || m_bSetUnchanged) OwnerOnly();
}

QString CSettings::UseFile(const QString& path)
{
    return std::exchange(FileOverride(), path);
}

QString CSettings::FileName() const
{
    return m_settings->fileName();
}

void CSettings::OwnerOnly() const
{
    const QString path = FileName();
    if (QFileInfo(path).isFile()) QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

std::string CSettings::Port() const
{
    return Value(QStringLiteral("Connect/Port"), QString()).toString().toStdString();
}

void CSettings::SetPort(const std::string& port)
{
    SetValue(QStringLiteral("Connect/Port"), QString::fromStdString(port));
}

int CSettings::DeviceId() const
{
    bool ok = false;
    const int id = Value(QStringLiteral("Connect/DeviceId"), kFirstDeviceId).toInt(&ok);
    return ok && id >= kFirstDeviceId && id <= kLastDeviceId ? id : kFirstDeviceId;
}

void CSettings::SetDeviceId(int id)
{
    SetValue(QStringLiteral("Connect/DeviceId"), id);
}

bool CSettings::Rs485() const
{
    return Value(QStringLiteral("Connect/Rs485"), false).toBool();
}

void CSettings::SetRs485(bool on)
{
    SetValue(QStringLiteral("Connect/Rs485"), on);
}

QByteArray CSettings::MainGeometry() const
{
    return Value(QStringLiteral("MainFrame/Geometry"), QByteArray()).toByteArray();
}

void CSettings::SetMainGeometry(const QByteArray& geometry)
{
    SetValue(QStringLiteral("MainFrame/Geometry"), geometry);
}

QVariant CSettings::Value(const QString& key, const QVariant& fallback) const
{
    // An unreadable or broken file reads as an empty one.
    if (m_settings->status() != QSettings::NoError) return fallback;
    return m_settings->value(key, fallback);
}

void CSettings::SetValue(const QString& key, const QVariant& value)
{
    // The value the file already holds leaves the file as it is: the main frame sets its place
    // at every end, and writing the file takes a lock file and two flushes to the disk.
    if (m_settings->status() == QSettings::NoError && m_settings->contains(key) &&
        m_settings->value(key) == value) {
        m_bSetUnchanged = true;
        return;
    }
    m_settings->setValue(key, value);
    m_bChanged = true;
}

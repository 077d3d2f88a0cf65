#pragma once
#include <QString>
#include <QTemporaryDir>

// A panel test's own working directory (the password file and saved files land there), with the
// panel hooks and the file-dialog handler empty while it lasts. Declared as a fixture's last
// member it comes into force after the other members are built and ends before they go, as the
// fixture's own constructor and destructor would.
class PanelTestDir
{
public:
    PanelTestDir();
    ~PanelTestDir();
    PanelTestDir(const PanelTestDir&) = delete;
    PanelTestDir& operator=(const PanelTestDir&) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_oldDir;
};

#include "platform/FontFamily.h"

#include <QFontDatabase>
#include <QHash>
#include <array>

namespace {

struct StandIns
{
    const char* face;
    std::array<const char*, 2> families; // in fontconfig's order of preference
};

constexpr StandIns kStandIns[] = {
    {.face = "Arial", .families = {"Liberation Sans", "Arimo"}},
};

QString Resolve(const QString& face)
{
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(face, Qt::CaseInsensitive)) return face;
    for (const StandIns& entry : kStandIns) {
        if (face.compare(QLatin1String(entry.face), Qt::CaseInsensitive) != 0) continue;
        for (const char* family : entry.families)
            if (installed.contains(QLatin1String(family), Qt::CaseInsensitive))
                return QString::fromLatin1(family);
    }
    return face;
}

} // namespace

QString InstalledFamily(const QString& face)
{
    bool known = false;
    for (const StandIns& entry : kStandIns)
        known = known || face.compare(QLatin1String(entry.face), Qt::CaseInsensitive) == 0;
    if (!known) return face;
    // Fonts are not installed while the program runs as far as its windows are concerned.
    static QHash<QString, QString> resolved;
    auto found = resolved.constFind(face);
    if (found == resolved.constEnd()) found = resolved.insert(face, Resolve(face));
    return *found;
}

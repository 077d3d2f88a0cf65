#include "platform/FontFamily.h"

#include <QFontDatabase>
#include <QHash>
#include <array>
#include <fontconfig/fontconfig.h>
#include <memory>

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

struct PatternDeleter
{
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};

// The families fontconfig substitutes for the name, in its order of preference: what its
// configuration says without looking at a single font.
QStringList SubstitutedFamilies(const QString& family)
{
    const std::unique_ptr<FcPattern, PatternDeleter> pattern(FcPatternCreate());
    if (!pattern) return {};
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name.data()));
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return {};
    FcDefaultSubstitute(pattern.get());
    QStringList families;
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern.get(), FC_FAMILY, i, &value) == FcResultMatch; ++i)
        families << QString::fromUtf8(reinterpret_cast<const char*>(value));
    return families;
}

} // namespace

QString PreferredInstalledFamily(const QString& family)
{
    // The toolkit lists its generic names ("Sans Serif", "Serif", "Monospace") among the
    // families, so a generic name is told by fontconfig putting other families before it.
    const QStringList substituted = SubstitutedFamilies(family);
    if (substituted.isEmpty() || substituted.front().compare(family, Qt::CaseInsensitive) == 0)
        return family;
    const QStringList installed = QFontDatabase::families();
    for (const QString& candidate : substituted)
        if (installed.contains(candidate, Qt::CaseInsensitive)) return candidate;
    return family;
}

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

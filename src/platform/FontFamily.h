#pragma once
#include <QString>

// The family to ask the toolkit for when a window names a face. The dialogs name faces a Linux
// system seldom has under that name; fontconfig then draws them with a metric-compatible
// stand-in. Naming an installed stand-in directly gives the same glyphs without the toolkit's
// costly search for a family it does not know. Any other face is returned as given.
QString InstalledFamily(const QString& face);

// The installed family fontconfig prefers for a generic name, such as the "Sans Serif" the
// desktop's default font names; any other name is returned as given. The toolkit would draw such a
// name with the same family, but finds it by sorting every font on the system, the dearest step of
// the program's start.
QString PreferredInstalledFamily(const QString& family);

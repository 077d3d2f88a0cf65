#pragma once
#include <QString>

// The family to ask the toolkit for when a window names a face. The dialogs name faces a Linux
// system seldom has under that name; fontconfig then draws them with a metric-compatible
// stand-in. Naming an installed stand-in directly gives the same glyphs without the toolkit's
// costly search for a family it does not know. Any other face is returned as given.
QString InstalledFamily(const QString& face);

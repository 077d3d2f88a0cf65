#pragma once
#include <QColor>

#include <span>

// Captions a person can read on what lies under them. The measure is the contrast ratio of the
// accessibility guidelines (from the colours' relative luminance; 1:1 to 21:1); the controls'
// captions are short and bold, and reach at least 3:1. A caption keeps the colour its code gives
// it (a channel's colour, a group's) wherever that reads, and is drawn in a shade of it where it
// does not.
inline constexpr double kCaptionContrast = 3.0;

double RelativeLuminance(const QColor& colour);
double ContrastRatio(const QColor& a, const QColor& b);
// The least contrast of `text` against any of `backgrounds` (21 when there are none).
double LeastContrast(const QColor& text, std::span<const QColor> backgrounds);

// `wanted` when it reaches 3:1 against every background; otherwise the nearest shade of it,
// mixed towards black or towards white, that does (black or white, whichever reads better,
// when no shade does).
QColor ReadableShade(const QColor& wanted, std::span<const QColor> backgrounds);
// `wanted` when it reaches 3:1 against `background`, otherwise black or white, whichever reads
// better there (a lamp's caption: plain text, not a shade of grey).
QColor PlainTextOn(const QColor& wanted, const QColor& background);

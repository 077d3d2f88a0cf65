#pragma once
#include <QRect>
#include <QStyle>

class CFader;

// Where a vertical fader's arrow is drawn, for real clicks on it: SC_ScrollBarSubLine is the
// arrow at the top (one step up), SC_ScrollBarAddLine the one at the bottom (one step down).
QRect FaderArrowRect(const CFader& fader, QStyle::SubControl arrow);

#pragma once
#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

// The pixel grid the gain, delay, limiter and mixer pages share: channel columns side by side
// from the left margin, each a group box whose controls stand below its caption.
namespace PageLayout {

constexpr int kMargin = 8;      // around the columns
constexpr int kColumnGap = 6;   // between two channel columns
constexpr int kCaptionTop = 22; // the first control of a column, below the box's caption
constexpr int kRowHeight = 22;  // an edit, a spin, a label or a button
constexpr int kRowGap = 6;
constexpr int kSpinWidth = 16;

// The box of channel column `index`, `width` wide and `height` high, its top at `top`.
QRect Column(int index, int left, int top, int width, int height);
// The page's size that holds `columns` columns from `left`, and `height` high from the top.
int Width(int columns, int left, int width);

// The page's own font (the dialogs' 8 pt face).
QFont PageFont();
// A static text at a place on the page.
QLabel* AddLabel(QWidget* page, const QString& text, const QRect& place,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

} // namespace PageLayout

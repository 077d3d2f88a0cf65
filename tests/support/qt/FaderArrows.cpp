/*
 * Finds where the fader's style places one arrow. It fills a scroll-bar style option from the
 * fader's current range, position and steps, then asks the style for that sub-control's rectangle.
 */
#include "support/qt/FaderArrows.h"

#include "editors/Fader.h"

#include <QStyleOptionSlider>

QRect FaderArrowRect(const CFader& fader, QStyle::SubControl arrow)
{
    QStyleOptionSlider option;
    option.initFrom(&fader);
    // The option is always vertical, whatever the fader's own orientation.
    option.orientation = Qt::Vertical;
    option.minimum = fader.minimum();
    option.maximum = fader.maximum();
    option.sliderPosition = fader.sliderPosition();
    option.sliderValue = fader.value();
    option.singleStep = fader.singleStep();
    option.pageStep = fader.pageStep();
    option.subControls = QStyle::SC_All;
    return fader.style()->subControlRect(QStyle::CC_ScrollBar, &option, arrow, &fader);
}

/*
 * Fixes the width of a combo box's arrow area and gives the rest to the edit field; other controls
 * keep the base style's rectangles.
 */
#include "platform/NarrowComboStyle.h"

#include <QStyleOptionComplex>

QRect NarrowComboStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                       const QWidget *widget) const
{
    QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
    if (control != CC_ComboBox)
        return rect;
    const QRect frame = option->rect;
    // The edit field ends one pixel before the arrow's left edge.
    if (sub == SC_ComboBoxArrow)
        rect.setLeft(frame.right() - ArrowWidth);
    else if (sub == SC_ComboBoxEditField)
        rect.setRight(frame.right() - ArrowWidth - 1);
    return rect;
}

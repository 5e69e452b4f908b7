// SPDX-License-Identifier: MIT
// The tone selector's style: a narrower drop-down button, so "01" shows whole.
#include "widgets/NarrowComboStyle.h"

#include <QStyleOptionComplex>

QRect NarrowComboStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                       const QWidget *widget) const
{
    QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
    if (control != CC_ComboBox)
        return rect;
    const QRect frame = option->rect;
    if (sub == SC_ComboBoxArrow)
        rect.setLeft(frame.right() - arrowWidth);
    else if (sub == SC_ComboBoxEditField)
        rect.setRight(frame.right() - arrowWidth - 1);
    return rect;
}

int NarrowComboStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                QStyleHintReturn *returnData) const
{
    // An editable box drops its list below itself, which is what the styles
    // answer once it is editable; answering so from the start also spares
    // building the list when the box is made editable, long before it opens.
    if (hint == SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

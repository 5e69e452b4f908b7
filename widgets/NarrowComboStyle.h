// SPDX-License-Identifier: MIT
#pragma once
#include <QProxyStyle>

// Qt's styles give a combo box's drop-down button 19 pixels or more, which
// leaves no room for even "01" in the tone selector's 37-pixel box. This
// style narrows the button and widens the text field.
class NarrowComboStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    static constexpr int arrowWidth = 13;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override;
};

// SPDX-License-Identifier: MIT
#pragma once
// What a screen reader is told of a widget where Qt's own answer misleads
// it: a plain QWidget window is a "filler" to it, a frame a "frame" (a
// top-level window's role), a label shown as a warning a plain label, an
// editable combo box is named by its text, and every hidden child is listed
// beside the shown ones.
#include <QAccessible>

class QWidget;

// From now on `widget` has `role` on the accessibility bus and lists, of its
// child widgets, only those not hidden: a hidden control holds state, it is
// nothing to read or reach. Its name stays Qt's (the accessible name, or a
// window's title); a combo box's value is its text. Call it as the widget
// is made, before it is shown: an interface Qt made for it before is
// dropped, and a screen reader already told of that one would be left with
// a stale object. Never for a widget whose children Qt presents in a way of
// its own (a list, a table, a scroll area): those would lose it. A combo box
// loses only the actions of Qt's own interface (Alt+Down still opens it).
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

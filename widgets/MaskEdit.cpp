// SPDX-License-Identifier: MIT
#include "widgets/MaskEdit.h"

#include "platform/Sound.h"
#include "widgets/ErrorDisplay.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

MaskEdit::MaskEdit(Sound &sound, ErrorDisplay &errors, QWidget *parent)
    : QLineEdit(parent), sound_(sound), errors_(errors)
{
    // The standard menu edits behind the mask's back.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Keys come as keys: a text being composed has no place among five
    // positions. A commit that arrives all the same is typed.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // The line edit's own editing, reached all the same, is undone here. It
    // meets the field's own display() in every edit: that text is the mask's,
    // which this leaves alone.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &shown) {
        if (shown != mask_.shown())
            display(cursorPosition());
    });
    display(0);
}

QString MaskEdit::maskedText() const { return mask_.text(); }

void MaskEdit::setMaskedText(const QString &text)
{
    mask_.setText(text);
    display(TimeMask::length);
}

bool MaskEdit::isComplete() const { return mask_.isComplete(); }

void MaskEdit::display(std::optional<int> cursor)
{
    if (!cursor)
        return;
    setText(mask_.shown());
    setCursorPosition(*cursor);
}

// An edit applies over the selection, or at the cursor.
TimeMask::Place MaskEdit::place() const
{
    if (hasSelectedText())
        return {selectionStart(), selectionLength()};
    return {cursorPosition()};
}

// ---- The refusal to let a half-filled field go ----------------------------
//
// The field must stay while an edit has left a required position unfilled
// and the field is shown and enabled. Tab, Backtab and Enter ask before the
// focus moves and are refused at once. Any other leave (to another widget of
// the window; to another window or to a popup is none) is told while the
// focus is being handed over, and is refused once that is over: at the press
// that moved the focus, which is kept from the widget clicked (each press of
// a double click again), or, when no press comes (a shortcut, a setFocus),
// by a queued call; whichever comes first, the other finds nothing to do.
// Until then an application event filter watches for that press. It must
// never meet the refusal's own error box, whose clicks must go through: the
// watch ends before the refusal. A refusal lapses when the field may be left
// by the time it comes.
bool MaskEdit::mustStay() const { return isVisible() && isEnabled() && !mask_.mayLeave(); }

// Takes the focus back, puts the cursor on the first gap, sounds the default
// beep and shows the invalid-input message. Says whether the field had to stay.
bool MaskEdit::refuse()
{
    if (!mustStay())
        return false;
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    setCursorPosition(mask_.firstGap());
    sound_.MessageBeep(0);
    errors_.show(programTitle(),
                 errorText(QStringLiteral("Valor de entrada inválido. Use a tecla Esc para abandonar as alterações")));
    return true;
}

bool MaskEdit::refuseLeave()
{
    if (!leaving_)
        return false;
    leaving_ = false;
    qApp->removeEventFilter(this);
    return refuse();
}

void MaskEdit::focusOutEvent(QFocusEvent *event)
{
    const Qt::FocusReason reason = event->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
        if (!mustStay()) {
            mask_.acceptEdit();
        } else if (!leaving_) {
            leaving_ = true;
            qApp->installEventFilter(this);
            QMetaObject::invokeMethod(this, &MaskEdit::refuseLeave, Qt::QueuedConnection);
        }
    }
    QLineEdit::focusOutEvent(event);
}

bool MaskEdit::eventFilter(QObject *watched, QEvent *event)
{
    const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
    if (!press || !watched->isWidgetType() || !refuseLeave())
        return QLineEdit::eventFilter(watched, event);
    event->accept();
    return true;
}

bool MaskEdit::focusNextPrevChild(bool next)
{
    // Tab and Backtab come here before the focus moves; hiding or disabling
    // the field comes here too, and that must let the focus go.
    if (hasFocus() && refuse())
        return true;
    return QLineEdit::focusNextPrevChild(next);
}

// ---- Editing ---------------------------------------------------------------

// Left and Right end a selection at its edge, as in any line edit; Shift
// selects. A cursor never stops on the separator.
void MaskEdit::moveCursor(int key, bool mark)
{
    const int from = cursorPosition();
    if (hasSelectedText() && !mark && (key == Qt::Key_Left || key == Qt::Key_Right))
        return setCursorPosition(key == Qt::Key_Left ? selectionStart() : selectionEnd());
    if (key == Qt::Key_Left)
        cursorBackward(mark);
    else if (key == Qt::Key_Right)
        cursorForward(mark);
    else if (key == Qt::Key_Home)
        home(mark);
    else
        end(mark);
    if (!hasSelectedText())
        setCursorPosition(TimeMask::stepped(from, cursorPosition()));
}

bool MaskEdit::event(QEvent *event)
{
    // While an edit can be undone, Escape belongs to the field, not to a shortcut.
    if (event->type() == QEvent::ShortcutOverride && mask_.isEdited()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void MaskEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!refuse())
            event->ignore(); // for the window
    } else if (key == Qt::Key_Escape) {
        if (!mask_.isEdited())
            return event->ignore();
        mask_.restore();
        display(cursorPosition());
    } else if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        copy();
    } else if (event->matches(QKeySequence::Cut)) {
        if (hasSelectedText()) {
            copy();
            display(mask_.eraseForward(place()));
        }
    } else if (event->matches(QKeySequence::Paste)) {
        display(mask_.paste(QGuiApplication::clipboard()->text(), place()));
    } else if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo)) {
        // Taken, and nothing done: Escape is the field's undo.
    } else if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
        display(key == Qt::Key_Backspace ? mask_.eraseBackward(place()) : mask_.eraseForward(place()));
    } else if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End) {
        moveCursor(key, event->modifiers() & Qt::ShiftModifier);
    } else if (!event->text().isEmpty() && event->text().at(0).isPrint()
               && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        display(mask_.type(event->text(), place()));
    } else {
        event->ignore();
    }
}

void MaskEdit::inputMethodEvent(QInputMethodEvent *event)
{
    display(mask_.type(event->commitString(), place()));
    event->accept();
}

// The middle button's release pastes the X selection where its press put
// the cursor; every other click only places the cursor and selects.
void MaskEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->button() != Qt::MiddleButton || !clipboard->supportsSelection())
        return QLineEdit::mouseReleaseEvent(event);
    deselect();
    display(mask_.paste(clipboard->text(QClipboard::Selection), place()));
}

void MaskEdit::dragEnterEvent(QDragEnterEvent *event) { drag(event); }
void MaskEdit::dragMoveEvent(QDragMoveEvent *event) { drag(event); }
void MaskEdit::dropEvent(QDropEvent *event) { drag(event); }

// A drop is a paste where it lands, and a copy: the field may keep only part
// of the text, so the source must not lose it.
void MaskEdit::drag(QDropEvent *event)
{
    if (!event->mimeData()->hasText() || !(event->possibleActions() & Qt::CopyAction))
        return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (event->type() == QEvent::DragEnter)
        return;
    // The field must have the focus for an incomplete drop to be refused on leaving.
    if (event->type() == QEvent::Drop && !hasFocus())
        setFocus(Qt::OtherFocusReason);
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    if (event->type() == QEvent::Drop)
        display(mask_.paste(event->mimeData()->text(), place()));
}

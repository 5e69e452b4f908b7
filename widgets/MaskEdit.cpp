// SPDX-License-Identifier: MIT
#include "widgets/MaskEdit.h"

#include "widgets/ErrorDisplay.h"
#include "platform/Sound.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr int separatorIndex = 2;
constexpr int fieldLength = 5;
const QChar blank = QLatin1Char(' ');
const QChar shownBlank = QLatin1Char('_');
const QChar timeSeparator = QLatin1Char(':');

QString laidOut(const QString &text)
{
    const int at = text.indexOf(timeSeparator);
    const QString hours = at < 0 ? text : text.left(at);
    const QString minutes = at < 0 ? QString() : text.mid(at + 1);
    const auto fit = [](const QString &part) { return part.right(2).rightJustified(2, blank); };
    return fit(hours) + timeSeparator + fit(minutes);
}

// `positions` with the digit positions in [start, start + length) blanked.
QString blanked(QString positions, int start, int length)
{
    for (int i = start; i < start + length; ++i)
        if (i != separatorIndex)
            positions[i] = blank;
    return positions;
}

bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Hours and minutes as a time is written or copied: one or two hour digits,
// the ':' or none, two minute digits, blanks or a line break around. A "_"
// before them is this field's own blank, copied out of it.
const QRegularExpression &wholeTime()
{
    static const QRegularExpression time(QStringLiteral("^[\\s_]*([0-9]{1,2}):?([0-9]{2})\\s*$"));
    return time;
}

// Focus lost to another window or to a popup is no leaving of the field.
bool leaves(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

const QString refusalMessage = QStringLiteral("Valor de entrada inválido. Use a tecla Esc para abandonar as alterações");

} // namespace

MaskEdit::MaskEdit(Sound &sound, ErrorDisplay &errors, QWidget *parent)
    : QLineEdit(parent), sound_(sound), errors_(errors), positions_(laidOut(QString())), beforeEdit_(positions_)
{
    // A drop goes into the positions as a paste does; dragging text out
    // would cut it from the shown text behind them.
    setAcceptDrops(true);
    setDragEnabled(false);
    // Keys come as keys: a text being composed has no place among five
    // positions. A commit that arrives all the same is typed.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    // What QLineEdit's own editing changes all the same is put back.
    connect(this, &QLineEdit::textChanged, this, &MaskEdit::keepShownInStep);
    showPositions(0);
}

QString MaskEdit::maskedText() const { return positions_; }

void MaskEdit::setMaskedText(const QString &text)
{
    positions_ = beforeEdit_ = laidOut(text);
    edited_ = false;
    refusalDue_ = false;
    showPositions(fieldLength);
}

bool MaskEdit::isComplete() const
{
    return positions_.at(1) != blank && positions_.at(3) != blank && positions_.at(4) != blank;
}

bool MaskEdit::editIncomplete() const { return edited_ && !isComplete(); }

int MaskEdit::firstGap() const
{
    for (int i : {1, 3, 4})
        if (positions_.at(i) == blank)
            return i;
    return 0;
}

QString MaskEdit::shown() const
{
    QString shown = positions_;
    return shown.replace(blank, shownBlank);
}

void MaskEdit::showPositions(int cursor)
{
    QLineEdit::setText(shown());
    setCursorPosition(cursor);
}

void MaskEdit::keepShownInStep()
{
    if (QLineEdit::text() != shown())
        showPositions(cursorPosition());
}

void MaskEdit::changeTo(const QString &positions, int cursor)
{
    if (positions != positions_) {
        positions_ = positions;
        edited_ = true;
    }
    showPositions(cursor);
}

void MaskEdit::typeText(const QString &text)
{
    if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c == timeSeparator || isDigit(c); }))
        return;
    QString positions = positions_;
    int cursor = cursorPosition();
    if (hasSelectedText()) {
        cursor = selectionStart();
        positions = blanked(positions, cursor, selectionLength());
    }
    for (QChar c : text) {
        if (c == timeSeparator) {
            cursor = qMax(cursor, separatorIndex + 1);
        } else if (isDigit(c)) {
            if (cursor == separatorIndex)
                ++cursor;
            if (cursor >= fieldLength)
                break;
            positions[cursor++] = c;
            if (cursor == separatorIndex)
                ++cursor;
        }
    }
    changeTo(positions, cursor);
}

void MaskEdit::pasteText(const QString &text)
{
    const QRegularExpressionMatch time = wholeTime().match(text);
    if (time.hasMatch())
        return changeTo(laidOut(time.captured(1) + timeSeparator + time.captured(2)), fieldLength);
    typeText(text);
}

void MaskEdit::blankSelection()
{
    const int start = selectionStart();
    changeTo(blanked(positions_, start, selectionLength()), start);
}

void MaskEdit::eraseBackward()
{
    if (hasSelectedText())
        return blankSelection();
    int cursor = cursorPosition();
    if (cursor == 0)
        return;
    if (--cursor == separatorIndex)
        --cursor;
    changeTo(blanked(positions_, cursor, 1), cursor);
}

void MaskEdit::eraseForward()
{
    if (hasSelectedText())
        return blankSelection();
    int cursor = cursorPosition();
    if (cursor == separatorIndex)
        ++cursor;
    if (cursor >= fieldLength)
        return;
    changeTo(blanked(positions_, cursor, 1), cursor);
}

void MaskEdit::stepCursor(QKeyEvent *event)
{
    const int from = cursorPosition();
    QLineEdit::keyPressEvent(event);
    if (!hasSelectedText() && cursorPosition() == separatorIndex)
        setCursorPosition(from < separatorIndex ? separatorIndex + 1 : separatorIndex - 1);
}

void MaskEdit::restoreBeforeEdit()
{
    positions_ = beforeEdit_;
    edited_ = false;
    showPositions(cursorPosition());
}

void MaskEdit::acceptEdit()
{
    edited_ = false;
    beforeEdit_ = positions_;
}

void MaskEdit::refuse()
{
    refusalDue_ = false;
    awaitingPress_ = false;
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    setCursorPosition(firstGap());
    sound_.MessageBeep(0);
    errors_.show(programTitle(), errorText(refusalMessage));
}

// Taking the focus back inside its own hand-over would nest two focus
// changes: the refusal waits until this one is over. A click delivers its
// press right after the hand-over: that press and its release must not reach
// the widget clicked.
void MaskEdit::scheduleRefusal(Qt::FocusReason reason)
{
    refusalDue_ = true;
    if (reason == Qt::MouseFocusReason) {
        awaitingPress_ = true;
        qApp->installEventFilter(this);
    }
    QMetaObject::invokeMethod(this, &MaskEdit::refuseIfStillDue, Qt::QueuedConnection);
}

void MaskEdit::refuseIfStillDue()
{
    if (refusalDue_ && editIncomplete())
        refuse();
    refusalDue_ = awaitingPress_ = false;
}

bool MaskEdit::event(QEvent *event)
{
    // While an edit can be undone, Escape belongs to the field, not to a shortcut.
    if (event->type() == QEvent::ShortcutOverride && edited_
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
        if (editIncomplete())
            return refuse();
        return QLineEdit::keyPressEvent(event);
    }
    if (key == Qt::Key_Escape) {
        if (!edited_)
            return event->ignore();
        return restoreBeforeEdit();
    }
    if (event->matches(QKeySequence::SelectAll) || event->matches(QKeySequence::Copy))
        return QLineEdit::keyPressEvent(event);
    if (event->matches(QKeySequence::Cut)) {
        copy();
        return blankSelection();
    }
    if (event->matches(QKeySequence::Paste))
        return pasteText(QGuiApplication::clipboard()->text());
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return;
    switch (key) {
    case Qt::Key_Backspace:
        return eraseBackward();
    case Qt::Key_Delete:
        return eraseForward();
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return stepCursor(event);
    default:
        break;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return typeText(text);
    event->ignore();
}

void MaskEdit::mouseReleaseEvent(QMouseEvent *event)
{
    // The middle button pastes the X selection where its press put the cursor.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        deselect();
        pasteText(clipboard->text(QClipboard::Selection));
        return event->accept();
    }
    QLineEdit::mouseReleaseEvent(event);
}

void MaskEdit::inputMethodEvent(QInputMethodEvent *event)
{
    typeText(event->commitString());
    event->accept();
}

// A drop is a copy: the field may keep only part of the text, so the source
// must not lose it.
bool MaskEdit::droppable(const QDropEvent &event)
{
    return event.mimeData()->hasText() && (event.possibleActions() & Qt::CopyAction);
}

void MaskEdit::placeCursorAt(QPoint point)
{
    deselect();
    setCursorPosition(cursorPositionAt(point));
}

void MaskEdit::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppable(*event))
        return event->ignore();
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MaskEdit::dragMoveEvent(QDragMoveEvent *event)
{
    if (!droppable(*event))
        return event->ignore();
    placeCursorAt(event->position().toPoint());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MaskEdit::dropEvent(QDropEvent *event)
{
    if (!droppable(*event))
        return event->ignore();
    // The field must have the focus for an incomplete drop to be refused on leaving.
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    placeCursorAt(event->position().toPoint());
    pasteText(event->mimeData()->text());
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

bool MaskEdit::focusNextPrevChild(bool next)
{
    // Tab and Backtab come here before the focus moves; hiding or disabling
    // the field comes here too, and that must let the focus go.
    if (hasFocus() && isVisible() && isEnabled() && editIncomplete()) {
        refuse();
        return true;
    }
    return QLineEdit::focusNextPrevChild(next);
}

void MaskEdit::focusOutEvent(QFocusEvent *event)
{
    if (leaves(event->reason())) {
        if (editIncomplete() && isVisible() && isEnabled())
            scheduleRefusal(event->reason());
        else
            acceptEdit();
    }
    QLineEdit::focusOutEvent(event);
}

void MaskEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The standard menu would edit the shown text behind the positions.
    event->accept();
}

bool MaskEdit::eventFilter(QObject *watched, QEvent *event)
{
    bool swallow = false;
    if (watched->isWidgetType()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            swallow = refusePress(watched);
            break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            swallow = swallowRestOfClick(watched, *static_cast<QMouseEvent *>(event));
            break;
        default:
            break;
        }
    }
    if (!awaitingPress_ && !swallowed_)
        stopWatchingMouse();
    return swallow;
}

// The press that took the focus away is refused in the field and kept from
// the widget it was meant for.
bool MaskEdit::refusePress(QObject *pressed)
{
    if (!awaitingPress_) {
        swallowed_ = nullptr;
        return false;
    }
    swallowed_ = pressed;
    refuse();
    return true;
}

// The moves and the release of a swallowed press go with it, until every
// button is up.
bool MaskEdit::swallowRestOfClick(QObject *watched, const QMouseEvent &event)
{
    if (watched != swallowed_)
        return false;
    if (event.buttons() == Qt::NoButton)
        swallowed_ = nullptr;
    return true;
}

void MaskEdit::stopWatchingMouse() { qApp->removeEventFilter(this); }

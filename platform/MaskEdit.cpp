/*
 * Edits a five-character time text held in positions_ and mirrors it into QLineEdit, whose own
 * text editing is bypassed. Keys and pastes build a new positions string that goes through Change
 * to Show, while SetText and Restore write positions_ themselves before calling Show. edited_
 * marks an open edit and beforeEdit_ holds what Escape brings back. When an incomplete edit is
 * left, Enter and Tab refuse at once; other focus losses set refusalDue_, settled by a queued call
 * or by the mouse press that the application-wide event filter catches.
 */
#include "platform/MaskEdit.h"

#include "platform/Application.h"
#include "platform/Errors.h"
#include "platform/Sound.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace {

// Index of the ':'; 0 and 1 hold the hours, 3 and 4 the minutes.
constexpr int Separator = 2;
constexpr int Length = 5;
const QChar Blank = QLatin1Char(' ');
const QChar Shown = QLatin1Char('_');
const QChar TimeSeparator = QLatin1Char(':');

// "8:5" becomes " 8: 5", "123" has no ':' and becomes "23:  ", an empty text "  :  ". The result
// is five characters long in each case, which the fixed indices used elsewhere rely on.
QString Layout(const QString &text)
{
    const int at = text.indexOf(TimeSeparator);
    const QString hours = at < 0 ? text : text.left(at);
    const QString minutes = at < 0 ? QString() : text.mid(at + 1);
    const auto fit = [](const QString &part) { return part.right(2).rightJustified(2, Blank); };
    return fit(hours) + TimeSeparator + fit(minutes);
}

// `positions` with the digit positions in [start, start + length) blanked.
QString Blanked(QString positions, int start, int length)
{
    // On "08:30", start 1 and length 3 give "0 : 0": the separator inside the range stays.
    for (int i = start; i < start + length; ++i)
        if (i != Separator)
            positions[i] = Blank;
    return positions;
}

bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Focus lost to another window or to a popup is no leaving of the field.
bool Leaves(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

} // namespace

// beforeEdit_ is copied from positions_, so positions_ must stay declared before it.
MaskEdit::MaskEdit(Sound &sound, QWidget *parent)
    : QLineEdit(parent), sound_(sound), positions_(Layout(QString())), beforeEdit_(positions_)
{
    // Every change goes through the positions; nothing may edit the shown text behind them.
    setAcceptDrops(false);
    setDragEnabled(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    Show(0);
}

QString MaskEdit::Text() const { return positions_; }

// Also moves the restore point and withdraws a refusal still queued, so the new text is not
// refused, even if incomplete.
void MaskEdit::SetText(const QString &text)
{
    positions_ = beforeEdit_ = Layout(text);
    edited_ = false;
    refusalDue_ = false;
    Show(Length);
}

bool MaskEdit::IsComplete() const
{
    return positions_.at(1) != Blank && positions_.at(3) != Blank && positions_.at(4) != Blank;
}

// An incomplete text set by the program can be left freely until the user changes it.
bool MaskEdit::EditIncomplete() const { return edited_ && !IsComplete(); }

int MaskEdit::FirstGap() const
{
    for (int i : {1, 3, 4})
        if (positions_.at(i) == Blank)
            return i;
    return 0;
}

void MaskEdit::Refuse()
{
    // Cleared first, so that the call queued by focusOutEvent does not refuse again after a mouse
    // press already has.
    refusalDue_ = false;
    awaitingPress_ = false;
    if (!hasFocus())
        setFocus(Qt::OtherFocusReason);
    setCursorPosition(FirstGap());
    sound_.MessageBeep(0);
    runHandler([] {
        throw EDBEditError(QStringLiteral("Valor de entrada inválido. Use a tecla Esc para abandonar as alterações"));
    });
}

void MaskEdit::Show(int cursor)
{
    QString shown = positions_;
    shown.replace(Blank, Shown);
    // setText moves the cursor to the end and drops the selection, so the cursor has to be placed
    // afterwards.
    QLineEdit::setText(shown);
    setCursorPosition(cursor);
}

void MaskEdit::Change(const QString &positions, int cursor)
{
    // Typing a digit over the same digit moves the cursor but opens no edit.
    if (positions != positions_) {
        positions_ = positions;
        edited_ = true;
    }
    Show(cursor);
}

void MaskEdit::Type(const QString &text)
{
    // Text without a digit or ':' must leave here, before a selection is blanked for it.
    if (!std::any_of(text.begin(), text.end(), [](QChar c) { return c == TimeSeparator || IsDigit(c); }))
        return;
    QString positions = positions_;
    int cursor = cursorPosition();
    if (hasSelectedText()) {
        cursor = selectionStart();
        positions = Blanked(positions, cursor, selectionLength());
    }
    // From cursor 0, "0830" fills 0 and 1, hops over 2, then fills 3 and 4; further digits are
    // dropped. A ':' typed at cursor 1 jumps to 3.
    for (QChar c : text) {
        if (c == TimeSeparator) {
            cursor = qMax(cursor, Separator + 1);
        } else if (IsDigit(c)) {
            if (cursor == Separator)
                ++cursor;
            if (cursor >= Length)
                break;
            positions[cursor++] = c;
            if (cursor == Separator)
                ++cursor;
        }
    }
    Change(positions, cursor);
}

void MaskEdit::BlankSelection()
{
    const int start = selectionStart();
    Change(Blanked(positions_, start, selectionLength()), start);
}

void MaskEdit::Backspace()
{
    if (hasSelectedText())
        return BlankSelection();
    int cursor = cursorPosition();
    if (cursor == 0)
        return;
    // From cursor 3 the step back lands on the separator and goes on to 1, blanking the second
    // hour digit.
    if (--cursor == Separator)
        --cursor;
    Change(Blanked(positions_, cursor, 1), cursor);
}

void MaskEdit::Delete()
{
    if (hasSelectedText())
        return BlankSelection();
    int cursor = cursorPosition();
    if (cursor == Separator)
        ++cursor;
    if (cursor >= Length)
        return;
    Change(Blanked(positions_, cursor, 1), cursor);
}

void MaskEdit::Move(QKeyEvent *event)
{
    const int from = cursorPosition();
    QLineEdit::keyPressEvent(event);
    // The cursor does not rest before the separator: Right from 1 ends at 3, Left from 3 at 1.
    if (!hasSelectedText() && cursorPosition() == Separator)
        setCursorPosition(from < Separator ? Separator + 1 : Separator - 1);
}

void MaskEdit::Restore()
{
    // With edited_ cleared, the field can be left even if the restored text has gaps.
    positions_ = beforeEdit_;
    edited_ = false;
    Show(cursorPosition());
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
        if (EditIncomplete())
            return Refuse();
        return QLineEdit::keyPressEvent(event);
    }
    if (key == Qt::Key_Escape) {
        // With nothing to undo, Escape is passed on to the parent widget.
        if (!edited_)
            return event->ignore();
        return Restore();
    }
    if (event->matches(QKeySequence::SelectAll) || event->matches(QKeySequence::Copy))
        return QLineEdit::keyPressEvent(event);
    if (event->matches(QKeySequence::Cut)) {
        copy();
        return BlankSelection();
    }
    if (event->matches(QKeySequence::Paste))
        return Type(QGuiApplication::clipboard()->text());
    // QLineEdit's own undo would change the shown text but not positions_.
    if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo))
        return;
    switch (key) {
    case Qt::Key_Backspace:
        return Backspace();
    case Qt::Key_Delete:
        return Delete();
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        return Move(event);
    default:
        break;
    }
    const QString text = event->text();
    if (!text.isEmpty() && text.at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return Type(text); // what is neither a digit nor ':' is dropped
    event->ignore();
}

bool MaskEdit::focusNextPrevChild(bool next)
{
    // Tab and Backtab come here before the focus moves; hiding or disabling
    // the field comes here too, and that must let the focus go.
    if (hasFocus() && isVisible() && isEnabled() && EditIncomplete()) {
        Refuse();
        return true;
    }
    return QLineEdit::focusNextPrevChild(next);
}

void MaskEdit::focusOutEvent(QFocusEvent *event)
{
    // After a switch of window or a popup the edit stays open, so Escape can still undo it.
    if (Leaves(event->reason())) {
        if (EditIncomplete() && isVisible() && isEnabled()) {
            // Taking the focus back inside its own hand-over would nest two
            // focus changes; it is done once this one is over. A click
            // delivers its press right after the hand-over: that press and
            // its release must not reach the widget clicked.
            refusalDue_ = true;
            if (event->reason() == Qt::MouseFocusReason) {
                awaitingPress_ = true;
                qApp->installEventFilter(this);
            }
            QMetaObject::invokeMethod(
                this, [this] {
                    // By now the press may have refused already, or SetText or Escape may have
                    // ended the edit.
                    if (refusalDue_ && EditIncomplete())
                        Refuse();
                    // If no press came, a later, unrelated click must not be swallowed.
                    refusalDue_ = awaitingPress_ = false;
                },
                Qt::QueuedConnection);
        } else {
            // An accepted leave makes the current text the new restore point.
            edited_ = false;
            beforeEdit_ = positions_;
        }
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
    // Qt hands a mouse event to the window object before the widget; only the widget's counts
    // here.
    if (watched->isWidgetType()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (awaitingPress_) {
                // Refuse clears awaitingPress_, so from here this pointer alone keeps the filter
                // installed.
                swallowed_ = watched;
                swallow = true;
                Refuse();
            } else {
                swallowed_ = nullptr;
            }
            break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (watched == swallowed_) {
                swallow = true;
                // buttons() is the state after the event: with two buttons held, swallowing lasts
                // until the second is released.
                if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
                    swallowed_ = nullptr;
            }
            break;
        default:
            break;
        }
    }
    // swallowed_ turns null by itself when its widget is destroyed, so the filter is not left
    // installed for it.
    if (!awaitingPress_ && !swallowed_)
        StopWatchingMouse();
    return swallow;
}

void MaskEdit::StopWatchingMouse() { qApp->removeEventFilter(this); }

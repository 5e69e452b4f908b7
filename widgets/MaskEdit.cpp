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
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

// ---- The refusal to let a half-filled field go ----------------------------
//
// The field must stay while an edit has left a required position unfilled
// and the field is shown and enabled. Tab, Backtab and Enter ask before the
// focus moves and are refused at once. Any other leaving (focus to another
// widget of the window; focus to another window or to a popup is none) is
// only told after the focus has moved, and is refused in one of two ways:
//
//   idle      nothing pending, no event filter installed.
//   due       the focus left by a route that is no click: refused once that
//             focus change is over (a queued call; taking the focus back
//             inside the hand-over would nest two changes).
//   awaiting  the focus left by a click, whose press comes next: an
//             application event filter, installed only now, takes that
//             press from the widget clicked and refuses there, each press
//             of a double click again.
//   keeping   the press was kept from widget W: its moves and its release
//             are kept from W too, until every button is up, then idle.
//             Any other press ends this state and goes through: the
//             refusal's own error box must get its click, and so must
//             everything after a release that never came (a modal box
//             swallows it).
//
// A refusal takes the focus back, puts the cursor on the first gap, sounds
// the default beep and shows the invalid-input message. Whatever is pending
// lapses when the field may be left by the time it comes due.
class MaskEdit::Refusal : public QObject {
public:
    explicit Refusal(MaskEdit &field) : field_(field) {}

    // Tab, Backtab and Enter come here before the focus moves, and the other
    // routes once they come due. Says whether the field had to stay.
    bool refuse()
    {
        if (!field_.mustStay())
            return false;
        if (!field_.hasFocus())
            field_.setFocus(Qt::OtherFocusReason);
        field_.shown_->setCursorPosition(field_.mask_.firstGap());
        field_.sound_.MessageBeep(0);
        field_.errors_.show(programTitle(),
                            errorText(QStringLiteral("Valor de entrada inválido. Use a tecla Esc para abandonar as alterações")));
        return true;
    }

    void focusGone(Qt::FocusReason reason)
    {
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return;
        if (!field_.mustStay())
            return field_.mask_.acceptEdit();
        state_ = reason == Qt::MouseFocusReason ? Awaiting : Due;
        if (state_ == Awaiting)
            qApp->installEventFilter(this);
        QMetaObject::invokeMethod(this, &Refusal::comeDue, Qt::QueuedConnection);
    }

private:
    enum State { Idle, Due, Awaiting, Keeping };

    void toIdle()
    {
        state_ = Idle;
        pressed_ = nullptr;
        qApp->removeEventFilter(this);
    }

    // Also reached when the awaited press never came.
    void comeDue()
    {
        if (state_ != Due && state_ != Awaiting)
            return;
        toIdle();
        refuse();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (state_ == Awaiting && field_.mustStay()) {
                state_ = Keeping;
                pressed_ = watched;
                return refuse();
            }
            toIdle();
            return false;
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            if (state_ != Keeping || watched != pressed_)
                return false;
            if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
                toIdle();
            return true;
        default:
            return false;
        }
    }

    MaskEdit &field_;
    State state_ = Idle;
    QPointer<QObject> pressed_;
};

// ---- The field --------------------------------------------------------------

MaskEdit::MaskEdit(Sound &sound, ErrorDisplay &errors, QWidget *parent)
    : QWidget(parent), sound_(sound), errors_(errors), shown_(new QLineEdit(this)),
      refusal_(std::make_unique<Refusal>(*this))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    setAcceptDrops(true);
    // The standard menu would edit the line edit.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // Keys come as keys: a text being composed has no place among five
    // positions. A commit that arrives all the same is typed.
    setAttribute(Qt::WA_InputMethodEnabled, false);

    // The line edit counts as focused whenever the field is, so it draws its
    // frame, cursor and selection as a focused one; a setFocus on it lands
    // here. Clicks and drops come to the field, which hands on what only
    // moves the cursor; what the line edit leaves unhandled stays with it.
    shown_->setFocusProxy(this);
    shown_->setAttribute(Qt::WA_TransparentForMouseEvents);
    shown_->setAttribute(Qt::WA_NoMousePropagation);
    shown_->setAcceptDrops(false);
    connect(shown_, &QLineEdit::textChanged, this, [this] {
        if (shown_->text() != mask_.shown())
            display(shown_->cursorPosition());
    });
    display(0);
}

MaskEdit::~MaskEdit() = default;

QString MaskEdit::maskedText() const { return mask_.text(); }

void MaskEdit::setMaskedText(const QString &text)
{
    mask_.setText(text);
    display(TimeMask::length);
}

bool MaskEdit::isComplete() const { return mask_.isComplete(); }

QSize MaskEdit::sizeHint() const { return shown_->sizeHint(); }

bool MaskEdit::mustStay() const { return isVisible() && isEnabled() && !mask_.mayLeave(); }

void MaskEdit::display(std::optional<int> cursor)
{
    if (!cursor)
        return;
    shown_->setText(mask_.shown());
    shown_->setCursorPosition(*cursor);
}

// An edit applies over the selection, or at the cursor.
TimeMask::Place MaskEdit::place() const
{
    if (shown_->hasSelectedText())
        return {shown_->selectionStart(), shown_->selectionLength()};
    return {shown_->cursorPosition()};
}

// Left and Right end a selection at its edge, as in any line edit; Shift
// selects. A cursor never stops on the separator.
void MaskEdit::moveCursor(int key, bool mark)
{
    const int from = shown_->cursorPosition();
    if (shown_->hasSelectedText() && !mark && (key == Qt::Key_Left || key == Qt::Key_Right))
        return shown_->setCursorPosition(key == Qt::Key_Left ? shown_->selectionStart() : shown_->selectionEnd());
    if (key == Qt::Key_Left)
        shown_->cursorBackward(mark);
    else if (key == Qt::Key_Right)
        shown_->cursorForward(mark);
    else if (key == Qt::Key_Home)
        shown_->home(mark);
    else
        shown_->end(mark);
    if (!shown_->hasSelectedText())
        shown_->setCursorPosition(TimeMask::stepped(from, shown_->cursorPosition()));
}

bool MaskEdit::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // While an edit can be undone, Escape belongs to the field, not to a shortcut.
        if (mask_.isEdited() && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
        mouse(static_cast<QMouseEvent *>(event));
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        drag(static_cast<QDropEvent *>(event));
        return true;
    case QEvent::FocusIn:
        // The line edit starts its cursor (and, on Tab, selects all).
        QCoreApplication::sendEvent(shown_, event);
        break;
    case QEvent::FocusOut:
        refusal_->focusGone(static_cast<QFocusEvent *>(event)->reason());
        QCoreApplication::sendEvent(shown_, event);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void MaskEdit::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!refusal_->refuse())
            event->ignore(); // for the window
    } else if (key == Qt::Key_Escape) {
        if (!mask_.isEdited())
            return event->ignore();
        mask_.restore();
        display(shown_->cursorPosition());
    } else if (event->matches(QKeySequence::SelectAll)) {
        shown_->selectAll();
    } else if (event->matches(QKeySequence::Copy)) {
        shown_->copy();
    } else if (event->matches(QKeySequence::Cut)) {
        if (shown_->hasSelectedText()) {
            shown_->copy();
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

// The line edit places the cursor and selects; the middle button's release
// pastes the X selection where its press put the cursor.
void MaskEdit::mouse(QMouseEvent *event)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (event->type() == QEvent::MouseButtonRelease && event->button() == Qt::MiddleButton
        && clipboard->supportsSelection()) {
        shown_->deselect();
        return display(mask_.paste(clipboard->text(QClipboard::Selection), place()));
    }
    QMouseEvent handed(event->type(), shown_->mapFrom(this, event->position()), event->scenePosition(),
                       event->globalPosition(), event->button(), event->buttons(), event->modifiers(),
                       event->pointingDevice());
    handed.setTimestamp(event->timestamp());
    QCoreApplication::sendEvent(shown_, &handed);
}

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
    shown_->deselect();
    shown_->setCursorPosition(shown_->cursorPositionAt(shown_->mapFrom(this, event->position()).toPoint()));
    if (event->type() == QEvent::Drop)
        display(mask_.paste(event->mimeData()->text(), place()));
}

bool MaskEdit::focusNextPrevChild(bool next)
{
    // Tab and Backtab come here before the focus moves; hiding or disabling
    // the field comes here too, and that must let the focus go.
    if (hasFocus() && refusal_->refuse())
        return true;
    return QWidget::focusNextPrevChild(next);
}

void MaskEdit::resizeEvent(QResizeEvent *event)
{
    shown_->setGeometry(rect());
    QWidget::resizeEvent(event);
}

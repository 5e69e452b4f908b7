// SPDX-License-Identifier: MIT
#pragma once
#include <QLineEdit>
#include <QPointer>

class ErrorDisplay;
class Sound;

// The departure-time field under the mask "!90:00;1;_": an optional hour
// digit, a required one, the time separator, two required minute digits.
// It keeps its own five positions because QLineEdit's input mask drops the
// blanks from its text, shifts a program-set ' 8:30' to the left and never
// refuses to lose the focus.
//
// Unfilled positions show as "_". Typing overwrites the position at the
// cursor and steps over the separator; what is neither a digit nor ':' is
// dropped, and so is what comes past the last position. An input method's
// commit is typed the same way.
//
// A paste (Ctrl+V, Shift+Insert, the middle button's X selection) or a drop
// that reads as one whole time, hours and minutes with or without the ':'
// and blanks around ("17:45", "1745", " 8:30", "830", the field's own
// "_8:30"), replaces the field, the hours right-aligned as in ' 8:30'. Any other text is typed at the
// cursor, or over the selection, as the keys would type it.
//
// Leaving the field after an edit with a required position unfilled (focus
// moving away, Enter) is refused: the focus stays, the cursor goes to the
// gap, the default sound plays and the invalid-input message is shown;
// Escape restores the text from before the edit.
//
// Nothing else edits the field: QLineEdit's own editing calls are no part of
// its interface, and a change made through them all the same (a QLineEdit
// pointer, an accessibility client) is put back at once, so what the field
// shows is always maskedText().
class MaskEdit : public QLineEdit {
    Q_OBJECT
public:
    // `sound` plays the refusal's default sound and `errors` shows its
    // message; both must outlive the field.
    MaskEdit(Sound &sound, ErrorDisplay &errors, QWidget *parent = nullptr);

    // Always five characters, ':' third, blanks where unfilled: ' 8:30', '  :  '.
    QString maskedText() const;
    // Lays out a program-set text with no check; it is not an edit. The part
    // before the first ':' (all of it when there is none) fills the hours, the
    // part after it the minutes, each right-aligned and cut to its last two
    // characters.
    void setMaskedText(const QString &text);
    // The required positions (all digits but the first) are filled.
    bool isComplete() const;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // They would edit the shown text behind the positions.
    using QLineEdit::backspace;
    using QLineEdit::clear;
    using QLineEdit::cut;
    using QLineEdit::del;
    using QLineEdit::insert;
    using QLineEdit::paste;
    using QLineEdit::redo;
    using QLineEdit::setInputMask;
    using QLineEdit::setMaxLength;
    using QLineEdit::setText;
    using QLineEdit::setValidator;
    using QLineEdit::undo;
    // The shown text, "_" for blanks: maskedText() is what the field holds.
    using QLineEdit::text;

    bool editIncomplete() const;
    int firstGap() const;
    QString shown() const;
    void showPositions(int cursor);
    void keepShownInStep();
    void changeTo(const QString &positions, int cursor);
    void typeText(const QString &text);
    void pasteText(const QString &text);
    void blankSelection();
    void eraseBackward();
    void eraseForward();
    void stepCursor(QKeyEvent *event);
    void restoreBeforeEdit();
    void acceptEdit();
    void refuse();
    void scheduleRefusal(Qt::FocusReason reason);
    void refuseIfStillDue();
    bool refusePress(QObject *pressed);
    bool swallowRestOfClick(QObject *watched, const QMouseEvent &event);
    static bool droppable(const QDropEvent &event);
    void placeCursorAt(QPoint point);
    void stopWatchingMouse();

    Sound &sound_;
    ErrorDisplay &errors_;
    QString positions_;
    QString beforeEdit_;
    bool edited_ = false;
    // A refused leave waits here until the field has the focus back.
    bool refusalDue_ = false;
    // The mouse press that moved the focus away is still to come.
    bool awaitingPress_ = false;
    // The widget whose press was swallowed; its release is swallowed too.
    QPointer<QObject> swallowed_;
};

// SPDX-License-Identifier: MIT
#pragma once
#include "logic/TimeMask.h"

#include <QLineEdit>

class ErrorDisplay;
class Sound;

// The departure-time field: a line edit showing a TimeMask, the text and its
// editing rules. Every key, input-method commit, paste and drop goes through
// the mask; the line edit's own part is to place the cursor and select. Its
// editing calls are out of this interface, and a change made through them
// all the same (through a QLineEdit pointer, or by an accessibility client)
// is put back at once, so what is shown is always maskedText().
//
// Leaving after an edit with a required position unfilled is refused (see
// refuse() in MaskEdit.cpp); Escape restores the text from before the edit.
class MaskEdit : public QLineEdit {
    Q_OBJECT
public:
    // `sound` plays the refusal's default sound and `errors` shows its
    // message; both must outlive the field.
    MaskEdit(Sound &sound, ErrorDisplay &errors, QWidget *parent = nullptr);

    // Always five characters, ':' third, blanks where unfilled: ' 8:30', '  :  '.
    QString maskedText() const;
    // A program-set text, laid out with no check (TimeMask::setText); it is no edit.
    void setMaskedText(const QString &text);
    bool isComplete() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The line edit's own text and editing, which know nothing of the mask.
    using QLineEdit::backspace;
    using QLineEdit::clear;
    using QLineEdit::cut;
    using QLineEdit::del;
    using QLineEdit::insert;
    using QLineEdit::paste;
    using QLineEdit::redo;
    using QLineEdit::setText;
    using QLineEdit::text;
    using QLineEdit::undo;

    bool mustStay() const;
    bool refuse();
    bool refuseLeave();
    void display(std::optional<int> cursor);
    TimeMask::Place place() const;
    void moveCursor(int key, bool mark);
    void drag(QDropEvent *event);

    Sound &sound_;
    ErrorDisplay &errors_;
    TimeMask mask_;
    // The focus has gone and the refusal is yet to come.
    bool leaving_ = false;
};

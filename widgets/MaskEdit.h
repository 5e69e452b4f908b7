// SPDX-License-Identifier: MIT
#pragma once
#include "logic/TimeMask.h"

#include <QWidget>

#include <memory>

class ErrorDisplay;
class QLineEdit;
class Sound;

// The departure-time field: a TimeMask (the text and its editing rules) and
// a line edit inside that only shows it. The field takes the focus and
// every key, input-method commit, click, paste and drop itself, puts it
// through the mask and shows the outcome; the line edit gets the cursor and
// selection moves and nothing that edits. A change made to the line edit
// all the same (reached with findChild, or by an accessibility client) is
// put back at once, so what is shown is always maskedText().
//
// Leaving after an edit with a required position unfilled is refused (see
// MaskEdit::Refusal in MaskEdit.cpp); Escape restores the text from before
// the edit.
class MaskEdit : public QWidget {
    Q_OBJECT
public:
    // `sound` plays the refusal's default sound and `errors` shows its
    // message; both must outlive the field.
    MaskEdit(Sound &sound, ErrorDisplay &errors, QWidget *parent = nullptr);
    ~MaskEdit() override;

    // Always five characters, ':' third, blanks where unfilled: ' 8:30', '  :  '.
    QString maskedText() const;
    // A program-set text, laid out with no check (TimeMask::setText); it is no edit.
    void setMaskedText(const QString &text);
    bool isComplete() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    class Refusal;

    bool mustStay() const;
    void display(std::optional<int> cursor);
    TimeMask::Place place() const;
    void moveCursor(int key, bool mark);
    void mouse(QMouseEvent *event);
    void drag(QDropEvent *event);

    Sound &sound_;
    ErrorDisplay &errors_;
    TimeMask mask_;
    QLineEdit *shown_;
    std::unique_ptr<Refusal> refusal_;
};

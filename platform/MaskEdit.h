#pragma once
#include <QLineEdit>
#include <QPointer>

class Sound;

// The departure-time field under the mask "!90:00;1;_": an optional hour
// digit, a required one, the time separator, two required minute digits.
// It keeps its own five positions because QLineEdit's input mask drops the
// blanks from its text, shifts a program-set ' 8:30' to the left and never
// refuses to lose the focus.
//
// Unfilled positions show as "_". Typing overwrites the position at the
// cursor and steps over the separator. Leaving the field after an edit with a
// required position unfilled (focus moving away, Enter) is refused: the focus
// stays, the cursor goes to the gap, the default sound plays and an
// EDBEditError is shown; Escape restores the text from before the edit.
class MaskEdit : public QLineEdit {
    Q_OBJECT
public:
    // `sound` plays the refusal's default sound; it must outlive the field.
    explicit MaskEdit(Sound &sound, QWidget *parent = nullptr);

    // Always five characters, ':' third, blanks where unfilled: ' 8:30', '  :  '.
    QString Text() const;
    // Lays out a program-set text with no check; it is not an edit. The part
    // before the first ':' (all of it when there is none) fills the hours, the
    // part after it the minutes, each right-aligned and cut to its last two
    // characters.
    void SetText(const QString &text);
    // The required positions (all digits but the first) are filled.
    bool IsComplete() const;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool EditIncomplete() const;
    int FirstGap() const;
    void Refuse();
    void Show(int cursor);
    void Change(const QString &positions, int cursor);
    void Type(const QString &text);
    void BlankSelection();
    void Backspace();
    void Delete();
    void Move(QKeyEvent *event);
    void Restore();
    void StopWatchingMouse();

    Sound &sound_;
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

// SPDX-License-Identifier: MIT
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;
class QWindow;

// Drops the keys of a burst that was being typed elsewhere when the focus
// came to `window`: Tab then Space would otherwise reach "Sair". The keys
// count again once the typing pauses for a second, the time to notice why
// the window came.
//
// Armed only when the focus arrives at `window` from outside the program
// (another program, or none): never on the return from one of the window's
// own boxes, where the user is answering the program and a corrected time
// typed at once must reach the field. It watches the keys only while armed.
class KeyBurstGuard : public QObject {
    Q_OBJECT
public:
    explicit KeyBurstGuard(QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusWindowChanged(QWindow *now);
    void arm();
    void disarm();
    bool burstGoesOn(const QKeyEvent &key);

    QWidget &window_;
    // The focus is on one of the window's own boxes (or was, just before it
    // came back to the window).
    bool inOwnBox_ = false;
    QElapsedTimer sinceLastKey_;
    unsigned long lastKeyTime_ = 0; // the window system's time, where it tells
};

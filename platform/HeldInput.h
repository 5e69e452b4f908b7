// SPDX-License-Identifier: MIT
#pragma once
#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QEvent;

// While a tone sounds, the user's input to the program's windows (keys,
// mouse, wheel, touch, and the window manager's request to close) waits, as
// it does for a program busy playing: it is held here and handed on, in
// the order it came, when the tone ends. Drawing and the window manager's
// other requests go on meanwhile.
//
// It must never meet a handler that waits for input inside a tone: no
// handler runs then, since their input is held. A box that opens during a
// tone (the field's refusal, queued as the takeover took the focus) is a
// window like the others: its input too comes at the tone's end. The input
// it hands on reaches the other filters (the key-burst guard, the field's
// refusal) as if it came then, with its own time stamps.
class HeldInput : public QObject {
public:
    HeldInput() = default;
    ~HeldInput() override;

    void hold();
    // Stops holding; what was held is posted to the windows it was for, so
    // it comes before anything posted after this call.
    void release();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Held {
        QPointer<QObject> window;
        std::unique_ptr<QEvent> event;
    };
    std::vector<Held> held_;
    bool holding_ = false;
};

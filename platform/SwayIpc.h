// SPDX-License-Identifier: MIT
#pragma once
// sway's own IPC, on the socket SWAYSOCK names: a message and its reply, in
// the i3-ipc framing ("i3-ipc", the payload's length, the message type, both
// 32-bit in the machine's order, then the payload). Asked only where sway
// itself listens there; never I3SOCK (i3 takes the X11 requests), never
// anyone else's socket. Decides nothing.
#include "logic/SwayTree.h"

#include <QByteArray>

#include <chrono>
#include <optional>

class SwayIpc {
public:
    enum class Type : quint32 { runCommand = 0, getTree = 4 };

    // `socketPath`: SWAYSOCK's value, empty where there is none. `budget`:
    // the longest one message may hold its caller, the tick.
    explicit SwayIpc(QByteArray socketPath, std::chrono::milliseconds budget = std::chrono::milliseconds(5));

    // The reply's payload, or nothing: no socket, or one that is not the
    // user's sway's (not a socket the user owns, or a peer of another
    // user), refused, or no whole reply within the budget. After a budget
    // run out, the next ten calls (ticks) ask nothing, nor does `run`
    // meanwhile: a stopped sway would cost every tick its budget.
    std::optional<QByteArray> ask(Type type, const QByteArray &payload = {});

    // Sends commands and waits for nothing: sway answers once it has done
    // them, a few ms on (a move, 2 to 6 ms here), which the tick does not
    // wait for. Whether sent at all: nothing where `ask` would get nothing.
    bool run(const QByteArray &commands);

    // What the tree says of this process's X window `window`; nothing found
    // where the tree does not come.
    SwayView view(quint32 window);

    ~SwayIpc();
    SwayIpc(const SwayIpc &) = delete;
    SwayIpc &operator=(const SwayIpc &) = delete;

private:
    // A connection made, sent on, and the peer checked; -1 where none.
    int connected(const QByteArray &message, std::chrono::steady_clock::time_point deadline, bool &late);
    void dropUnanswered();

    QByteArray path_;
    std::chrono::milliseconds budget_;
    int resting_ = 0; // calls left that ask nothing
    // The last commands' connection, closed at the next message or at the
    // end: sway drops a message whose sender has gone before it read it.
    // Its reply is never read; it never meets another message's.
    int unanswered_ = -1;
};

// SPDX-License-Identifier: MIT
#pragma once
#include <QByteArray>

// Keeps this user's saves and reads of the departure-time file apart: a save
// holds it exclusively, a read shared, so that a read never sees half a save
// of another of the user's processes. It is a lock (flock) on a file in the
// user's private runtime folder, which no other user can open: a lock on the
// departure-time file itself could be taken by anyone allowed to read it, and
// would then stop every save and read.
//
// Held by another process of this user (which keeps it for a few system
// calls), it is waited for up to 50 ms, too short for the window's clock to
// show it; held longer, taking it fails with EWOULDBLOCK at once: the window
// never waits on the file. It must never meet another user's process (the
// folder keeps it out) nor be taken twice by one step (the second would wait
// for the first).
//
// Where the user has no private runtime folder, or the lock file cannot be
// made there, the step goes on without it: it only keeps the user's own
// processes apart, and the one-copy guard already keeps the program to one.
class SaveLock {
public:
    enum class Mode { Shared, Exclusive };

    // Raises EInOutError (EWOULDBLOCK, naming `file`) when another process
    // keeps it.
    SaveLock(Mode mode, const QByteArray &file);
    ~SaveLock();
    SaveLock(const SaveLock &) = delete;
    SaveLock &operator=(const SaveLock &) = delete;

    // Where the lock lies: $XDG_RUNTIME_DIR when it is a folder of this user's
    // that no one else may enter (not a link to one), otherwise the folder Qt falls back to
    // (runtime-<user> in the temporary folder), made if missing; empty when
    // neither is private.
    static QByteArray path();

private:
    int fd_ = -1;
};

// SPDX-License-Identifier: MIT
#pragma once
// A window manager coming to manage the screen, as the root tells it: its
// _NET_SUPPORTING_WM_CHECK set anew. The X server sends that change to Qt,
// which watches the root's properties anyway, so nothing is asked of the
// server while nothing changes. Decides nothing. Must never meet a round
// trip in the middle of Qt's delivery of an event (only the atom's, once):
// the looks come later, from a timer of their own.
#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

class WindowManagerArrival : public QObject, public QAbstractNativeEventFilter {
public:
    // `look` is called a few times after each arrival, and after the
    // program's start (0.5, 1.5, 3.5, 7.5 and 15.5 s after it), until it
    // says nothing more is to be looked at: a window manager starts managing
    // a while after it names itself, and under load later still. Armed
    // hours ahead, nothing is looked at.
    WindowManagerArrival(std::function<bool()> look, QObject *parent);
    ~WindowManagerArrival() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    void lookAgain();

    std::function<bool()> look_;
    QTimer timer_;
    int looks_ = 0;
    std::optional<unsigned> cookie_; // the check's atom, asked at the start and taken at the first root change
    quint32 check_ = 0, root_ = 0;
};

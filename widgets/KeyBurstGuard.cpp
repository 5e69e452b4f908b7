// SPDX-License-Identifier: MIT
// Dropping the keys of a burst typed elsewhere as the focus arrives.
#include "widgets/KeyBurstGuard.h"

#include "platform/BringToFront.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace {
constexpr qint64 pauseMs = 1000;
}

KeyBurstGuard::KeyBurstGuard(QWidget &window) : QObject(&window), window_(window)
{
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &KeyBurstGuard::focusWindowChanged);
}

void KeyBurstGuard::focusWindowChanged(QWindow *now)
{
    QWindow *ours = window_.windowHandle();
    if (!now) {
        inOwnBox_ = false; // the program lost the focus altogether
        return;
    }
    if (now != ours) {
        // The window's own boxes are modal, or stand over it.
        inOwnBox_ = now->modality() != Qt::NonModal || (ours && now->transientParent() == ours);
        if (!inOwnBox_)
            arm(); // gone to another program's window (or another top level)
        return;
    }
    if (inOwnBox_)
        disarm();
    else
        arm();
    inOwnBox_ = false;
}

void KeyBurstGuard::arm()
{
    sinceLastKey_.start();
    lastKeyTime_ = windowSystemTime();
    qApp->installEventFilter(this);
}

void KeyBurstGuard::disarm()
{
    sinceLastKey_.invalidate();
    qApp->removeEventFilter(this);
}

bool KeyBurstGuard::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    const auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget->window() != &window_)
        return false;
    if (burstGoesOn(*static_cast<QKeyEvent *>(event)))
        return true;
    disarm();
    return false;
}

// Whether a key still belongs to the burst; one pressed in it makes the pause
// start again. The pause is read off the keys' own times where the window
// system gives them: keys typed while a tone played arrive all at once after it.
bool KeyBurstGuard::burstGoesOn(const QKeyEvent &key)
{
    const unsigned long when = key.timestamp();
    const bool goesOn = lastKeyTime_ && when ? qint64(when - lastKeyTime_) < pauseMs : sinceLastKey_.elapsed() < pauseMs;
    if (goesOn && key.type() == QEvent::KeyPress) {
        sinceLastKey_.start();
        if (when)
            lastKeyTime_ = when;
    }
    return goesOn;
}

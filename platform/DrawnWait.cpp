// SPDX-License-Identifier: MIT
#include "platform/DrawnWait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>

namespace {

bool serveUntil(const std::function<bool(std::chrono::milliseconds)> &step, std::chrono::steady_clock::time_point deadline)
{
    using namespace std::chrono;
    // A window manager's answer reaches the screen within this.
    constexpr milliseconds sliceLength(4);
    for (;;) {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers);
        const auto left = duration_cast<milliseconds>(deadline - steady_clock::now());
        if (left <= milliseconds(0))
            return step(milliseconds(0));
        if (step(std::min(left, sliceLength)))
            return true;
    }
}

} // namespace

bool waitDrawn(const std::function<bool(std::chrono::milliseconds)> &step,
               std::chrono::steady_clock::time_point deadline)
{
    const bool came = serveUntil(step, deadline);
    // The input held back meanwhile (a click on "Sair") is handed on by the
    // X11 event source only after a wake-up: without one it would wait for
    // the next event from the display, which a ringing window may not get.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->wakeUp();
    return came;
}

// SPDX-License-Identifier: MIT
// A window manager's arrival, from the root's property changes Qt receives.
#include "platform/WindowManagerArrival.h"

#include "platform/X11.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

constexpr int firstLookMs = 500;
constexpr int lookCount = 5; // each twice as far from the last

const char checkName[] = "_NET_SUPPORTING_WM_CHECK";

} // namespace

WindowManagerArrival::WindowManagerArrival(std::function<bool()> look, QObject *parent)
    : QObject(parent), look_(std::move(look))
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &WindowManagerArrival::lookAgain);
    xcb_connection_t *c = x11Connection();
    if (!c)
        return;
    // Not awaited now: the start-up goes on, the answer comes with the
    // first change of the root.
    cookie_ = xcb_intern_atom(c, 0, sizeof checkName - 1, checkName).sequence;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
    // The start counts as an arrival: a window manager that named itself a
    // moment before may not manage windows yet.
    timer_.start(firstLookMs);
}

WindowManagerArrival::~WindowManagerArrival()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

// Only starts the looks: the event is Qt's to deliver, and no round trip is
// made in the middle of its delivery but the atom's, once, whose answer has
// long been there by then.
bool WindowManagerArrival::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
        return false;
    const auto *change = static_cast<const xcb_property_notify_event_t *>(message);
    if (change->window != root_ || change->state != XCB_PROPERTY_NEW_VALUE)
        return false;
    if (cookie_) {
        xcb_connection_t *c = x11Connection();
        xcb_intern_atom_reply_t *reply =
            c ? xcb_intern_atom_reply(c, xcb_intern_atom_cookie_t{*cookie_}, nullptr) : nullptr;
        check_ = reply ? reply->atom : 0;
        std::free(reply);
        cookie_.reset();
    }
    if (check_ && change->atom == check_) {
        looks_ = 0;
        timer_.start(firstLookMs);
    }
    return false;
}

void WindowManagerArrival::lookAgain()
{
    if (look_() || ++looks_ >= lookCount)
        return;
    timer_.start(firstLookMs << looks_);
}

// SPDX-License-Identifier: MIT
// The desktop's close of a window a modal box blocks, handed on.
#include "platform/CloseWhileBlocked.h"

#include "platform/X11.h"

#include <QCoreApplication>

#include <xcb/xcb.h>


CloseWhileBlocked::CloseWhileBlocked(QWidget &box) : box_(&box)
{
    // Off X11 the filter is not installed and both atoms stay 0, so the object does nothing.
    if (!x11Connection())
        return;
    protocols_ = x11Atom("WM_PROTOCOLS");
    deleteWindow_ = x11Atom("WM_DELETE_WINDOW");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

CloseWhileBlocked::~CloseWhileBlocked()
{
    // The application object may already be gone at exit; removing a filter that was never
    // installed does no harm.
    if (QCoreApplication *app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

bool CloseWhileBlocked::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || !box_ || !deleteWindow_)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    // The top bit marks an event sent by another client, as a window manager's close request is:
    // 161 & 0x7f gives 33, XCB_CLIENT_MESSAGE.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto *client = reinterpret_cast<const xcb_client_message_event_t *>(event);
    if (client->format != 32 || client->type != protocols_ || client->data.data32[0] != deleteWindow_)
        return false;
    QWidget *window = QWidget::find(WId(client->window));
    if (!window || !window->isWindow() || window == box_ || window->window() == box_->window())
        return false;
    // Queued: the box's own loop ends first, then the window closes.
    box_->close();
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
    // Stops Qt from handling the message too, since the close is already queued.
    return true;
}

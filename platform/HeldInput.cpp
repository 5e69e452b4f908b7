// SPDX-License-Identifier: MIT
// The user's input held while a tone sounds, and handed on after it.
#include "platform/HeldInput.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// Far more than anyone types or clicks in a second; the pointer's moves
// beyond it are the only thing left out.
constexpr std::size_t most = 4096;

} // namespace

HeldInput::~HeldInput()
{
    if (holding_)
        QCoreApplication::instance()->removeEventFilter(this);
}

void HeldInput::hold()
{
    if (holding_ || !QCoreApplication::instance())
        return;
    holding_ = true;
    QCoreApplication::instance()->installEventFilter(this);
}

void HeldInput::release()
{
    if (!holding_)
        return;
    holding_ = false;
    QCoreApplication::instance()->removeEventFilter(this);
    for (Held &held : held_)
        if (held.window)
            QCoreApplication::postEvent(held.window, held.event.release());
    held_.clear();
}

// The window system hands every input event to a window first, and the
// window to its widgets: held there, it is held once.
bool HeldInput::eventFilter(QObject *watched, QEvent *event)
{
    if (!holding_ || !watched->isWindowType() || !isUserInput(event->type()))
        return false;
    if (held_.size() < most || event->type() != QEvent::MouseMove)
        held_.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
    return true;
}

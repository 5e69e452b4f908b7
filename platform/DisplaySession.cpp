// SPDX-License-Identifier: MIT
// The environment Qt reads before it connects to the display.
#include "platform/DisplaySession.h"

#include <cstdlib>
#include <cstring>

void preferX11OnWayland()
{
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    const char *session = std::getenv("XDG_SESSION_TYPE");
    // Either variable is enough; an empty WAYLAND_DISPLAY counts as unset.
    const bool onWayland = (wayland && *wayland) || (session && std::strcmp(session, "wayland") == 0);
    const char *chosen = std::getenv("QT_QPA_PLATFORM");
    const char *x11 = std::getenv("DISPLAY");
    // An empty QT_QPA_PLATFORM counts as no choice, so setenv must overwrite it.
    if (onWayland && !(chosen && *chosen) && x11 && *x11)
        setenv("QT_QPA_PLATFORM", "xcb", 1);
}

void avoidSharedMemoryRepaints()
{
    // The final 0 keeps a value already in the environment.
    setenv("QT_XCB_NO_MITSHM", "1", 0);
}

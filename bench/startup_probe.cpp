// SPDX-License-Identifier: MIT
// Start-up as seen from outside: starts a program, waits for the X server
// to expose a window that carries the program's _NET_WM_PID and for the
// program to draw into it, then, after a settling time, reads the program's
// peak resident size and ends it.
//   bench_startup_probe <settle ms> <program> [args...]
// Prints "startup_ms" (first frame drawn), "expose_ms" (window first
// exposed, possibly still empty), "hwm_kib" and "raced" (1 when the window
// was already shown before it could be watched; the times are then upper
// bounds).
#include "ProcStatus.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xdamage.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// Windows vanish between an event and our look at them; that is no error.
int ignoreErrors(Display *, XErrorEvent *) { return 0; }

long pidOf(Display *dpy, Window w, Atom netWmPid)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(dpy, w, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32 && count == 1)
        pid = static_cast<long>(*reinterpret_cast<unsigned long *>(data));
    if (data)
        XFree(data);
    return pid;
}

long statusKiB(pid_t pid, const char *key)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    return procStatusKiB(path, key);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <settle ms> <program> [args...]\n", argv[0]);
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(dpy);
    const Atom netWmPid = XInternAtom(dpy, "_NET_WM_PID", False);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 2;
    }
    XSelectInput(dpy, root, SubstructureNotifyMask);
    XSync(dpy, False);

    const double start = monotonicMs();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }

    // A toolkit may map its window before it has anything to draw (fonts
    // still loading); the frame counts as shown once the program draws into
    // the exposed window.
    double exposed = -1, shown = -1;
    int raced = 0;
    Window ours = None;
    while (shown < 0 && monotonicMs() - start < 15000) {
        if (!XPending(dpy)) {
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, 100);
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                std::fprintf(stderr, "program ended before showing a window\n");
                return 1;
            }
            continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == CreateNotify && ev.xcreatewindow.parent == root) {
            const Window w = ev.xcreatewindow.window;
            XSelectInput(dpy, w, ExposureMask | StructureNotifyMask);
            XDamageCreate(dpy, w, XDamageReportNonEmpty);
            XWindowAttributes attrs;
            if (XGetWindowAttributes(dpy, w, &attrs) && attrs.map_state == IsViewable &&
                pidOf(dpy, w, netWmPid) == child) {
                exposed = shown = monotonicMs();
                raced = 1;
            }
        } else if (ev.type == Expose && exposed < 0) {
            const double at = monotonicMs();
            if (pidOf(dpy, ev.xexpose.window, netWmPid) == child) {
                exposed = at;
                ours = ev.xexpose.window;
            }
        } else if (ev.type == damageEvent + XDamageNotify) {
            const double at = monotonicMs();
            const auto *d = reinterpret_cast<const XDamageNotifyEvent *>(&ev);
            // Drawing before the expose is into an unmapped window: not seen.
            if (exposed >= 0 && d->drawable == ours)
                shown = at;
        }
    }
    if (shown < 0) {
        std::fprintf(stderr, "no window shown within 15 s\n");
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return 1;
    }
    usleep(useconds_t(settleMs) * 1000);
    const long hwm = statusKiB(child, "VmHWM");
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(dpy);
    std::printf("startup_ms %.3f\nexpose_ms %.3f\nhwm_kib %ld\nraced %d\n", shown - start, exposed - start, hwm,
                raced);
    return 0;
}

// SPDX-License-Identifier: MIT
// Start-up as seen from outside: starts a program, waits for the X server
// to expose a window that carries the program's _NET_WM_PID and for the
// program to draw into it, then, after a settling time, reads the program's
// peak resident size and ends it.
//   bench_startup_probe <settle ms> [--reference <file> | --honest <file>] <program> [args...]
// Prints "startup_ms" (first frame drawn), "expose_ms" (window first
// exposed, possibly still empty), "hwm_kib" and "raced" (1 when the window
// was already shown before it could be watched; the times are then upper
// bounds).
//
// The honest first frame: what the user first sees that is right. The
// program runs on a fake clock that starts at a known time (libfaketime,
// set by the caller), so what its clock and its field should show each
// second is known from a reference run:
//   --reference <file>: the program started two seconds before that time;
//     the clock's and the field's pixels (PROBE_CLOCK and PROBE_FIELD,
//     "x,y,w,h" in the window) 2.5, 3.5 and 4.5 s on, when it shows the
//     known time and the two seconds after, and the saved time, go to
//     <file>.
//   --honest <file>: every frame drawn in the first three seconds is read
//     back from the screen and compared with the reference of its second;
//     prints "honest_ms", when the first one that matched was drawn (-1:
//     none did).
// A frame is read when the probe hears of its drawing, a little after: a
// later frame drawn meanwhile is taken for it (the times are then a little
// early, never late).
#include "ProcStatus.h"

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/extensions/Xdamage.h>

#include <X11/Xutil.h>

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

#include <string>
#include <vector>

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

struct Area {
    int x = 0, y = 0, w = 0, h = 0;
};

Area areaFrom(const char *text)
{
    Area r;
    if (!text || std::sscanf(text, "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) != 4 || r.w <= 0 || r.h <= 0) {
        std::fprintf(stderr, "PROBE_CLOCK and PROBE_FIELD must be x,y,w,h\n");
        std::exit(2);
    }
    return r;
}

// The region's pixels as 0xRRGGBB words; empty where the window is gone.
std::string pixels(Display *dpy, Window w, const Area &r)
{
    XImage *image = XGetImage(dpy, w, r.x, r.y, unsigned(r.w), unsigned(r.h), AllPlanes, ZPixmap);
    if (!image)
        return {};
    std::string out;
    out.reserve(size_t(r.w) * size_t(r.h) * 3);
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            out.push_back(char((p >> 16) & 0xff));
            out.push_back(char((p >> 8) & 0xff));
            out.push_back(char(p & 0xff));
        }
    XDestroyImage(image);
    return out;
}

// What the clock and the field show in one frame.
struct Look {
    std::string clock, field;
    bool operator==(const Look &o) const { return clock == o.clock && field == o.field; }
};

Look lookOf(Display *dpy, Window w, const Area &clock, const Area &field)
{
    return {pixels(dpy, w, clock), pixels(dpy, w, field)};
}

bool saveReferences(const char *path, const std::vector<Look> &refs)
{
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    for (const Look &l : refs)
        for (const std::string *part : {&l.clock, &l.field}) {
            const unsigned long n = part->size();
            std::fwrite(&n, sizeof n, 1, f);
            std::fwrite(part->data(), 1, n, f);
        }
    return std::fclose(f) == 0;
}

std::vector<Look> loadReferences(const char *path)
{
    std::vector<Look> refs;
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return refs;
    for (;;) {
        Look l;
        bool ok = true;
        for (std::string *part : {&l.clock, &l.field}) {
            unsigned long n = 0;
            ok = ok && std::fread(&n, sizeof n, 1, f) == 1 && n < (1ul << 24);
            if (ok) {
                part->resize(n);
                ok = std::fread(part->data(), 1, n, f) == n;
            }
        }
        if (!ok)
            break;
        refs.push_back(l);
    }
    std::fclose(f);
    return refs;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <settle ms> <program> [args...]\n", argv[0]);
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);
    int first = 2;
    const char *referenceOut = nullptr, *referenceIn = nullptr;
    if (argc > 4 && std::strcmp(argv[2], "--reference") == 0)
        referenceOut = argv[3], first = 4;
    else if (argc > 4 && std::strcmp(argv[2], "--honest") == 0)
        referenceIn = argv[3], first = 4;
    Area clockRegion, fieldRegion;
    std::vector<Look> refs;
    if (referenceOut || referenceIn) {
        clockRegion = areaFrom(std::getenv("PROBE_CLOCK"));
        fieldRegion = areaFrom(std::getenv("PROBE_FIELD"));
    }
    if (referenceIn) {
        refs = loadReferences(referenceIn);
        if (refs.size() != 3) {
            std::fprintf(stderr, "%s holds no three references\n", referenceIn);
            return 2;
        }
    }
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
        execvp(argv[first], argv + first);
        _exit(127);
    }

    // A toolkit may map its window before it has anything to draw (fonts
    // still loading); the frame counts as shown once the program draws into
    // the exposed window.
    double exposed = -1, shown = -1;
    int raced = 0;
    Window ours = None;
    Damage damage = None;
    std::vector<std::pair<Window, Damage>> damages;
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
            damages.emplace_back(w, XDamageCreate(dpy, w, XDamageReportNonEmpty));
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
                for (const auto &[w, d] : damages)
                    if (w == ours)
                        damage = d;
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

    double honest = -1;
    if (referenceIn && damage != None) {
        // Frames from the first on, each judged against its second's reference.
        XDamageSubtract(dpy, damage, None, None);
        const auto judge = [&](double at) {
            const Look look = lookOf(dpy, ours, clockRegion, fieldRegion);
            const double since = (at - start) / 1000.0;
            // The fake clock starts as the program does, a little after
            // `start`: a frame within 20 ms of a second's turn may show either.
            for (double s : {since, since - 0.02}) {
                const int second = int(s);
                if (honest < 0 && second >= 0 && second < int(refs.size()) && look == refs[size_t(second)])
                    honest = at - start;
            }
        };
        judge(shown);
        while (honest < 0 && monotonicMs() - start < 2900) {
            if (!XPending(dpy)) {
                pollfd p{ConnectionNumber(dpy), POLLIN, 0};
                poll(&p, 1, 20);
                continue;
            }
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == damageEvent + XDamageNotify &&
                reinterpret_cast<const XDamageNotifyEvent *>(&ev)->drawable == ours) {
                const double at = monotonicMs();
                XDamageSubtract(dpy, damage, None, None);
                judge(at);
            }
        }
    }
    if (referenceOut && ours != None) {
        for (double at : {2500.0, 3500.0, 4500.0}) {
            const double wait = start + at - monotonicMs();
            if (wait > 0)
                usleep(useconds_t(wait * 1000));
            refs.push_back(lookOf(dpy, ours, clockRegion, fieldRegion));
        }
        if (!saveReferences(referenceOut, refs)) {
            std::fprintf(stderr, "could not write %s\n", referenceOut);
            return 1;
        }
    }
    usleep(useconds_t(settleMs) * 1000);
    const long hwm = statusKiB(child, "VmHWM");
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(dpy);
    std::printf("startup_ms %.3f\nexpose_ms %.3f\nhwm_kib %ld\nraced %d\n", shown - start, exposed - start, hwm,
                raced);
    if (referenceIn)
        std::printf("honest_ms %.3f\n", honest);
    return 0;
}

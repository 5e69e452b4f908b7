// SPDX-License-Identifier: MIT
// From the departure second to the clock panel drawn red on the screen, as
// another client sees it: every time the screen changes after that second
// (DAMAGE on the root window, which counts what is drawn into any window on
// it, the compositor's output included), the panel's pixels are read back
// from the screen at the place the window has at that moment.
//   bench_screen_red <window> <departure, epoch ms> [timeout ms]
// <window> is the program's top-level window. Prints "red_ms" (the panel
// red at the window's maximised place), "early_ms" (red while the window
// was still at its place before the departure, nan if never seen), and
// "damages" (screen changes looked at) and "composited" (1 when a
// compositing manager owns the screen, so what is on it is that manager's
// picture of the windows, drawn at its own pace). Exits 1 when the panel was red
// before the departure or never turned red within the timeout.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <poll.h>

namespace {

// The panel in the window's client area, and a band of it between its
// sunken frame and the clock digits: only the panel's own background.
constexpr int PanelX = 87, PanelY = 8, PanelW = 177;
constexpr int BandInset = 2, BandH = 12;

double wallMs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

bool gone = false;

int noteErrors(Display *, XErrorEvent *e)
{
    if (e->error_code == BadWindow || e->error_code == BadDrawable)
        gone = true;
    return 0;
}

struct Place {
    int x = 0, y = 0;          // the panel's origin on the root window
    unsigned width = 0, height = 0; // the window's size
    bool ok = false;
};

Place placeOf(Display *dpy, Window w, Window root)
{
    Place p;
    Window child = None, r = None;
    int wx = 0, wy = 0;
    unsigned border = 0, depth = 0;
    if (!XGetGeometry(dpy, w, &r, &wx, &wy, &p.width, &p.height, &border, &depth))
        return p;
    p.ok = XTranslateCoordinates(dpy, w, root, PanelX, PanelY, &p.x, &p.y, &child);
    return p;
}

// Every pixel of the band is pure red (255, 0, 0) on the screen.
bool bandRed(Display *dpy, Window root, const Place &p, int screenW, int screenH, unsigned long red)
{
    const int x = p.x + BandInset, y = p.y + BandInset, w = PanelW - 2 * BandInset;
    if (x < 0 || y < 0 || x + w > screenW || y + BandH > screenH)
        return false;
    XImage *img = XGetImage(dpy, root, x, y, unsigned(w), BandH, AllPlanes, ZPixmap);
    if (!img)
        return false;
    bool all = true;
    for (int j = 0; j < BandH && all; ++j)
        for (int i = 0; i < w && all; ++i)
            all = (XGetPixel(img, i, j) & 0xffffff) == red;
    XDestroyImage(img);
    return all;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <window> <departure epoch ms> [timeout ms]\n", argv[0]);
        return 2;
    }
    const Window win = Window(std::strtoul(argv[1], nullptr, 0));
    const double due = std::atof(argv[2]);
    const double timeout = argc > 3 ? std::atof(argv[3]) : 5000;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(noteErrors);
    const Window root = DefaultRootWindow(dpy);
    const int screenW = DisplayWidth(dpy, DefaultScreen(dpy));
    const int screenH = DisplayHeight(dpy, DefaultScreen(dpy));
    const Visual *visual = DefaultVisual(dpy, DefaultScreen(dpy));
    if (visual->c_class != TrueColor || visual->red_mask != 0xff0000) {
        std::fprintf(stderr, "the screen is not 24-bit TrueColor\n");
        return 2;
    }
    const unsigned long red = visual->red_mask;
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(dpy, &damageEvent, &damageError)) {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 2;
    }
    const Damage damage = XDamageCreate(dpy, root, XDamageReportNonEmpty);
    char selection[32];
    std::snprintf(selection, sizeof selection, "_NET_WM_CM_S%d", DefaultScreen(dpy));
    const bool composited = XGetSelectionOwner(dpy, XInternAtom(dpy, selection, False)) != None;

    const Place before = placeOf(dpy, win, root);
    if (!before.ok) {
        std::fprintf(stderr, "window 0x%lx not found\n", win);
        return 2;
    }
    if (bandRed(dpy, root, before, screenW, screenH, red)) {
        std::fprintf(stderr, "the panel is red before the departure\n");
        return 1;
    }

    // Screen changes before the departure are of no interest: the first look
    // is at the departure itself, then one after every change.
    double early = NAN, found = NAN;
    long damages = 0;
    bool look = true;
    while (std::isnan(found) && !gone) {
        const double now = wallMs();
        if (now > due + timeout)
            break;
        if (now >= due && look) {
            look = false;
            const Place p = placeOf(dpy, win, root);
            if (p.ok && bandRed(dpy, root, p, screenW, screenH, red)) {
                const double at = wallMs() - due;
                if (p.width > before.width && p.height > before.height) // maximised
                    found = at;
                else if (std::isnan(early))
                    early = at;
            }
            continue;
        }
        if (!XPending(dpy)) {
            pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
            poll(&pfd, 1, int(std::ceil(now < due ? due - now : due + timeout - now)));
            continue;
        }
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == damageEvent + XDamageNotify) {
            XDamageSubtract(dpy, damage, None, None);
            if (wallMs() >= due) {
                ++damages;
                look = true;
            }
        }
    }
    std::printf("red_ms %.3f\nearly_ms %.3f\ndamages %ld\ncomposited %d\n", found, early, damages, int(composited));
    XCloseDisplay(dpy);
    if (gone)
        std::fprintf(stderr, "the window went away\n");
    return std::isnan(found) ? 1 : 0;
}

// SPDX-License-Identifier: MIT
// When a clock's displayed second changes, as another X client sees it:
// every DAMAGE to the window is read back (the given rectangle of it) and
// each time those pixels change, how far past the wall-clock second that
// was. A change in the last half of a second counts as early (negative).
//   bench_second_watch <window> <x> <y> <w> <h> <seconds> [name]
// Watches exactly <seconds> wall-clock seconds, each from half a second
// before its start to half a second after. Prints <name>_median_ms,
// <name>_p99_ms, <name>_early (changes before their second), <name>_skipped
// and <name>_twice (seconds with no change, or more than one),
// <name>_first_ms and <name>_last_ms (median of the first and the last 30
// changes), <name>_changes, and <name>_n, the seconds whose change was seen
// (the samples: <seconds> unless one was lost).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <poll.h>
#include <string>
#include <vector>

namespace {

std::int64_t wallUs()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

std::uint64_t hashOf(XImage *image)
{
    std::uint64_t h = 1469598103934665603ull;
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            h ^= XGetPixel(image, x, y);
            h *= 1099511628211ull;
        }
    return h;
}

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0.0 / 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 7)
        return 2;
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const unsigned w = std::atoi(argv[4]), h = std::atoi(argv[5]);
    const double seconds = std::atof(argv[6]);
    const std::string name = argc > 7 ? argv[7] : "watch";
    Display *dpy = XOpenDisplay(nullptr);
    int damageEvent = 0, damageError = 0;
    if (!dpy || !XDamageQueryExtension(dpy, &damageEvent, &damageError))
        return 2;
    XDamageCreate(dpy, window, XDamageReportNonEmpty);
    XSync(dpy, False);

    auto grab = [&]() -> std::uint64_t {
        XImage *image = XGetImage(dpy, window, x, y, w, h, AllPlanes, ZPixmap);
        if (!image)
            return 0;
        const std::uint64_t value = hashOf(image);
        XDestroyImage(image);
        return value;
    };
    std::uint64_t shown = grab();
    std::vector<std::int64_t> changes;
    // From half a second before the first whole second at least half a
    // second away, to half a second past the last one.
    const int count = std::max(1, int(seconds));
    const std::int64_t firstSecond = (wallUs() + 500000) / 1000000 + 1;
    const std::int64_t start = firstSecond * 1000000 - 500000, end = start + std::int64_t(count) * 1000000;
    pollfd fd{ConnectionNumber(dpy), POLLIN, 0};
    while (wallUs() < end) {
        if (!XPending(dpy)) {
            poll(&fd, 1, 100);
            continue;
        }
        XEvent event;
        XNextEvent(dpy, &event);
        if (event.type != damageEvent + XDamageNotify)
            continue;
        const std::int64_t at = wallUs();
        auto *notify = reinterpret_cast<XDamageNotifyEvent *>(&event);
        XDamageSubtract(dpy, notify->damage, None, None);
        const std::uint64_t now = grab();
        if (now != shown) {
            shown = now;
            if (at >= start)
                changes.push_back(at);
        }
    }
    std::vector<double> past;
    std::map<std::int64_t, int> perSecond;
    int early = 0;
    for (std::int64_t at : changes) {
        double ms = double(at % 1000000) / 1000.0;
        std::int64_t second = at / 1000000;
        if (ms > 500) { // before the second it shows
            ms -= 1000;
            ++second;
            ++early;
        }
        past.push_back(ms);
        ++perSecond[second];
    }
    int skipped = 0, twice = 0;
    for (std::int64_t s = firstSecond; s < firstSecond + count; ++s) {
        const int n = perSecond.count(s) ? perSecond[s] : 0;
        skipped += n == 0;
        twice += n > 1;
    }
    const std::size_t k = std::min<std::size_t>(30, past.size());
    std::printf("%s_median_ms %.3f\n%s_p99_ms %.3f\n", name.c_str(), quantile(past, 0.5), name.c_str(), quantile(past, 0.99));
    std::printf("%s_first_ms %.3f\n", name.c_str(), quantile(std::vector<double>(past.begin(), past.begin() + k), 0.5));
    std::printf("%s_last_ms %.3f\n", name.c_str(), quantile(std::vector<double>(past.end() - k, past.end()), 0.5));
    std::printf("%s_early %d\n%s_skipped %d\n%s_twice %d\n%s_changes %zu\n", name.c_str(), early, name.c_str(), skipped,
                name.c_str(), twice, name.c_str(), changes.size());
    std::printf("%s_n %d\n", name.c_str(), count - skipped);
    return 0;
}

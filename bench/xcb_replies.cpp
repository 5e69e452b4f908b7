// SPDX-License-Identifier: MIT
// The X server replies the window's thread takes from a tick to that tick's
// first tone bytes, by tick: preloaded into the program (bench/replies.sh).
// A tick begins where the second timer is aimed again (timerfd_settime with
// an absolute time, in the thread that aims it); its first tone is the first
// write of a block of samples into a pipe (the capture config's player).
// Every reply taken (xcb_wait_for_reply, xcb_wait_for_reply64) is counted,
// whether or not it had to be waited for, with the time spent in them.
// Listed first in LD_PRELOAD, ahead of libfaketime, whose timerfd_settime it
// then reaches.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>

namespace {

int replies, ticks;
bool open;
double waited;
pthread_t ticking;
bool haveTicking;

double nowUs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

void count(double us)
{
    if (open && haveTicking && pthread_equal(pthread_self(), ticking)) {
        ++replies;
        waited += us;
    }
}

template <class F>
F real(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

void *xcb_wait_for_reply(xcb_connection_t *c, unsigned int request, xcb_generic_error_t **e)
{
    static const auto next = real<void *(*)(xcb_connection_t *, unsigned int, xcb_generic_error_t **)>(__func__);
    const double t = nowUs();
    void *reply = next(c, request, e);
    count(nowUs() - t);
    return reply;
}

void *xcb_wait_for_reply64(xcb_connection_t *c, uint64_t request, xcb_generic_error_t **e)
{
    static const auto next = real<void *(*)(xcb_connection_t *, uint64_t, xcb_generic_error_t **)>(__func__);
    const double t = nowUs();
    void *reply = next(c, request, e);
    count(nowUs() - t);
    return reply;
}

int timerfd_settime(int fd, int flags, const struct itimerspec *value, struct itimerspec *old)
{
    static const auto next = real<int (*)(int, int, const struct itimerspec *, struct itimerspec *)>(__func__);
    if ((flags & TFD_TIMER_ABSTIME) && value->it_value.tv_sec) {
        if (!haveTicking) {
            ticking = pthread_self();
            haveTicking = true;
        }
        if (pthread_equal(pthread_self(), ticking)) {
            ++ticks;
            open = true;
            replies = 0;
            waited = 0;
        }
    }
    return next(fd, flags, value, old);
}

ssize_t write(int fd, const void *buffer, size_t size)
{
    static const auto next = real<ssize_t (*)(int, const void *, size_t)>(__func__);
    struct stat st;
    if (open && size >= 256 && fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
        std::fprintf(stderr, "REPLIES tick %d: %d replies taken before the first tone, %.0f us in them\n", ticks,
                     replies, waited);
        open = false;
    }
    return next(fd, buffer, size);
}

} // extern "C"

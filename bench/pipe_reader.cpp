// SPDX-License-Identifier: MIT
// The far end of the capture pipe: notes the wall time (epoch µs) at which
// each burst of sound bytes begins, one line per burst, and drains at the
// device's pace (48 kHz, 16 bits, mono) so a tone takes its real time.
//   bench_pipe_reader <log>     (reads standard input)
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

std::int64_t Micros(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

constexpr std::int64_t BytesPerSecond = 96000;
constexpr std::int64_t GapMicros = 150000; // silence that ends a burst

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    std::FILE *log = std::fopen(argv[1], "w");
    if (!log)
        return 2;
    char buffer[4800]; // 25 ms of sound
    std::int64_t last = 0, start = 0, bytes = 0;
    for (;;) {
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        const std::int64_t now = Micros(CLOCK_MONOTONIC);
        if (last == 0 || now - last > GapMicros) {
            std::fprintf(log, "%lld\n", static_cast<long long>(Micros(CLOCK_REALTIME)));
            std::fflush(log);
            start = now;
            bytes = 0;
        }
        bytes += n;
        const std::int64_t due = start + bytes * 1000000 / BytesPerSecond;
        const std::int64_t wait = due - Micros(CLOCK_MONOTONIC);
        if (wait > 0)
            ::usleep(useconds_t(wait));
        last = Micros(CLOCK_MONOTONIC);
    }
    std::fclose(log);
    return 0;
}

// SPDX-License-Identifier: MIT
#pragma once
// A line of a /proc/<pid>/status file in KiB ("VmRSS", "VmHWM"); -1 when
// missing. Plain C library only, so the start-up probe stays free of Qt.
#include <cstdio>
#include <cstdlib>
#include <cstring>

inline long procStatusKiB(const char *statusPath, const char *key)
{
    std::FILE *f = std::fopen(statusPath, "r");
    if (!f)
        return -1;
    char line[256];
    long value = -1;
    const std::size_t len = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, len) == 0 && line[len] == ':') {
            value = std::strtol(line + len + 1, nullptr, 10);
            break;
        }
    std::fclose(f);
    return value;
}

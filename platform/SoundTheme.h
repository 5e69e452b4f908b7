// SPDX-License-Identifier: MIT
#pragma once
#include <QLibrary>

typedef struct ca_context ca_context;

// The desktop's sound theme, through libcanberra. The library and its codecs
// are loaded at the first sound, not at start-up: most days the program
// never plays one. Measured with alsa-lib's: 0.6 MiB less peak memory.
class SoundTheme {
public:
    SoundTheme() = default;
    ~SoundTheme();
    SoundTheme(const SoundTheme &) = delete;
    SoundTheme &operator=(const SoundTheme &) = delete;

    // Starts the theme's sound for the event and returns at once; false when
    // there is no theme library or it cannot play the sound. A context that
    // fails (its sound server restarted since) is made anew once.
    bool play(const char *eventId, const char *description);
    // Lets go of the sound server until the next sound.
    void close();

private:
    void load();
    bool createContext();

    using Create = int (*)(ca_context **);
    using Destroy = int (*)(ca_context *);
    using Variadic = int (*)(ca_context *, ...);
    using PlayFn = int (*)(ca_context *, unsigned, ...);

    bool tried_ = false;
    QLibrary library_;
    ca_context *context_ = nullptr;
    Create create_ = nullptr;
    Variadic changeProps_ = nullptr;
    Destroy destroy_ = nullptr;
    PlayFn play_ = nullptr;
};

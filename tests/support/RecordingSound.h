// SPDX-License-Identifier: MIT
#pragma once
#include "platform/Sound.h"

#include <QList>

#include <functional>

// Records what would have sounded, in order, and sounds nothing.
class RecordingSound : public Sound {
public:
    struct Call {
        enum Kind { Beep, MessageBeep } kind;
        unsigned frequency = 0; // Beep
        unsigned duration = 0;  // Beep
        unsigned type = 0;      // MessageBeep
        bool operator==(const Call &o) const
        {
            return kind == o.kind && frequency == o.frequency && duration == o.duration && type == o.type;
        }
    };

    void Beep(unsigned frequency, unsigned duration) override
    {
        calls.append({Call::Beep, frequency, duration, 0});
        if (whilePlaying)
            whilePlaying();
    }
    void MessageBeep(unsigned type) override { calls.append({Call::MessageBeep, 0, 0, type}); }
    void prepare() override { ++preparations; }

    int messageBeeps() const
    {
        int n = 0;
        for (const Call &c : calls)
            n += c.kind == Call::MessageBeep;
        return n;
    }
    QList<Call> beeps() const
    {
        QList<Call> out;
        for (const Call &c : calls)
            if (c.kind == Call::Beep)
                out.append(c);
        return out;
    }

    QList<Call> calls;
    int preparations = 0;
    // What happens while a tone sounds (the user closes the window, say).
    std::function<void()> whilePlaying;
};

// SPDX-License-Identifier: MIT
#pragma once
#include "platform/Sound.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>

// Records what would have sounded, in order, and sounds nothing. A tick's
// tones "end" at once, one after the other, unless `holdEnd` is set: then
// what comes after them waits for endTones(), as it waits for a real
// speaker's last tone. With `whilePlaying` set the tones sound once the
// tick has returned, as a real speaker's do, so what the user does during
// one meets the window as the whole tick left it.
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

    void play(const std::vector<Tone> &tones, std::function<void()> then) override
    {
        ++plays;
        stopped_ = false;
        if (whilePlaying)
            QTimer::singleShot(0, &context_, [this, tones, then] { sound(tones, then); });
        else
            sound(tones, std::move(then));
    }
    void stop() override
    {
        stopped_ = true;
        then_ = nullptr;
    }
    void MessageBeep(unsigned type) override { calls.append({Call::MessageBeep, 0, 0, type}); }
    void prepare() override { ++preparations; }

    // The held tones end: what the tick does after them runs now.
    void endTones()
    {
        if (std::function<void()> then = std::exchange(then_, nullptr))
            then();
    }
    bool tonesSounding() const { return bool(then_); }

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
    int plays = 0;
    bool holdEnd = false;
    // What happens while a tone sounds (the user closes the window, say).
    std::function<void()> whilePlaying;

private:
    void sound(const std::vector<Tone> &tones, std::function<void()> then)
    {
        for (const Tone &tone : tones) {
            if (stopped_)
                return;
            calls.append({Call::Beep, tone.frequency, tone.duration, 0});
            if (whilePlaying)
                whilePlaying();
        }
        if (stopped_)
            return;
        if (holdEnd)
            then_ = std::move(then);
        else if (then)
            then();
    }
    QObject context_;
    std::function<void()> then_;
    bool stopped_ = false;
};

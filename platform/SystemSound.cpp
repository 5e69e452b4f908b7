// SPDX-License-Identifier: MIT
#include "platform/SystemSound.h"

#include "platform/DrawnWait.h"
#include "logic/ToneSynth.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <thread>
#include <utility>

namespace {

// How much longer than its length a tone may take to be heard (the
// device's buffer drains after the last write) before the device counts as
// not responding.
constexpr std::chrono::milliseconds slack(250);

bool sleepSlice(std::chrono::milliseconds slice)
{
    std::this_thread::sleep_for(slice);
    return false;
}

} // namespace

SystemSound::SystemSound()
{
    // A piped device whose reader went away must fail the write, which ends
    // in silence, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

void SystemSound::prepare() { speaker_.open(); }

void SystemSound::Beep(unsigned frequency, unsigned duration)
{
    using namespace std::chrono;
    if (duration == 0)
        return;
    const auto end = steady_clock::now() + milliseconds(duration);
    reportMuteOnce(play(synthesizeTone(frequency, duration, AlsaSpeaker::sampleRate), end + slack));
    // Without a device (none when opened, failed since, or stuck) the tone
    // still takes its time, so the ringing keeps its rhythm; so it does on a
    // device that takes samples faster than it plays them. The device is not
    // opened again: a retry could stall on a broken sound server; one
    // plugged in later is heard from the next start.
    waitDrawn(sleepSlice, end);
}

// Hands the tone to the device and waits, the windows still drawn, until it
// has been heard. Returns why the device is silent; empty while it plays.
std::string SystemSound::play(std::vector<int16_t> tone, std::chrono::steady_clock::time_point deadline)
{
    if (speaker_.start(std::move(tone)) &&
        !waitDrawn([this](std::chrono::milliseconds slice) { return speaker_.waitPlayed(slice); }, deadline))
        return "o dispositivo não responde";
    return speaker_.problem();
}

// The user hears of a silent device once, not at every tone.
void SystemSound::reportMuteOnce(const std::string &why)
{
    if (toldMute_ || why.empty())
        return;
    toldMute_ = true;
    std::fprintf(stderr, "ponto: nenhum dispositivo de som disponível (%s): os toques ficam mudos\n", why.c_str());
}

void SystemSound::MessageBeep(unsigned /*type*/)
{
    // Every type is the theme's bell: the one sound a desktop always has.
    // The theme plays in the background, so this returns at once.
    if (theme_.play("bell", "Som padrão do sistema"))
        return;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

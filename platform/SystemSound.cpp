#include "platform/SystemSound.h"

#include "platform/DrawnWait.h"
#include "platform/ToneSynth.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

// How much longer than its length a tone may take to be heard (the
// device's buffer drains after the last write) before the device counts as
// not responding.
constexpr std::chrono::milliseconds Slack(250);

bool Sleep(std::chrono::milliseconds slice)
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

void SystemSound::Preparar() { speaker_.Open(); }

void SystemSound::Beep(unsigned frequency, unsigned duration)
{
    using namespace std::chrono;
    const auto end = steady_clock::now() + milliseconds(duration);
    if (duration == 0)
        return;
    if (speaker_.Start(SynthesizeTone(frequency, duration, Rate)) &&
        !waitDrawn([this](milliseconds slice) { return speaker_.WaitPlayed(slice); }, end + Slack))
        TellMute("o dispositivo não responde");
    // Without a device (none when opened, failed since, or stuck) the tone
    // still takes its time, so the ringing keeps its rhythm; so it does on a
    // device that takes samples faster than it plays them. The device is not
    // opened again: a retry could stall on a broken sound server; one
    // plugged in later is heard from the next start.
    TellMute(speaker_.Problem());
    waitDrawn(Sleep, end);
}

void SystemSound::TellMute(const std::string &why)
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
    if (theme_.Play("bell", "Som padrão do sistema"))
        return;
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

#include "platform/FontWarmUp.h"

#include <QtGlobal>

#include <fontconfig/fontconfig.h>

#include <clocale>
#include <thread>

namespace {

// Joined at the latest at exit, so a program that never looked at a font
// still ends cleanly.
struct WarmUp {
    std::thread thread;
    ~WarmUp() { finish(); }
    void finish()
    {
        if (thread.joinable())
            thread.join();
    }
};

WarmUp &instance()
{
    static WarmUp warmUp;
    return warmUp;
}

} // namespace

void startFontWarmUp()
{
    // Qt takes a launcher's startup id out of the environment while it
    // connects to the display; fontconfig must not be reading it meanwhile.
    // With one there, the fonts load later, as they would anyway.
    if (qEnvironmentVariableIsSet("DESKTOP_STARTUP_ID") || qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"))
        return;
    // The application object sets the user's locale as it starts; set here
    // first, it no longer changes under fontconfig reading numbers.
    std::setlocale(LC_ALL, "");
    WarmUp &warmUp = instance();
    if (!warmUp.thread.joinable())
        warmUp.thread = std::thread([] { FcInit(); });
}

void finishFontWarmUp() { instance().finish(); }

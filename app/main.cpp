#include "app/Alarm1.h"
#include "app/storage/ArquivoHora.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DisplaySession.h"
#include "platform/FontWarmUp.h"
#include "platform/PixmapCache.h"
#include "platform/SystemSound.h"

int main(int argc, char *argv[])
{
    PreferX11OnWayland();
    AvoidSharedMemoryRepaints();
    StartFontWarmUp();
    Application application(argc, argv);
    DrawWithoutPixmapCache();
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.ponto.Ponto"));
    SystemClock clock;
    SystemSound sound;
    TovF_Principal window(clock, sound, CaminhoArquivoHora());
    window.show();
    return application.exec();
}

#include "app/Alarm1.h"
#include "app/storage/ArquivoHora.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/DisplaySession.h"
#include "platform/SystemSound.h"

#include <QTimer>

int main(int argc, char *argv[])
{
    PreferX11OnWayland();
    AvoidSharedMemoryRepaints();
    Application application(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.ponto.Ponto"));
    SystemClock clock;
    SystemSound sound;
    TovF_Principal window(clock, sound, CaminhoArquivoHora());
    window.show();
    // The speaker opens while the window manager puts the window up: the
    // first frame need not wait for it, the alarm's first tone must not.
    QTimer::singleShot(0, [&sound] { sound.Abrir(); });
    return application.exec();
}

#include "app/Alarm1.h"
#include "app/storage/ArquivoHora.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/SystemSound.h"

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    SystemClock clock;
    SystemSound sound;
    TovF_Principal window(clock, sound, CaminhoArquivoHora());
    window.show();
    return application.exec();
}

#include "app/Alarm1.h"
#include "app/storage/ArquivoHora.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/InstanceGuard.h"
#include "platform/SystemSound.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    Application application(argc, argv);
    // One copy per user: a second start brings the running window forward
    // and ends here, before it shows anything.
    InstanceGuard guard(userRuntimeFolder());
    const InstanceGuard::Claim claim = guard.claim();
    if (!guard.problem().isEmpty())
        std::fprintf(stderr, "ponto: %s\n", guard.problem().toUtf8().constData());
    if (claim == InstanceGuard::Claim::Forwarded)
        return 0;
    if (claim == InstanceGuard::Claim::Unanswered)
        return 1;
    SystemClock clock;
    SystemSound sound;
    TovF_Principal window(clock, sound, departureFilePath());
    QObject::connect(&guard, &InstanceGuard::comeForwardRequested, &window, &TovF_Principal::comeForward);
    window.show();
    return application.exec();
}

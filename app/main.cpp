// SPDX-License-Identifier: MIT
// The program: create the application, hand over to a running copy, make the
// window (it shows itself), run.
#include "app/Alarm1.h"
#include "storage/ArquivoHora.h"
#include "app/Application.h"
#include "platform/Clock.h"
#include "platform/InstanceGuard.h"
#include "platform/QtWarnings.h"
#include "platform/SystemSound.h"

#include <cstdio>
#include <optional>

namespace {

// One copy per user and display: a second start asks the running window to
// come forward and ends with the status returned here, before it shows
// anything.
std::optional<int> handOverToRunningCopy(InstanceGuard &guard)
{
    const InstanceGuard::Claim claim = guard.claim();
    if (!guard.problem().isEmpty())
        std::fprintf(stderr, "ponto: %s\n", guard.problem().toUtf8().constData());
    if (claim == InstanceGuard::Claim::Forwarded)
        return 0;
    if (claim == InstanceGuard::Claim::Unanswered)
        return 1;
    return std::nullopt;
}

} // namespace

int main(int, char *argv[])
{
    holdBackRuntimeFolderWarnings();
    // The program takes no command line: Qt would read its own options from
    // it (-reverse, -style, -platform, -geometry). What Qt reads from the
    // environment still counts.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    Application application(qtArgc, qtArgv);
    InstanceGuard guard(QDBusConnection::sessionBus(), instanceBusName(qEnvironmentVariable("DISPLAY")));
    if (const std::optional<int> status = handOverToRunningCopy(guard))
        return *status;

    SystemClock clock;
    SystemSound sound;
    TovF_Principal window(clock, sound, departureFilePath());
    QObject::connect(&guard, &InstanceGuard::comeForwardRequested, &window, &TovF_Principal::comeForward);
    return application.exec();
}

// SPDX-License-Identifier: MIT
// The program: create the application, hand over to a running copy, make the
// window (it shows itself), run.
#include "app/Alarm1.h"
#include "storage/ArquivoHora.h"
#include "app/Application.h"
#include "platform/Clock.h"
#include "platform/InstanceGuard.h"
#include "platform/QtWarnings.h"
#include "platform/SwayIpc.h"
#include "platform/SystemSound.h"

#include <QLoggingCategory>

#include <cstdio>
#include <optional>
#include <unistd.h>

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

// Qt ends a start with no display it can open in an abort (qFatal, status
// 134) with a message in English. Installed only while the application object
// is built, where a fatal message can only be that failure: it must never
// meet a fatal message of the running program, which keeps Qt's own ending.
QtMessageHandler qtMessages = nullptr;
void needGraphicalSession(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        qtMessages(type, context, message);
        return;
    }
    std::fputs("ponto: nenhuma tela disponível: o Ponto Eletrônico precisa de uma sessão gráfica "
               "(X11 ou Wayland).\n",
               stderr);
    _exit(1);
}

} // namespace

int main(int, char *argv[])
{
    holdBackRuntimeFolderWarnings();
    // Plugins Qt loads into the program print their debugging lines unless
    // told not to (qt6ct 0.10 on Debian 13, a platform theme users pick: a
    // line each time Qt asks it for a palette). The program has none of its
    // own. What a developer asks for in QT_LOGGING_RULES or QT_LOGGING_CONF
    // still wins: Qt ranks those above the program's rules.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    // The program takes no command line: Qt would read its own options from
    // it (-reverse, -style, -platform, -geometry). What Qt reads from the
    // environment still counts.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    qtMessages = qInstallMessageHandler(needGraphicalSession);
    Application application(qtArgc, qtArgv);
    qInstallMessageHandler(qtMessages);
    InstanceGuard guard(QDBusConnection::sessionBus(), instanceBusName(qEnvironmentVariable("DISPLAY")));
    if (const std::optional<int> status = handOverToRunningCopy(guard))
        return *status;

    SystemClock clock;
    SystemSound sound;
    // Under sway, its own IPC brings the window where X11 cannot.
    SwayIpc sway(qgetenv("SWAYSOCK"));
    TovF_Principal window(clock, sound, departureFilePath(), &sway);
    QObject::connect(&guard, &InstanceGuard::comeForwardRequested, &window, &TovF_Principal::comeForward);
    return application.exec();
}

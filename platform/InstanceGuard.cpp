// SPDX-License-Identifier: MIT
#include "platform/InstanceGuard.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>

namespace {

const QString objectPath = QStringLiteral("/io/github/ponto/Ponto");
const QString interfaceName = QStringLiteral("io.github.ponto.Ponto");

const QString unchecked = QStringLiteral(": não é possível saber se o Ponto Eletrônico já está aberto, esta cópia "
                                         "segue sem verificar");

} // namespace

QString instanceBusName(const QString &display)
{
    // host:number.screen; the screen goes, and what a name element may not
    // hold becomes '_'.
    QString server = display;
    const qsizetype colon = server.lastIndexOf(QLatin1Char(':'));
    const qsizetype dot = server.indexOf(QLatin1Char('.'), colon + 1);
    if (colon >= 0 && dot > colon)
        server.truncate(dot);
    QString element = QStringLiteral("x");
    for (const QChar c : server)
        element += c.isLetterOrNumber() && c.unicode() < 128 ? c : QLatin1Char('_');
    return interfaceName + QLatin1Char('.') + element;
}

InstanceGuard::InstanceGuard(QDBusConnection bus, QString name, QObject *parent)
    : QObject(parent), bus_(std::move(bus)), name_(std::move(name))
{
}

InstanceGuard::~InstanceGuard()
{
    if (!owner_)
        return;
    bus_.interface()->unregisterService(name_);
    bus_.unregisterObject(objectPath);
}

InstanceGuard::Claim InstanceGuard::claim(int answerMs)
{
    problem_.clear();
    if (!bus_.isConnected()) {
        problem_ = QStringLiteral("não há barramento de sessão (D-Bus)") + unchecked;
        return Claim::Unguarded;
    }
    // The object before the name: a later copy calls it as soon as the
    // name is seen owned.
    if (!bus_.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots)) {
        problem_ = QStringLiteral("o caminho %1 já está em uso nesta conexão ao barramento").arg(objectPath) + unchecked;
        return Claim::Unguarded;
    }
    const QDeadlineTimer deadline(answerMs);
    for (;;) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> owned = bus_.interface()->registerService(
            name_, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (!owned.isValid()) {
            bus_.unregisterObject(objectPath);
            problem_ = QStringLiteral("o barramento de sessão não concedeu o nome %1").arg(name_) + unchecked;
            return Claim::Unguarded;
        }
        if (owned.value() == QDBusConnectionInterface::ServiceRegistered) {
            owner_ = true;
            return Claim::First;
        }
        // Bounded: a copy that hangs costs the wait, not the bus library's
        // 25 s.
        const QDBusMessage answer =
            bus_.call(QDBusMessage::createMethodCall(name_, objectPath, interfaceName, QStringLiteral("ComeForward")),
                      QDBus::Block, int(qMax<qint64>(1, deadline.remainingTime())));
        if (answer.type() == QDBusMessage::ReplyMessage) {
            bus_.unregisterObject(objectPath);
            return Claim::Forwarded;
        }
        // The copy that owned the name may have ended in between, and the
        // name be this one's now; one that hangs has used up the wait.
        if (deadline.hasExpired())
            break;
        QThread::msleep(20);
    }
    bus_.unregisterObject(objectPath);
    problem_ = QStringLiteral("o Ponto Eletrônico já está aberto, mas não atendeu ao pedido para vir à frente");
    return Claim::Unanswered;
}

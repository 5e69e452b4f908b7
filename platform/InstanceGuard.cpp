// SPDX-License-Identifier: MIT
#include "platform/InstanceGuard.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {

const char ComeForward[] = "raise\n";

// Holds back what Qt prints while it is alive. Qt explains a refused runtime
// folder, a stale lock it removes and the like in English lines of its own;
// the program reports the outcome itself, once, in Portuguese.
class QtMessagesHeld {
public:
    QtMessagesHeld() : previous_(qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {})) {}
    ~QtMessagesHeld() { qInstallMessageHandler(previous_); }
    QtMessagesHeld(const QtMessagesHeld &) = delete;
    QtMessagesHeld &operator=(const QtMessagesHeld &) = delete;

private:
    QtMessageHandler previous_;
};

QString SocketErrorText(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("sem permissão");
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("o nome já está em uso");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("caminho inválido ou longo demais");
    default:
        return QStringLiteral("erro %1").arg(int(error));
    }
}

} // namespace

QString userRuntimeFolder()
{
    const QtMessagesHeld held;
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

InstanceGuard::InstanceGuard(QString folder, QObject *parent) : QObject(parent), folder_(std::move(folder)) {}

// The socket goes before the lock: once the lock is free a new copy may put
// its own socket at the same path, which closing ours would remove.
InstanceGuard::~InstanceGuard()
{
    delete server_;
    lock_.reset();
}

QString InstanceGuard::lockPath() const { return folder_ + QStringLiteral("/ponto.lock"); }

QString InstanceGuard::socketPath() const { return folder_ + QStringLiteral("/ponto.socket"); }

InstanceGuard::Claim InstanceGuard::claim(int answerMs)
{
    const QtMessagesHeld held;
    problem_.clear();
    if (folder_.isEmpty()) {
        problem_ = QStringLiteral("não há pasta de execução do usuário: não é possível saber se o Ponto Eletrônico já "
                                  "está aberto, esta cópia segue sem verificar");
        return Claim::Unguarded;
    }
    lock_ = std::make_unique<QLockFile>(lockPath());
    // Stale only when its process is gone, however old: a copy may run for
    // weeks, and under a faked clock the file's age means nothing.
    lock_->setStaleLockTime(0);
    const QDeadlineTimer deadline(answerMs);
    for (;;) {
        // Takes over a lock whose process is gone (killed, crashed).
        if (lock_->tryLock(0)) {
            listen();
            return Claim::First;
        }
        if (lock_->error() != QLockFile::LockFailedError) {
            problem_ = folderProblem();
            lock_.reset();
            return Claim::Unguarded;
        }
        // A copy started at the same moment may hold the lock and not be
        // listening yet: asked again until it is, or until it is gone.
        if (askToComeForward())
            return Claim::Forwarded;
        if (deadline.hasExpired()) {
            problem_ = QStringLiteral("o Ponto Eletrônico já está aberto, mas não atendeu ao pedido para vir à frente");
            lock_.reset();
            return Claim::Unanswered;
        }
        QThread::msleep(20);
    }
}

QString InstanceGuard::folderProblem() const
{
    const QFileInfo info(folder_);
    QString why;
    if (!info.exists())
        why = QStringLiteral("não existe");
    else if (!info.isDir())
        why = QStringLiteral("não é uma pasta");
    else if (lock_->error() == QLockFile::PermissionError || !info.isWritable())
        why = QStringLiteral("não permite escrita");
    else
        why = QStringLiteral("recusou o arquivo de trava");
    return QStringLiteral("a pasta de execução \"%1\" %2: não é possível saber se o Ponto Eletrônico já está aberto, "
                          "esta cópia segue sem verificar")
        .arg(folder_, why);
}

bool InstanceGuard::listen()
{
    server_ = new QLocalServer(this);
    // Only this user may connect: another user's program cannot call this
    // window forward.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // With the lock held, a socket there is one a killed copy left behind.
    QLocalServer::removeServer(socketPath());
    if (!server_->listen(socketPath())) {
        problem_ = QStringLiteral("o canal \"%1\" não abriu (%2): outra cópia iniciada não poderá trazer esta à frente")
                       .arg(socketPath(), SocketErrorText(server_->serverError()));
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            const auto read = [this, socket] {
                if (!socket->canReadLine())
                    return;
                if (socket->readLine(64) == ComeForward)
                    emit comeForwardRequested();
                socket->disconnectFromServer();
            };
            connect(socket, &QLocalSocket::readyRead, this, read);
            read(); // it may have come with the connection
        }
    });
    return true;
}

bool InstanceGuard::askToComeForward()
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(ComeForward);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(1000))
            return false;
    socket.disconnectFromServer();
    return true;
}

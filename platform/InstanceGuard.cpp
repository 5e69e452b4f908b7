// SPDX-License-Identifier: MIT
#include "platform/InstanceGuard.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char comeForwardLine[] = "raise\n";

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

// A socket path must fit in sockaddr_un, NUL included.
bool socketAddress(const QString &path, sockaddr_un &address)
{
    const QByteArray bytes = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (bytes.isEmpty() || size_t(bytes.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return true;
}

QString socketErrorText(int code)
{
    switch (code) {
    case EACCES:
    case EPERM:
        return QStringLiteral("sem permissão");
    case EADDRINUSE:
        return QStringLiteral("o nome já está em uso");
    case ENAMETOOLONG:
        return QStringLiteral("caminho inválido ou longo demais");
    default:
        return QStringLiteral("erro %1").arg(code);
    }
}

bool sameUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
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
    if (listener_ >= 0) {
        delete notifier_;
        ::close(listener_);
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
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

// A plain local socket rather than Qt's network module: that module brings
// Kerberos, libproxy and seven more libraries into every start. Measured:
// 1.6 MiB less peak memory.
bool InstanceGuard::listen()
{
    sockaddr_un address;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int code = ENAMETOOLONG;
    if (fd >= 0 && socketAddress(socketPath(), address)) {
        // With the lock held, a socket there is one a killed copy left behind.
        ::unlink(address.sun_path);
        // Only this user may connect: another user's program cannot call
        // this window forward (the peer's id is checked as well, below).
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
            ::chmod(address.sun_path, S_IRUSR | S_IWUSR) == 0 && ::listen(fd, 8) == 0) {
            listener_ = fd;
            notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
            connect(notifier_, &QSocketNotifier::activated, this, &InstanceGuard::acceptRequests);
            return true;
        }
        code = errno;
    } else if (fd < 0) {
        code = errno;
    }
    if (fd >= 0)
        ::close(fd);
    problem_ = QStringLiteral("o canal \"%1\" não abriu (%2): outra cópia iniciada não poderá trazer esta à frente")
                   .arg(socketPath(), socketErrorText(code));
    return false;
}

void InstanceGuard::acceptRequests()
{
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        if (!sameUser(fd)) {
            ::close(fd);
            continue;
        }
        // The request is one short line; it may come after the connection.
        auto *request = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        auto line = std::make_shared<QByteArray>();
        connect(request, &QSocketNotifier::activated, this, [this, request, fd, line] {
            char buffer[64];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                return;
            if (got > 0)
                line->append(buffer, got);
            if (got > 0 && !line->contains('\n') && line->size() < 64)
                return;
            if (line->startsWith(comeForwardLine))
                emit comeForwardRequested();
            request->setEnabled(false);
            request->deleteLater();
            ::close(fd);
        });
    }
}

bool InstanceGuard::askToComeForward()
{
    sockaddr_un address;
    if (!socketAddress(socketPath(), address))
        return false;
    // Non-blocking: a local connection is made or refused at once, and a full
    // queue of starts waiting to be accepted is tried again by the caller.
    // The line fits in the socket's buffer: the write does not wait either.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const qsizetype length = qsizetype(std::strlen(comeForwardLine));
    const bool sent = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
                      ::write(fd, comeForwardLine, size_t(length)) == length;
    ::close(fd);
    return sent;
}

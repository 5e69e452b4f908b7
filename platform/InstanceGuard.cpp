// SPDX-License-Identifier: MIT
#include "platform/InstanceGuard.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char comeForwardLine[] = "raise\n";

// What the socket may hold: a later start sends its line as soon as it is
// connected, so a connection that has sent none within this time is no start
// of this program. The oldest waiting one goes to make room for a new one.
constexpr std::size_t maxWaiting = 4;
constexpr int lineWaitMs = 1500;
// How long the socket rests when the system refuses it a descriptor.
constexpr int restMs = 250;

int openReserve() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

bool sameFile(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Holds back what Qt prints while it is alive. Qt explains a refused runtime
// folder in English lines of its own; the program reports the outcome
// itself, once, in Portuguese.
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

// A connection that may still send its line.
class InstanceGuard::Request : public QObject {
public:
    Request(int fd, QObject *parent) : QObject(parent), fd(fd), notifier(fd, QSocketNotifier::Read) {}
    ~Request() override { close(); }
    void close()
    {
        notifier.setEnabled(false);
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    int fd;
    QSocketNotifier notifier;
    QByteArray line;
};

// The socket goes before the lock: once the lock is free a new copy may put
// its own socket at the same path, which closing ours would remove.
InstanceGuard::~InstanceGuard()
{
    if (listener_ >= 0) {
        delete notifier_;
        ::close(listener_);
        ::unlink(QFile::encodeName(socketPath()).constData());
    }
    for (Request *request : requests_)
        delete request;
    if (reserve_ >= 0)
        ::close(reserve_);
    if (lock_ >= 0) {
        // Removed only while the name is still this lock's, so that nothing
        // is left behind; a start that opened it just before locks it after
        // us, finds it gone from the name and tries again.
        const QByteArray path = QFile::encodeName(lockPath());
        struct stat held {}, named {};
        if (::fstat(lock_, &held) == 0 && ::lstat(path.constData(), &named) == 0 && sameFile(held, named))
            ::unlink(path.constData());
        ::close(lock_);
    }
}

QString InstanceGuard::lockPath() const { return folder_ + QStringLiteral("/ponto.lock"); }

QString InstanceGuard::socketPath() const { return folder_ + QStringLiteral("/ponto.socket"); }

InstanceGuard::Claim InstanceGuard::claim(int answerMs)
{
    problem_.clear();
    if (folder_.isEmpty()) {
        problem_ = QStringLiteral("não há pasta de execução do usuário: não é possível saber se o Ponto Eletrônico já "
                                  "está aberto, esta cópia segue sem verificar");
        return Claim::Unguarded;
    }
    const QDeadlineTimer deadline(answerMs);
    for (;;) {
        switch (tryLock()) {
        case Locked::Yes:
            listen();
            return Claim::First;
        case Locked::Refused:
            return Claim::Unguarded;
        case Locked::Held:
            // A copy started at the same moment may hold the lock and not be
            // listening yet: asked again until it is, or until it is gone.
            if (askToComeForward())
                return Claim::Forwarded;
            break;
        }
        if (deadline.hasExpired()) {
            problem_ = QStringLiteral("o Ponto Eletrônico já está aberto, mas não atendeu ao pedido para vir à frente");
            return Claim::Unanswered;
        }
        QThread::msleep(20);
    }
}

namespace {

// Makes the lock's name usable again when what is there cannot hold a lock:
// a link (never followed), a file this user may not open, a pipe, a socket,
// a device is removed. Copies starting together all find the same one; under
// the folder's own lock (held only for this) one of them removes it, and the
// others, looking again, find the lock file that copy has made meanwhile and
// leave it. False when the name cannot be made usable: a folder there, or an
// entry that cannot be removed.
bool clearName(const QString &folder, const QByteArray &path)
{
    const int folderFd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0)
        ::flock(folderFd, LOCK_EX);
    bool usable = false;
    struct stat entry {};
    if (::lstat(path.constData(), &entry) != 0) {
        usable = errno == ENOENT; // gone already, or not made yet
    } else if (!S_ISDIR(entry.st_mode)) {
        bool stray = S_ISLNK(entry.st_mode) || !S_ISREG(entry.st_mode);
        if (!stray) {
            const int fd = ::open(path.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
            stray = fd < 0 && errno != ENOENT;
            if (fd >= 0)
                ::close(fd);
        }
        usable = !stray || ::unlink(path.constData()) == 0;
    }
    if (folderFd >= 0)
        ::close(folderFd);
    return usable;
}

} // namespace

// The lock is the kernel's lock on the open file, held for the life of the
// process and dropped by the kernel when it ends, however it ends: what the
// file says, who wrote it and when do not matter, and no lock is ever
// "stale". The name is opened without following a link, so what a link
// planted there points to is never opened, let alone written.
InstanceGuard::Locked InstanceGuard::tryLock()
{
    const QByteArray path = QFile::encodeName(lockPath());
    int code = EAGAIN;
    // Each round follows a change of the name by another start or copy.
    for (int round = 0; round < 16; ++round) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                              S_IRUSR | S_IWUSR);
        struct stat opened {};
        if (fd < 0 || ::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            code = fd < 0 ? errno : EINVAL;
            if (fd >= 0)
                ::close(fd);
            // No folder there, or a folder at the name: nothing to clear.
            if (code == ENOENT || code == ENOTDIR || code == EISDIR || !clearName(folder_, path))
                break;
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            code = errno;
            ::close(fd);
            if (code == EWOULDBLOCK)
                return Locked::Held;
            if (code == EINTR)
                continue;
            break;
        }
        // The copy that held it may have removed it from the name as it
        // ended, after this start had opened it: locked, but no longer the
        // lock the next start finds.
        struct stat named {};
        if (::lstat(path.constData(), &named) == 0 && sameFile(opened, named)) {
            lock_ = fd;
            return Locked::Yes;
        }
        ::close(fd);
    }
    problem_ = folderProblem(code);
    return Locked::Refused;
}

QString InstanceGuard::folderProblem(int code) const
{
    const QFileInfo info(folder_);
    QString why;
    if (!info.exists())
        why = QStringLiteral("não existe");
    else if (!info.isDir())
        why = QStringLiteral("não é uma pasta");
    else if (code == EACCES || code == EPERM || code == EROFS || !info.isWritable())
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
            reserve_ = openReserve();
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

// Takes every waiting connection. The notifier fires for as long as one
// waits, so an accept that fails must never leave it waiting with the
// notifier on: the loop would wake again at once, for ever.
void InstanceGuard::acceptRequests()
{
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            take(fd);
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EMFILE || errno == ENFILE) {
            const Reserved outcome = acceptWithReserve();
            if (outcome == Reserved::Took)
                continue;
            if (outcome == Reserved::NoneWaiting)
                return;
        }
        // Short of memory, or no descriptor even with the reserve given up.
        pauseAccepting();
        return;
    }
}

// With no descriptor left in the process, the reserve is given up for one
// connection, which is answered with what it has already sent and closed.
InstanceGuard::Reserved InstanceGuard::acceptWithReserve()
{
    if (reserve_ < 0)
        return Reserved::Failed;
    ::close(reserve_);
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    const int code = errno;
    bool asked = false;
    if (fd >= 0) {
        char buffer[sizeof comeForwardLine];
        asked = sameUser(fd) && ::read(fd, buffer, sizeof buffer) >= ssize_t(std::strlen(comeForwardLine)) &&
                std::memcmp(buffer, comeForwardLine, std::strlen(comeForwardLine)) == 0;
        ::close(fd);
    }
    reserve_ = openReserve();
    if (asked)
        emit comeForwardRequested();
    if (reserve_ < 0)
        return Reserved::Failed;
    if (fd >= 0)
        return Reserved::Took;
    return code == EAGAIN || code == EWOULDBLOCK ? Reserved::NoneWaiting : Reserved::Failed;
}

void InstanceGuard::pauseAccepting()
{
    if (!notifier_->isEnabled())
        return;
    notifier_->setEnabled(false);
    QTimer::singleShot(restMs, this, [this] {
        if (reserve_ < 0)
            reserve_ = openReserve();
        notifier_->setEnabled(true);
    });
}

// The request is one short line; it may come after the connection, and most
// often is there already.
void InstanceGuard::take(int fd)
{
    if (!sameUser(fd)) {
        ::close(fd);
        return;
    }
    auto *request = new Request(fd, this);
    requests_.push_back(request);
    if (requests_.size() > maxWaiting)
        end(requests_.front());
    const auto read = [this, request] {
        char buffer[64];
        const ssize_t got = ::read(request->fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (got > 0)
            request->line.append(buffer, got);
        if (got > 0 && !request->line.contains('\n') && request->line.size() < 64)
            return;
        const bool asked = request->line.startsWith(comeForwardLine);
        end(request);
        if (asked)
            emit comeForwardRequested();
    };
    connect(&request->notifier, &QSocketNotifier::activated, request, read);
    QTimer::singleShot(lineWaitMs, request, [this, request] { end(request); });
    read();
}

// Closes the connection at once; the object goes once its notifier is done.
void InstanceGuard::end(Request *request)
{
    const auto found = std::find(requests_.begin(), requests_.end(), request);
    if (found == requests_.end())
        return;
    requests_.erase(found);
    request->close();
    request->deleteLater();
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

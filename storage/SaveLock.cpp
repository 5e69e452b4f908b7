// SPDX-License-Identifier: MIT
#include "storage/SaveLock.h"

#include "storage/FileErrors.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int waitMs = 50;

// A folder only this user may enter or change, and no link to one (whoever
// may write beside the link could point it elsewhere).
bool isPrivateFolder(const QByteArray &folder)
{
    struct stat st {};
    return folder.startsWith('/') && ::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::geteuid() && (st.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

// The user's name as Qt spells its fallback folder: the login name, or the
// number where the password database has none.
QByteArray userName()
{
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry {};
    passwd *found = nullptr;
    while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return found && found->pw_name ? QByteArray(found->pw_name) : QByteArray::number(::geteuid());
}

QByteArray privateFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return runtime;
    const QByteArray fallback = QFile::encodeName(QDir::tempPath()) + "/runtime-" + userName();
    ::mkdir(fallback.constData(), 0700);
    return isPrivateFolder(fallback) ? fallback : QByteArray();
}

} // namespace

QByteArray SaveLock::path()
{
    const QByteArray folder = privateFolder();
    return folder.isEmpty() ? folder : folder + "/ponto-arqtxt.lock";
}

SaveLock::SaveLock(Mode mode, const QByteArray &file)
{
    const QByteArray lockFile = path();
    if (lockFile.isEmpty())
        return;
    fd_ = ::open(lockFile.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd_ < 0)
        return;
    const int how = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    const QDeadlineTimer deadline(waitMs);
    constexpr timespec pause{0, 1000000}; // 1 ms
    while (::flock(fd_, how) != 0) {
        const int code = errno;
        if (code == EINTR)
            continue;
        if (code != EWOULDBLOCK) { // a file system without locks: go on unlocked
            ::close(fd_);
            fd_ = -1;
            return;
        }
        if (deadline.hasExpired()) {
            ::close(fd_);
            fd_ = -1;
            raiseFileError(EWOULDBLOCK, file);
        }
        ::nanosleep(&pause, nullptr);
    }
}

SaveLock::~SaveLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// SPDX-License-Identifier: MIT
// GravarHora and LerHora: the departure-time file written over itself and
// read back, each under the user's lock (SaveLock), on the path's own bytes.
#include "storage/ArquivoHora.h"

#include "storage/FileErrors.h"
#include "storage/SaveLock.h"
#include "storage/TrustedLinks.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <QScopeGuard>

namespace {

constexpr int maxChars = 10;
constexpr char ctrlZ = 0x1A;
// Nothing opened here may wait for a peer (a pipe) or become the terminal.
constexpr int openFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// The open file, closed on every way out.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile &) = delete;
    OpenFile &operator=(const OpenFile &) = delete;
    int fd() const { return fd_; }
    // The checked close.
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

// Looks at what the path leads to before it is opened: a pipe would wait for
// a writer, a device would act on being opened. Links are followed only where
// this user can trust them.
LinkEnd lookAt(const QByteArray &path)
{
    const LinkEnd end = followTrustedLinks(path);
    if (end.exists && !S_ISREG(end.st.st_mode))
        raiseNotRegularFile(path, end.st.st_mode);
    return end;
}

// Looked at again once open: something else may have been put at the path
// since it was looked at.
struct stat checkRegular(const OpenFile &file, const QByteArray &path)
{
    struct stat st {};
    checkFileStep(::fstat(file.fd(), &st) == 0, path);
    if (!S_ISREG(st.st_mode))
        raiseNotRegularFile(path, st.st_mode);
    return st;
}

// A size limit below the line's length would let the write put only the
// line's first bytes over the old one: refused before a byte changes, with
// the error the write gives when the limit's signal is ignored.
void checkSizeLimit(qsizetype size, const QByteArray &path)
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && rlim_t(size) > limit.rlim_cur)
        raiseFileError(EFBIG, path);
}

// The first line by the reading rule, in small reads: it costs the same
// however big the file is, and nothing after it is read.
QByteArray readFirstLine(const OpenFile &file, const QByteArray &path)
{
    char buffer[16];
    ssize_t length = 0;
    ssize_t pos = 0;
    const auto next = [&]() -> int { // -1 at the end of the file
        if (pos == length) {
            do
                length = ::read(file.fd(), buffer, sizeof buffer);
            while (length < 0 && errno == EINTR);
            checkFileStep(length >= 0, path);
            pos = 0;
            if (length == 0)
                return -1;
        }
        return static_cast<unsigned char>(buffer[pos++]);
    };
    QByteArray line;
    int c = next();
    while (line.size() < maxChars) {
        if (c == '\r') {
            c = next();
            if (c == '\n')
                break;
            continue; // a lone CR is dropped, the line goes on
        }
        if (c < 0 || c == '\n' || c == ctrlZ)
            break;
        line.append(char(c));
        c = next();
    }
    return line;
}

QByteArray passwordHome()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry {};
    passwd *found = nullptr;
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    return found && found->pw_dir ? QByteArray(found->pw_dir) : QByteArray();
}

} // namespace

FilePath departureFilePath()
{
    QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/'))
        home = passwordHome();
    if (!home.startsWith('/'))
        return {};
    if (!home.endsWith('/'))
        home += '/';
    return home + "ponto/arqtxt.doc";
}

// The file is opened as it is, or created, and the line written over its
// start before the rest is cut off: it keeps its inode and with it its owner,
// mode, links, access list and extended attributes. A line of at most 12
// bytes in the file's first block goes in one write, whole or not at all: a
// crash leaves the old line or the new one, at worst followed by old bytes
// that a read never reaches, and on a full disk the line fits in the block
// the old one holds or, where there was none, fails, and the file it made
// goes again.
void GravarHora(const FilePath &path, const QString &text)
{
    const QByteArray HoraSalva = text.left(maxChars).toLatin1() + "\r\n";
    const QByteArray &name = path.bytes();

    const SaveLock held(SaveLock::Mode::Exclusive, name);
    const LinkEnd end = lookAt(name);
    // The user's own mark is kept even by root, who may write anyway.
    if (end.exists && (end.st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        raiseReadOnlyFile(name);
    checkSizeLimit(HoraSalva.size(), name);

    // Opened as found, never through a link put at its end since; made anew
    // only where nothing is there yet.
    const int how = end.exists ? O_WRONLY | O_NOFOLLOW : O_WRONLY | O_CREAT | O_EXCL;
    OpenFile ArqTxt(::open(end.path.constData(), how | openFlags, 0666));
    if (ArqTxt.fd() < 0) {
        if (!end.exists && (errno == EACCES || errno == EPERM))
            raiseFolderError(errno, folderOf(name));
        raiseFileError(errno, name);
    }
    const struct stat opened = checkRegular(ArqTxt, name);
    // A file this save made and could not fill goes again: left empty, it
    // would restore as a blank time at the next start, with no word why.
    auto removeIfMade = qScopeGuard([&] {
        struct stat named {};
        if (!end.exists && ::lstat(end.path.constData(), &named) == 0 && named.st_dev == opened.st_dev
            && named.st_ino == opened.st_ino)
            ::unlink(end.path.constData());
    });

    ssize_t written;
    do
        written = ::pwrite(ArqTxt.fd(), HoraSalva.constData(), size_t(HoraSalva.size()), 0);
    while (written < 0 && errno == EINTR);
    checkFileStep(written >= 0, name);
    if (written != HoraSalva.size()) // a line this short goes whole or fails
        raiseFileError(EIO, name);
    // Cut only where there is more: a file system may refuse to set a file to
    // the size it has (vfat through FUSE does).
    if (opened.st_size > HoraSalva.size())
        checkFileStep(::ftruncate(ArqTxt.fd(), off_t(HoraSalva.size())) == 0, name);
    checkFileStep(::fsync(ArqTxt.fd()) == 0, name);
    checkFileStep(ArqTxt.close(), name);
    removeIfMade.dismiss();
}

void LerHora(const FilePath &path, const std::function<void(const QString &)> &handOver)
{
    const QByteArray &name = path.bytes();

    const SaveLock held(SaveLock::Mode::Shared, name);
    const LinkEnd end = lookAt(name);
    if (!end.exists)
        raiseFileError(ENOENT, name);
    OpenFile ArqTxt(::open(end.path.constData(), O_RDONLY | O_NOFOLLOW | openFlags));
    checkFileStep(ArqTxt.fd() >= 0, name);
    checkRegular(ArqTxt, name);

    const QString HoraSalva = QString::fromLatin1(readFirstLine(ArqTxt, name));
    handOver(HoraSalva);

    checkFileStep(ArqTxt.close(), name);
}

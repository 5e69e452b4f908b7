// SPDX-License-Identifier: MIT
#include "storage/ArquivoHora.h"

#include "storage/FileErrors.h"

#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int maxChars = 10;
constexpr char ctrlZ = 0x1A;
// As many links in a row as the system itself follows.
constexpr int maxLinks = 40;
// Nothing opened here may wait for a peer (a pipe) or become the terminal.
constexpr int openFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Closes a descriptor left open by a failed step; the checked close is close().
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor &&other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool close()
    {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

QByteArray nameOf(const QByteArray &path) { return path.mid(path.lastIndexOf('/') + 1); }

// The entry a path ends at once its last links are followed, looked at
// without opening it. The folder is held by an O_PATH descriptor, which needs
// no read right on it, and every later step goes through it.
struct Entry {
    QByteArray path;       // no link
    QByteArray reachedFrom; // the path given, when links led elsewhere
    Descriptor folder;
    QByteArray folderPath;
    QByteArray name;
    bool exists = false;
    struct stat st {};

    [[noreturn]] void refuseKind() const { raiseNotRegularFile(path, st.st_mode, reachedFrom); }
};

Entry findEntry(const QByteArray &given)
{
    if (given.isEmpty())
        raiseFileError(ENOENT, given);
    Entry entry;
    entry.path = given;
    for (int links = 0;; ++links) {
        entry.folderPath = folderOf(entry.path);
        entry.name = nameOf(entry.path);
        const int folder = ::open(entry.folderPath.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            raiseFolderError(errno, entry.folderPath);
        entry.folder = Descriptor(folder);
        if (::fstatat(folder, entry.name.constData(), &entry.st, AT_SYMLINK_NOFOLLOW) != 0) {
            checkFileStep(errno == ENOENT, entry.path);
            entry.exists = false;
            break;
        }
        entry.exists = true;
        if (!S_ISLNK(entry.st.st_mode))
            break;
        if (links == maxLinks)
            raiseFileError(ELOOP, given);
        std::vector<char> target(size_t(entry.st.st_size > 0 ? entry.st.st_size : PATH_MAX) + 1);
        const ssize_t length = ::readlinkat(folder, entry.name.constData(), target.data(), target.size());
        checkFileStep(length >= 0, entry.path);
        if (size_t(length) >= target.size()) // grew while being read
            raiseFileError(EAGAIN, entry.path);
        const QByteArray next(target.data(), length);
        entry.path = next.startsWith('/') ? next : entry.folderPath + '/' + next;
    }
    if (entry.path != given) {
        entry.reachedFrom = given;
        // Named in messages as the folder really is, without the link's "..".
        if (char *real = ::realpath(entry.folderPath.constData(), nullptr)) {
            entry.folderPath = real;
            std::free(real);
            entry.path = (entry.folderPath == "/" ? QByteArray() : entry.folderPath) + '/' + entry.name;
        }
    }
    return entry;
}

// Opens the file the entry found, checked again once open: something else
// may have been put there since it was looked at.
Descriptor openRegular(const Entry &entry, int access)
{
    Descriptor file(::openat(entry.folder.get(), entry.name.constData(), access | O_NOFOLLOW | openFlags));
    checkFileStep(file.get() >= 0, entry.path);
    struct stat st {};
    checkFileStep(::fstat(file.get(), &st) == 0, entry.path);
    if (!S_ISREG(st.st_mode))
        raiseNotRegularFile(entry.path, st.st_mode, entry.reachedFrom);
    return file;
}

bool anyWriteBit(mode_t mode) { return (mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0; }

void writeAll(int fd, const QByteArray &bytes, off_t offset, const QByteArray &path)
{
    const char *next = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, next, size_t(left), offset);
        if (written < 0 && errno == EINTR)
            continue;
        checkFileStep(written >= 0, path);
        if (written == 0)
            raiseFileError(EIO, path);
        next += written;
        offset += written;
        left -= written;
    }
}

void syncFile(Descriptor &file, const QByteArray &path)
{
    checkFileStep(::fsync(file.get()) == 0, path);
    checkFileStep(file.close(), path);
}

// The rename itself must reach the disk too. Some file systems cannot sync a
// folder (EINVAL), and a folder the user may write but not read cannot be
// opened for it: the file is in place all the same.
void syncFolder(const Entry &entry)
{
    const int fd = ::openat(entry.folder.get(), ".", O_RDONLY | O_DIRECTORY | openFlags);
    if (fd < 0 && errno == EACCES)
        return;
    checkFileStep(fd >= 0, entry.folderPath);
    Descriptor folder(fd);
    checkFileStep(::fsync(folder.get()) == 0 || errno == EINVAL, entry.folderPath);
    checkFileStep(folder.close(), entry.folderPath);
}

// A new copy is written under a name of its own, "." + name + "." + 8 random
// letters + ".tmp", so two running copies of the program never share one.
constexpr int randomLength = 8;

QByteArray copyName(const QByteArray &name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray random(randomLength, 'a');
    for (char &c : random)
        c = letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
    return '.' + name + '.' + random + ".tmp";
}

bool isCopyName(const QByteArray &candidate, const QByteArray &name)
{
    const QByteArray prefix = '.' + name + '.';
    return candidate.size() == prefix.size() + randomLength + 4 && candidate.startsWith(prefix)
        && candidate.endsWith(".tmp");
}

// A copy left by a crashed save: a regular file of ours with no other name,
// whose writer no longer holds its lock. Anything else of that name (a live
// save's copy, a link, a pipe, someone else's file) is left alone.
void removeStaleCopies(const Entry &entry)
{
    const int listFd = ::openat(entry.folder.get(), ".", O_RDONLY | O_DIRECTORY | openFlags);
    if (listFd < 0)
        return; // an unreadable folder keeps its leftovers; the save goes on
    DIR *listing = ::fdopendir(listFd);
    if (!listing) {
        ::close(listFd);
        return;
    }
    std::vector<QByteArray> names;
    while (const dirent *item = ::readdir(listing)) {
        const QByteArray candidate(item->d_name);
        if (isCopyName(candidate, entry.name))
            names.push_back(candidate);
    }
    ::closedir(listing);

    for (const QByteArray &candidate : names) {
        struct stat before {};
        if (::fstatat(entry.folder.get(), candidate.constData(), &before, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(before.st_mode) || before.st_nlink != 1 || before.st_uid != ::geteuid())
            continue;
        const Descriptor copy(::openat(entry.folder.get(), candidate.constData(), O_RDONLY | O_NOFOLLOW | openFlags));
        struct stat opened {};
        if (copy.get() < 0 || ::fstat(copy.get(), &opened) != 0 || opened.st_ino != before.st_ino
            || opened.st_dev != before.st_dev || ::flock(copy.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        struct stat now {};
        if (::fstatat(entry.folder.get(), candidate.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
            && now.st_ino == opened.st_ino && now.st_dev == opened.st_dev)
            ::unlinkat(entry.folder.get(), candidate.constData(), 0);
    }
}

// The new copy of the file, locked by this save from its creation to its
// rename so that no other copy of the program takes it for a leftover.
// Nameless (O_TMPFILE) where the file system allows it, so that a crash while
// it is written leaves nothing behind; otherwise created under a fresh name,
// exclusively, so that nothing planted at that name is ever written through.
class NewCopy {
public:
    explicit NewCopy(const Entry &entry) : entry_(entry)
    {
        const int fd = ::openat(entry.folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            fd_ = Descriptor(fd);
            checkFileStep(::flock(fd, LOCK_EX | LOCK_NB) == 0, entry.path);
            return;
        }
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            raiseCreateError(errno);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = copyName(entry.name);
            const int named = ::openat(entry.folder.get(), name.constData(),
                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | openFlags, 0666);
            if (named < 0 && errno == EEXIST)
                continue;
            if (named < 0)
                raiseCreateError(errno);
            Descriptor held(named);
            // Taken for a leftover by another copy of the program in the
            // moment before it was locked: that copy removes it.
            if (::flock(named, LOCK_EX | LOCK_NB) != 0)
                continue;
            fd_ = std::move(held);
            name_ = name;
            return;
        }
        raiseFileError(EEXIST, entry.folderPath + '/' + copyName(entry.name));
    }
    ~NewCopy()
    {
        if (!name_.isEmpty() && !renamed_) {
            const int code = errno;
            ::unlinkat(entry_.folder.get(), name_.constData(), 0);
            errno = code;
        }
    }
    NewCopy(const NewCopy &) = delete;
    NewCopy &operator=(const NewCopy &) = delete;

    int fd() const { return fd_.get(); }
    QByteArray path() const { return name_.isEmpty() ? entry_.path : entry_.folderPath + '/' + name_; }

    // Made durable, given a name if it has none and renamed over the file.
    void replace()
    {
        checkFileStep(::fsync(fd_.get()) == 0, entry_.path);
        if (name_.isEmpty())
            giveName();
        // Looked at again at the last moment: whatever took the file's place
        // meanwhile is no file to be replaced.
        struct stat now {};
        if (::fstatat(entry_.folder.get(), entry_.name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0
            && !S_ISREG(now.st_mode))
            raiseNotRegularFile(entry_.path, now.st_mode, entry_.reachedFrom);
        checkFileStep(::renameat(entry_.folder.get(), name_.constData(), entry_.folder.get(),
                          entry_.name.constData()) == 0,
            entry_.path);
        renamed_ = true;
        checkFileStep(fd_.close(), entry_.path);
    }

private:
    [[noreturn]] void raiseCreateError(int code) const
    {
        if (code == EACCES || code == EPERM)
            raiseFolderError(code, entry_.folderPath);
        raiseFileError(code, entry_.path);
    }

    void giveName()
    {
        const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd_.get());
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray name = copyName(entry_.name);
            // AT_EMPTY_PATH needs a privilege; the /proc link works for all.
            if (::linkat(fd_.get(), "", entry_.folder.get(), name.constData(), AT_EMPTY_PATH) == 0
                || (errno != EEXIST
                    && ::linkat(AT_FDCWD, proc.constData(), entry_.folder.get(), name.constData(), AT_SYMLINK_FOLLOW)
                        == 0)) {
                name_ = name;
                return;
            }
            if (errno != EEXIST)
                raiseFileError(errno, entry_.folderPath + '/' + name);
        }
        raiseFileError(EEXIST, entry_.folderPath + '/' + copyName(entry_.name));
    }

    const Entry &entry_;
    Descriptor fd_;
    QByteArray name_;
    bool renamed_ = false;
};

// Gives the copy the file's owner and group. False where this user may not
// (a file of another user's in a folder of ours): the file is then kept and
// rewritten where it lies.
bool giveOwner(const NewCopy &copy, const struct stat &file)
{
    struct stat st {};
    checkFileStep(::fstat(copy.fd(), &st) == 0, copy.path());
    if (st.st_uid == file.st_uid && st.st_gid == file.st_gid)
        return true;
    if (::fchown(copy.fd(), file.st_uid, file.st_gid) == 0)
        return true;
    checkFileStep(errno == EPERM, copy.path());
    return false;
}

// Writes a new copy and renames it over the file, so that a full disk, a
// crash or a second copy of the program leaves the previous line or the new
// one, never less. False where that would lose something the file has: its
// other hard links, its owner, or a folder this user may not write; nothing
// has been changed then.
bool replaceWhole(const Entry &entry, const QByteArray &bytes)
{
    if (entry.exists && entry.st.st_nlink > 1)
        return false;
    if (::faccessat(entry.folder.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
        if (entry.exists)
            return false;
        raiseFolderError(errno, entry.folderPath);
    }
    removeStaleCopies(entry);
    NewCopy copy(entry);
    if (entry.exists) {
        if (!giveOwner(copy, entry.st))
            return false;
        checkFileStep(::fchmod(copy.fd(), entry.st.st_mode & 07777) == 0, entry.path);
    }
    writeAll(copy.fd(), bytes, 0, entry.path);
    copy.replace();
    syncFolder(entry);
    return true;
}

// The file is rewritten where it lies, keeping its inode and with it its
// owner, mode and other names. Room for the line is reserved and the size
// limit checked first, so a full disk fails before a byte changes; the line
// is then written over the start and only after that the rest cut off, so a
// crash leaves the new first line, at worst followed by old bytes that a read
// never reaches. No empty or half line is ever on the disk.
void writeInPlace(const Entry &entry, const QByteArray &bytes)
{
    Descriptor ArqTxt = openRegular(entry, O_WRONLY);
    const int fd = ArqTxt.get();

    rlimit limit {};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && rlim_t(bytes.size()) > limit.rlim_cur)
        raiseFileError(EFBIG, entry.path);
    if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0)
        checkFileStep(errno == EOPNOTSUPP || errno == ENOSYS || errno == EINTR, entry.path);
    writeAll(fd, bytes, 0, entry.path);
    checkFileStep(::ftruncate(fd, off_t(bytes.size())) == 0, entry.path);
    syncFile(ArqTxt, entry.path);
}

// Small bounded reads: the first line costs the same however big the file is.
class FirstLineReader {
public:
    FirstLineReader(int fd, const QByteArray &path) : fd_(fd), path_(path) {}

    QByteArray read()
    {
        QByteArray line;
        while (line.size() < maxChars) {
            const int c = next();
            if (c < 0 || c == '\n' || c == ctrlZ)
                break;
            if (c == '\r') {
                if (peek() == '\n')
                    break;
                continue; // a lone CR is dropped, the line goes on
            }
            line.append(char(c));
        }
        // The rest of the line is skipped; nothing after it is ever read, so
        // there is no need to read it either.
        return line;
    }

private:
    int peek()
    {
        if (pos_ == len_ && !fill())
            return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }
    int next()
    {
        const int c = peek();
        if (c >= 0)
            ++pos_;
        return c;
    }
    bool fill()
    {
        for (;;) {
            const ssize_t got = ::read(fd_, buffer_, sizeof buffer_);
            if (got < 0 && errno == EINTR)
                continue;
            checkFileStep(got >= 0, path_);
            pos_ = 0;
            len_ = int(got);
            return got > 0;
        }
    }

    int fd_;
    const QByteArray &path_;
    char buffer_[16];
    int pos_ = 0;
    int len_ = 0;
};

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

// The file is never emptied in place: where it can be, it is replaced whole
// by a new copy (replaceWhole); where that would lose what the file has, it
// is rewritten over itself without ever being shorter than a line
// (writeInPlace). Links are followed to the file they lead to, which is
// written, never the link replaced.
void GravarHora(const FilePath &path, const QString &text)
{
    const QByteArray HoraSalva = text.left(maxChars).toLatin1() + "\r\n";

    const Entry entry = findEntry(path.bytes());
    if (entry.exists) {
        if (!S_ISREG(entry.st.st_mode))
            entry.refuseKind();
        if (!anyWriteBit(entry.st.st_mode))
            raiseReadOnlyFile(entry.path);
        // As an open for writing would: root passes, others by the mode.
        if (::faccessat(entry.folder.get(), entry.name.constData(), W_OK, AT_EACCESS) != 0)
            raiseFileError(errno, entry.path);
    }
    if (!replaceWhole(entry, HoraSalva))
        writeInPlace(entry, HoraSalva);
}

void LerHora(const FilePath &path, const std::function<void(const QString &)> &handOver)
{
    // Looked at before it is opened: a pipe would wait for a writer, a device
    // would act on being opened.
    const Entry entry = findEntry(path.bytes());
    if (!entry.exists)
        raiseFileError(ENOENT, entry.path);
    if (!S_ISREG(entry.st.st_mode))
        entry.refuseKind();
    Descriptor ArqTxt = openRegular(entry, O_RDONLY);

    const QString HoraSalva = QString::fromLatin1(FirstLineReader(ArqTxt.get(), entry.path).read());
    handOver(HoraSalva);

    checkFileStep(ArqTxt.close(), entry.path);
}
